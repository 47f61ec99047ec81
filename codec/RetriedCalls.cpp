/*
 * Turns system calls that may move fewer bytes than asked into whole transfers, looping over
 * retried() until done, failure or end.
 */
#include "RetriedCalls.h"

#include <unistd.h>

namespace vantrel {

int writeWhole(int fd, const void* data, std::size_t size)
{
    const auto* from = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = retried([&] { return ::write(fd, from + done, size - done); });
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        // Of 10 bytes with 4 put, the next write sends 6 from offset 4.
        done += std::size_t(put);
    }
    return 0;
}

ssize_t readWhole(int fd, void* data, std::size_t size)
{
    auto* to = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = retried([&] { return ::read(fd, to + done, size - done); });
        // Bytes read before the failure stay in `data`, but their count is lost.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return ssize_t(done);
}

} // namespace vantrel
