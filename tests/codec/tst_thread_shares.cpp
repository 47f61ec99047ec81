#include "ThreadShares.h"

#include <QtTest>

#include <atomic>
#include <fstream>
#include <latch>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;

namespace {

constexpr unsigned kShares = 8;

// Whether every share ran exactly once.
bool eachShareRanOnce()
{
    std::atomic<int> runs[kShares] = {};
    runShares(kShares, [&](unsigned i) { ++runs[i]; });
    for (const std::atomic<int>& n : runs)
        if (n != 1)
            return false;
    return true;
}

// This process's address space, in bytes.
rlim_t addressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

enum Outcome { Ran = 0, Wrong = 1, ThreadsStillStart = 2 };

} // namespace

class ThreadSharesTest : public QObject {
    Q_OBJECT

private slots:
    // A system with no more threads to give (the limit of an account, or
    // memory for their stacks): the shares run here, none is lost, and
    // nothing ends the program.
    void withNoThreadToBeHadTheSharesRunHere()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("a sanitizer's own memory does not fit under the limit");
#endif
        const pid_t child = ::fork();
        if (child == 0) {
            // Room for small allocations, none for a thread's stack.
            const rlimit limit{addressSpace() + (rlim_t(256) << 10), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(ThreadsStillStart);
            // The stacks of the parent's other threads (Qt Test's watchdog)
            // are kept for new threads: those are taken up first, by
            // threads that wait, until one cannot start.
            std::latch ended(1);
            std::vector<std::thread> holding;
            try {
                for (int i = 0; i < 64; ++i)
                    holding.emplace_back([&] { ended.wait(); });
                ::_exit(ThreadsStillStart);
            } catch (const std::system_error&) {
            }
            const bool ran = eachShareRanOnce();
            ended.count_down();
            for (std::thread& t : holding)
                t.join();
            ::_exit(ran ? Ran : Wrong);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the shares ended the program");
        if (WEXITSTATUS(status) == ThreadsStillStart)
            QSKIP("threads still start under the limit here");
        QCOMPARE(WEXITSTATUS(status), int(Ran));
    }

    void everyShareRunsOnce() { QVERIFY(eachShareRanOnce()); }
};

QTEST_GUILESS_MAIN(ThreadSharesTest)
#include "tst_thread_shares.moc"
