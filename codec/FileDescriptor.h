#pragma once

#include <utility>
#include <unistd.h>

namespace vantrel {

// An open file descriptor and the duty to close it: closed when it goes,
// unless released. Moves, never copies. The one owner of a descriptor
// anywhere in the program.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives up the descriptor without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes it now: 0, or -1 with errno set (a write the system held back
    // may fail only here).
    int close()
    {
        const int fd = release();
        return fd >= 0 ? ::close(fd) : 0;
    }
    void reset() noexcept
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

} // namespace vantrel
