#pragma once

#include <QString>

namespace vantrel {

class BitmapError;

// The texts of the program's error messages, in Arabic. Each names the file
// it is about on a line of its own, so that a left-to-right path does not
// break the right-to-left sentence.
namespace messages {

QString cannotReadPicture(const QString& path, const QString& reason);
QString unusableBitmap(const BitmapError& error);
QString cannotWriteBitmap(const QString& path, const QString& reason);
QString cannotMakeWorkingFolder(const QString& where, const QString& reason);
QString noPictureToSave();

} // namespace messages

} // namespace vantrel
