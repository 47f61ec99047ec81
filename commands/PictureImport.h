#pragma once

#include "WorkingCopy.h"
#include "WorkingFiles.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

// Asked once the size of the working copy a file would make is known, and
// before any of it is made: whether to go on, given the working copy's
// size and the file's own, in bytes.
using SizeApproval = std::function<bool(std::int64_t copyBytes, std::int64_t fileBytes)>;

// Reads the picture in the user's file `source` into a new working copy,
// made in the working folder as WorkingFiles::kIncoming and standing for
// `workPath` in messages: a bitmap of any kind through the project's own
// reader; a JPEG or PNG stream inside a bitmap, and files of the other
// formats named in the README (a PNG named .bmp), through Qt's decoders.
// The user's file is opened once, without blocking and only if it is a
// regular file, and every decoder reads it through that descriptor; it is
// only read. Returns null, with nothing made, when `mayTake` declines.
// Throws UserError naming the file, with nothing left behind in the folder.
std::unique_ptr<WorkingCopy> importPicture(const QString& source, WorkingFiles& files, const QString& workPath,
                                           const SizeApproval& mayTake);

} // namespace vantrel
