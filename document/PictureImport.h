#pragma once

#include "WorkingCopy.h"
#include "WorkingFiles.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

class WorkProgress;

// Asked once the size of the working copy a file would make is known, and
// before any of it is made: whether to go on, given the working copy's
// size and the file's own, in bytes.
using SizeApproval = std::function<bool(std::int64_t copyBytes, std::int64_t fileBytes)>;

// Whether a working copy of `copyBytes` made from a file of `fileBytes`
// must be approved first: one this much larger than its file, and past a
// size that a picture of any use rarely reaches, comes from a file that
// declares far more than it holds (over 256 MiB and more than 64 times the
// file), and would fill the disk and the memory for nothing.
bool copyNeedsApproval(std::int64_t copyBytes, std::int64_t fileBytes);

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

// The same in two steps, so that the question about the size can be asked
// between them and the long read run elsewhere: the first look opens the
// user's file and reads its headers (throws UserError); readInto makes the
// working copy and reads the picture into it, counting the bytes read into
// `progress` and stopping with WorkCancelled, nothing left behind, when a
// stop is asked (throws UserError as importPicture does).
class PictureImport {
public:
    explicit PictureImport(const QString& source);
    ~PictureImport();
    PictureImport(const PictureImport&) = delete;
    PictureImport& operator=(const PictureImport&) = delete;

    std::int64_t copyBytes() const;
    std::int64_t fileBytes() const;
    // Whether the size is one to ask about at all (past the format's limit
    // the read refuses it anyway).
    bool needsApproval() const;
    std::unique_ptr<WorkingCopy> readInto(WorkingFiles& files, const QString& workPath, WorkProgress* progress);

private:
    struct Reading;
    std::unique_ptr<Reading> reading_;
};

} // namespace vantrel
