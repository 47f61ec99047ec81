// The system calls that a signal interrupts before they moved a byte are
// made again: a read waiting on a pipe, interrupted by a signal whose
// handler does not restart calls, still returns the bytes that come after.

#include "RetriedCalls.h"

#include <QtTest>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace vantrel;

namespace {

std::atomic<int> interruptions{0};
extern "C" void onSignal(int) { interruptions.fetch_add(1); }

} // namespace

class RetriedCallsTest : public QObject {
    Q_OBJECT

private slots:
    void anInterruptedReadIsMadeAgain()
    {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the read returns EINTR
        struct sigaction before {};
        QCOMPARE(::sigaction(SIGUSR1, &action, &before), 0);
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pthread_t reader = ::pthread_self();
        std::thread writer([&] {
            // Interrupt the waiting read a few times over, then give it its
            // bytes.
            while (interruptions.load() < 5) {
                ::pthread_kill(reader, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            QCOMPARE(writeWhole(pipeEnds[1], "abcd", 4), 0);
            ::close(pipeEnds[1]);
        });
        char got[8] = {};
        const ssize_t read = readWhole(pipeEnds[0], got, 8);
        writer.join();
        ::close(pipeEnds[0]);
        ::sigaction(SIGUSR1, &before, nullptr);
        QVERIFY(interruptions.load() > 0);
        QCOMPARE(read, ssize_t(4)); // fewer than asked: the pipe ended
        QCOMPARE(QByteArray(got, 4), QByteArray("abcd"));
    }
};

QTEST_GUILESS_MAIN(RetriedCallsTest)
#include "tst_retried_calls.moc"
