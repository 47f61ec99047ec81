#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileDescriptor.h"
#include "WorkProgress.h"

namespace vantrel {

// The user's file, opened for reading with positioned reads (pread). It is
// never mapped: a file that another program shortens while it is read
// gives a BitmapError (CutShort), not a crash.
class BitmapSource {
public:
    // Throws BitmapError (CannotOpen) for a file that cannot be opened or is
    // not a regular file. A FIFO does not block the open.
    explicit BitmapSource(std::string path);
    BitmapSource(const BitmapSource&) = delete;
    BitmapSource& operator=(const BitmapSource&) = delete;

    const std::string& path() const { return path_; }
    // The size when the file was opened.
    std::int64_t size() const { return size_; }
    int descriptor() const { return fd_.get(); }

    // Reads `count` bytes at `offset` into `into`. Throws BitmapError
    // (CutShort) when the file ends before them.
    void read(std::int64_t offset, void* into, std::size_t count) const;
    // Reads up to `count` bytes at `offset`; returns how many there were.
    std::size_t readUpTo(std::int64_t offset, void* into, std::size_t count) const;

    // A piece of memory that a scattered read fills.
    struct Piece {
        void* into;
        std::size_t count;
    };
    // Reads the consecutive bytes at `offset` into the pieces in turn, with
    // as few system calls as the system allows (preadv). Throws BitmapError
    // (CutShort) when the file ends before them.
    void readScattered(std::int64_t offset, const Piece* pieces, std::size_t count) const;

    // Every read from now on counts its bytes into `progress` and stops
    // with WorkCancelled between pieces once a stop is asked; null for none.
    void watch(WorkProgress* progress) { progress_ = progress; }

private:
    // Counts `bytes` read, then stops if asked.
    void readSoFar(std::size_t bytes) const
    {
        if (progress_) {
            progress_->advance(std::int64_t(bytes));
            progress_->stopIfAsked();
        }
    }

    WorkProgress* progress_ = nullptr;
    std::string path_;
    FileDescriptor fd_;
    std::int64_t size_ = 0;
};

} // namespace vantrel
