#include "FileRoom.h"

#include "BitmapError.h"
#include "RetriedCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantrel {

namespace {

[[noreturn]] void noRoom(const std::string& path, std::int64_t needed, int error)
{
    throw BitmapError(BitmapError::Reason::NoRoom, path,
                      "no room for " + std::to_string(needed) + " bytes", error, needed);
}

// Writes `size` zero bytes from the start of the empty file: blocks of
// its own, where the file system cannot reserve them otherwise. 0 or the
// errno of the failed write.
int writeZeros(int fd, std::int64_t size)
{
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    static const std::vector<std::uint8_t> zeros(kBlock, 0);
    for (std::int64_t done = 0; done < size;) {
        const ssize_t put = retried(
            [&] { return ::pwrite(fd, zeros.data(), std::size_t(std::min<std::int64_t>(kBlock, size - done)), done); });
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        done += put;
    }
    return 0;
}

} // namespace

void reserveFileRoom(int fd, const std::string& path, std::int64_t size)
{
    struct statvfs room {};
    if (::fstatvfs(fd, &room) == 0 && std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize) < size
        && room.f_blocks != 0)
        noRoom(path, size, ENOSPC);
    int error = ::posix_fallocate(fd, 0, size);
    if (error == EOPNOTSUPP || error == EINVAL) // a file system that cannot reserve: write the blocks
        error = writeZeros(fd, size);
    if (error == ENOSPC || error == EDQUOT)
        noRoom(path, size, error);
    if (error != 0)
        throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

} // namespace vantrel
