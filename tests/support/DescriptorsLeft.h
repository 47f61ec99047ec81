#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace fixture {

// AddressSanitizer's and UBSan's own checks open descriptors (a pipe to
// test that memory can be read), so without a free one they report faults
// of their own: there the tests that use up the descriptors are skipped.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kDescriptorsLeftToTheProgram = false;
#else
constexpr bool kDescriptorsLeftToTheProgram = true;
#endif

// While alive, this process has only `left` descriptors free: the rest up
// to a lowered limit are held open on /dev/null, so that the next opens
// after those fail as when the system's limit is reached.
class DescriptorsLeft {
public:
    explicit DescriptorsLeft(int left)
    {
        getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = kLimit;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
        for (int i = 0; i < left && !held_.empty(); ++i) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    ~DescriptorsLeft()
    {
        for (const int fd : held_)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &old_);
    }
    DescriptorsLeft(const DescriptorsLeft&) = delete;
    DescriptorsLeft& operator=(const DescriptorsLeft&) = delete;

private:
    static constexpr rlim_t kLimit = 256;
    rlimit old_{};
    std::vector<int> held_;
};

} // namespace fixture
