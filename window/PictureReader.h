#pragma once

#include <QImage>
#include <QString>

namespace vantrel {

// Loads a picture in 24-bit colour (QImage::Format_BGR888). A plain 24-bit
// uncompressed bitmap, the kind the working copy always is, is copied row by
// row straight from the mapped file; any other picture goes through Qt's
// decoders and is converted. Throws UserError naming the file when it cannot
// be read.
QImage readPicture(const QString& path);

// Raises Qt's decoding limit so that pictures of 16384 x 16384 and more open.
void allowLargePictures();

} // namespace vantrel
