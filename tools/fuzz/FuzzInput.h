#pragma once

// The file a fuzz target writes each input to, in a folder of its own
// under TMPDIR, removed at exit. A failure to write it aborts the run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class FuzzInput {
public:
    explicit FuzzInput(const char* target)
    {
        const char* temporary = std::getenv("TMPDIR");
        folder_ = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/" + target + "-XXXXXX";
        if (::mkdtemp(folder_.data()) == nullptr)
            fail("cannot make a folder for the input file");
        path_ = folder_ + "/input.bmp";
    }
    ~FuzzInput()
    {
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
    }
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;

    const std::string& path() const { return path_; }

    // Writes the input as the whole file; its path.
    const std::string& write(const std::uint8_t* data, std::size_t size)
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            fail("cannot open the input file");
        for (std::size_t done = 0; done < size;) {
            const ssize_t written = ::write(fd, data + done, size - done);
            if (written <= 0)
                fail("cannot write the input file");
            done += std::size_t(written);
        }
        ::close(fd);
        return path_;
    }

private:
    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }

    std::string folder_;
    std::string path_;
};
