#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "WorkProgress.h"

namespace vantrel {

// Writes a canonical bitmap (BitmapLayout.h) of width x height pixels to
// the open descriptor `fd`, from its current position: the header, then
// rowAt(0), rowAt(1), ... (the bottom row first), each width x 3 bytes of
// blue, green, red, followed by zero fill. The rows go to the file straight
// from where they lie. Throws BitmapError (WriteFailed, or TooLarge past
// the format's 4 GiB) naming `path`, with the system's error number.
using RowSource = std::function<const std::uint8_t*(std::int32_t fromBottom)>;
void writeCanonicalBitmap(int fd, const std::string& path, std::int32_t width, std::int32_t height,
                          const RowSource& rowAt);

} // namespace vantrel

namespace vantrel {

// Copies the first `size` bytes of the file open as `from`, from its
// start, to the descriptor `to` at its own position (a file, or a stream),
// in the kernel where it can. With
// Writeback::AsItGoes the copy goes in pieces, each handed to the disk as
// soon as it is copied, so that a sync afterwards waits for little more
// than the last piece. Throws BitmapError (WriteFailed) naming `path`.
enum class Writeback { Later, AsItGoes };
void copyFileBytes(int from, int to, std::int64_t size, const std::string& path,
                   Writeback writeback = Writeback::Later, WorkProgress* progress = nullptr);

// Writes `size` bytes to the descriptor `fd` at its own position (a file,
// or a stream), counting them into `progress` and stopping (WorkCancelled)
// once a stop is asked. Throws BitmapError (WriteFailed) naming `path`.
void writeAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& path,
              WorkProgress* progress = nullptr);

// writeAll for a file written from its start in pieces: with
// Writeback::AsItGoes, each 16 MiB is handed to the disk as soon as it is
// written, as copyFileBytes does.
class FileFeed {
public:
    FileFeed(int fd, const std::string& path, Writeback writeback, WorkProgress* progress)
        : fd_(fd), path_(path), asItGoes_(writeback == Writeback::AsItGoes), progress_(progress)
    {
    }
    void operator()(const std::uint8_t* bytes, std::size_t size);

private:
    int fd_;
    const std::string& path_;
    bool asItGoes_;
    WorkProgress* progress_;
    std::int64_t written_ = 0, handedOver_ = 0;
};

} // namespace vantrel
