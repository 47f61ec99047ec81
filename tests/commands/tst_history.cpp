// The history: undo and redo in order, a new edit dropping what could have
// been redone, which state counts as saved, and the memory cap.

#include "History.h"

#include <QtTest>

using namespace vantrel;

namespace {

// A replacement step holding `pixels` pixels a bit each.
Replacement stepOf(std::int64_t pixels)
{
    Replacement step{{1, 2, 3}, {4, 5, 6}, PixelSet(pixels), false, false, 0, {}, {}};
    // One pixel in two rewritten: the set keeps a bit a pixel.
    for (std::int64_t i = 0; i < pixels; i += 2)
        step.pixels.addRun(i, 1);
    return step;
}

// Which step a history would undo next, by its pixel count.
std::int64_t nextUndone(const History& h) { return std::get<Replacement>(h.stepToUndo()).pixels.pixelCount(); }

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

private slots:
    void undoAndRedoGoBackAndForthAndANewEditDropsTheRest()
    {
        History h;
        QVERIFY(!h.canUndo() && !h.canRedo());
        h.push(stepOf(10));
        h.push(stepOf(20));
        QCOMPARE(nextUndone(h), 20);
        h.undone();
        QVERIFY(h.canUndo() && h.canRedo());
        QCOMPARE(nextUndone(h), 10);
        h.redone();
        QVERIFY(!h.canRedo());
        h.undone();
        h.push(stepOf(30));
        QVERIFY(!h.canRedo());
        QCOMPARE(h.size(), 2u);
        QCOMPARE(nextUndone(h), 30);
    }

    void theSavedStateFollowsTheHistory()
    {
        History h;
        QVERIFY(h.isClean()); // as opened
        h.push(stepOf(10));
        QVERIFY(!h.isClean());
        h.undone();
        QVERIFY(h.isClean()); // back to the opened state
        h.redone();
        h.markClean();
        h.push(stepOf(20));
        h.undone();
        QVERIFY(h.isClean());
        h.undone();
        QVERIFY(!h.isClean());
        // A new edit from here drops the saved state for good.
        h.push(stepOf(30));
        h.undone();
        QVERIFY(!h.isClean());
        h.markNoneClean();
        QVERIFY(!h.isClean());
        h.clear();
        QVERIFY(h.isClean());
    }

    void pastTheCapTheOldestStepsGo()
    {
        // Each step keeps 8 KiB of bits; the cap holds three of them.
        const std::int64_t bits = 8 * 8192;
        const std::int64_t oneStep = stepOf(bits).bytes();
        History h(3 * oneStep + oneStep / 2);
        h.markClean();
        for (int i = 1; i <= 5; ++i)
            h.push(stepOf(bits + i));
        QCOMPARE(h.size(), 3u);
        QVERIFY(h.bytes() <= 3 * oneStep + oneStep / 2);
        QCOMPARE(nextUndone(h), bits + 5);
        h.undone();
        h.undone();
        h.undone();
        QVERIFY(!h.canUndo());
        QVERIFY(!h.isClean()); // the opened state went with the dropped steps
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
