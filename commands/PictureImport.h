#pragma once

#include "WorkingCopy.h"
#include "WorkingFiles.h"

#include <QString>

#include <memory>

namespace vantrel {

// Reads the picture in the user's file `source` into a new working copy,
// made in the working folder as WorkingFiles::kIncoming and standing for
// `workPath` in messages: a bitmap of any kind through the project's own
// reader; a JPEG or PNG stream inside a bitmap, and files of other formats
// (a PNG named .bmp), through Qt's decoders. The user's file is only read.
// Throws UserError naming the file, with nothing left behind in the folder.
std::unique_ptr<WorkingCopy> importPicture(const QString& source, WorkingFiles& files, const QString& workPath);

} // namespace vantrel
