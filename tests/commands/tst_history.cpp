// The history: undo and redo in order, a new edit dropping what could have
// been redone, which state counts as saved, and the memory cap.

#include "History.h"
#include "TableSnapshot.h"

#include <QtTest>

using namespace vantrel;

namespace {

// An edit that holds `held` bytes and does nothing: the history only keeps
// edits, it never looks inside them.
class Held : public Edit {
public:
    explicit Held(std::int64_t held) : held_(held) {}
    void apply(WorkingCopy&, EditorState&) override {}
    void undo(WorkingCopy&, EditorState&) override {}
    QString name() const override { return QString::number(held_); }
    std::int64_t bytes() const override { return held_; }
    void store(StepWriter&) const override {}
    const TableSnapshot& tableBefore() const override { return table_; }
    const TableSnapshot& tableAfter() const override { return table_; }

private:
    TableSnapshot table_;
    std::int64_t held_;
};

std::unique_ptr<Edit> stepOf(std::int64_t held) { return std::make_unique<Held>(held); }

// Which step a history would undo next, by its size.
std::int64_t nextUndone(const History& h) { return h.stepToUndo().bytes(); }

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
        // Each step keeps about 8 KiB; the cap holds three of them.
        const std::int64_t oneStep = 8192;
        History h(3 * oneStep + oneStep / 2);
        h.markClean();
        for (int i = 1; i <= 5; ++i)
            h.push(stepOf(oneStep + i));
        QCOMPARE(h.size(), 3u);
        QVERIFY(h.bytes() <= 3 * oneStep + oneStep / 2);
        QCOMPARE(nextUndone(h), oneStep + 5);
        h.undone();
        h.undone();
        h.undone();
        QVERIFY(!h.canUndo());
        QVERIFY(!h.isClean()); // the opened state went with the dropped steps
    }

    // What the stored history records: each step's number, never given
    // twice, and where the saved state lies among the steps kept; and a
    // history restored from them is the one recorded.
    void stepsAreNumberedOnceAndTheSavedStateIsFoundAmongThem()
    {
        History h(3 * 100 + 50);
        h.push(stepOf(100));
        h.markClean(); // after the first
        h.push(stepOf(101));
        QCOMPARE(h.cleanStep(), std::optional<std::size_t>(1));
        h.undone();
        h.undone();
        QCOMPARE(h.cleanStep(), std::optional<std::size_t>(1)); // ahead of the steps done
        h.push(stepOf(102));                                    // the saved state is dropped
        QCOMPARE(h.cleanStep(), std::nullopt);
        h.markClean();
        for (int i = 3; i <= 5; ++i)
            h.push(stepOf(100 + i));
        QCOMPARE(h.size(), 3u);
        QCOMPARE(h.cleanStep(), std::optional<std::size_t>(0)); // before the oldest step kept
        h.push(stepOf(106));
        QCOMPARE(h.cleanStep(), std::nullopt); // went with a step past the cap
        std::vector<std::uint64_t> serials;
        for (std::size_t i = 0; i < h.size(); ++i)
            serials.push_back(h.serial(i));
        QCOMPARE(serials, (std::vector<std::uint64_t>{5, 6, 7}));
        h.clear();
        h.push(stepOf(7));
        QCOMPARE(h.serial(0), 8u); // not given again after a clear

        std::vector<History::Kept> kept;
        kept.push_back({stepOf(10), 20});
        kept.push_back({stepOf(11), 21});
        h.restore(std::move(kept), 1, 2);
        QCOMPARE(h.size(), 2u);
        QCOMPARE(h.doneCount(), 1u);
        QCOMPARE(nextUndone(h), 10);
        QVERIFY(!h.isClean());
        h.redone();
        QVERIFY(h.isClean());
        QCOMPARE(h.bytes(), 21);
        h.push(stepOf(12));
        QCOMPARE(h.serial(2), 22u);
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
