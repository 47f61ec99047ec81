#pragma once

#include <cerrno>
#include <cstddef>

#include <sys/types.h>

namespace vantrel {

// A system call made again for as long as a signal interrupts it before it
// did anything (-1 with EINTR): what it returned then, errno as it left it.
// Every read, write and lock of the program that a signal may interrupt
// goes through here.
template <typename Call>
auto retried(Call call) -> decltype(call())
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Writes all `size` bytes at the descriptor's position: 0, or the errno of
// the write that failed (ENOSPC for one that wrote nothing, as a full disk
// does).
int writeWhole(int fd, const void* data, std::size_t size);

// Reads `size` bytes at the descriptor's position, fewer only where the
// file ends: how many, or -1 with errno.
ssize_t readWhole(int fd, void* data, std::size_t size);

} // namespace vantrel
