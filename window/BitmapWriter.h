#pragma once

#include <QImage>
#include <QString>

namespace vantrel {

// Writes `picture` as a 24-bit uncompressed bitmap: the 54-byte header,
// then the rows bottom-up, each filled with zero bytes to a multiple of 4.
// The file is written beside its final name and renamed over it only when
// complete, so a failure never harms an existing file of that name. Throws
// UserError naming the file.
void writeBitmap24(const QImage& picture, const QString& path);

} // namespace vantrel
