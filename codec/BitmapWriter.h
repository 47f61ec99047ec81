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

// Saves the first `size` bytes of the file open as `fd` (a canonical
// bitmap) as the file `target`: written to a new file beside it, synced to
// the disk and only then renamed over it, so that a failure at any point
// leaves an earlier file of that name as it was and no partial file
// behind; a save killed half-way leaves none either, or one that the next
// save into the folder removes. A new file gets the usual permissions
// (0666 less the umask); a replaced regular file keeps its own permission
// bits within those (never setuid, setgid or sticky, and never taken from
// where a link leads). Throws BitmapError (WriteFailed, with the system's
// error number) naming `target`. With `progress`, the bytes copied count
// into it, and a stop asked ends the save with WorkCancelled, the new file
// removed and the target as it was.
void saveCopy(int fd, std::int64_t size, const std::string& target, WorkProgress* progress = nullptr);

// Saves the file that `write` writes, from the start of the descriptor it
// is handed, as the file `target`, as saveCopy does: beside it, synced,
// renamed over it, nothing left behind by a failure or a stop (whatever
// `write` throws passes through, the target as it was). `writeAll` puts
// bytes to such a descriptor, counting them into `progress` and stopping
// where it asks.
void saveWritten(const std::string& target, const std::function<void(int fd)>& write);
void writeAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& path,
              WorkProgress* progress = nullptr);

// Copies the first `size` bytes of the file open as `from` into the file
// open as `to`, from their starts, in the kernel where it can. With
// Writeback::AsItGoes the copy goes in pieces, each handed to the disk as
// soon as it is copied, so that a sync afterwards waits for little more
// than the last piece. Throws BitmapError (WriteFailed) naming `path`.
enum class Writeback { Later, AsItGoes };
void copyFileBytes(int from, int to, std::int64_t size, const std::string& path,
                   Writeback writeback = Writeback::Later, WorkProgress* progress = nullptr);

} // namespace vantrel
