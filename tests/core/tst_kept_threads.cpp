#include "KeptThreads.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace vantrel;

class KeptThreadsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs one after another and from two callers at once, of fewer,
    // as many and more shares than threads, on no kept thread and on
    // several: every share of every run runs exactly once, and a run ends
    // only when all of its shares have.
    void everyShareRunsOnceAndEndsWithItsRun_data()
    {
        QTest::addColumn<unsigned>("kept");
        QTest::newRow("no kept thread") << 0u;
        QTest::newRow("one") << 1u;
        QTest::newRow("seven") << 7u;
    }
    void everyShareRunsOnceAndEndsWithItsRun()
    {
        QFETCH(unsigned, kept);
        KeptThreads threads(kept);
        QCOMPARE(threads.size(), kept + 1);
        const auto runs = [&](int seed) {
            bool right = true;
            for (int r = 0; r < 300; ++r) {
                const unsigned count = unsigned(r * 7 + seed) % 20;
                std::vector<std::atomic<int>> ran(count);
                threads.run(count, [&](unsigned i) { ran[i].fetch_add(1); });
                for (const std::atomic<int>& n : ran)
                    right = right && n.load() == 1;
            }
            return right;
        };
        bool other = false;
        std::thread second([&] { other = runs(3); });
        const bool mine = runs(0);
        second.join();
        QVERIFY(mine);
        QVERIFY(other);
    }
};

QTEST_GUILESS_MAIN(KeptThreadsTest)
#include "tst_kept_threads.moc"
