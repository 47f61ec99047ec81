#include "InvertCommand.h"

#include "ColourTable.h"
#include "InvertPass.h"
#include "OpenCommand.h"
#include "ScanPass.h"
#include "ScreenUpdates.h"
#include "WorkingFiles.h"

namespace vantrel {

namespace {

// The pass, and the picture's colours turned as it turns them, so that no
// count of them is needed afterwards.
void invertWorkingCopy(Editor& e)
{
    WorkingCopy& copy = checkedWorkingCopy(e);
    runGuarded(copy, [&] { invertPass(copy.file(), copy.geometry()); });
    e.state.Present.invert();
}

// After the pass: the table of `snapshot`, and the counts worked out
// again over the inverted picture (the scan adds no entry to a table that
// was whole for it).
void restoreTable(Editor& e, const TableSnapshot& snapshot)
{
    EditorState& s = e.state;
    resetTable(s);
    snapshot.restoreInto(s);
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.insert(entryColour(s, i));
    const WorkingCopy& copy = *e.document.copy;
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, Presence::Known); });
    refreshSwatches(e);
    refreshHistoryState(e);
    e.screen.pictureChanged();
}

} // namespace

void invertCommand(Editor& e)
{
    if (!e.document.isOpen())
        return;
    const BusyScope busy(e.screen);
    Inversion step;
    step.before = TableSnapshot::of(e.state);
    invertWorkingCopy(e);
    reopenWorkingCopy(e, Presence::Known);
    step.after = TableSnapshot::of(e.state);
    e.document.history.push(std::move(step));
    refreshHistoryState(e);
    e.screen.pictureChanged();
}

void undoInversion(Editor& e, const Inversion& step)
{
    invertWorkingCopy(e);
    restoreTable(e, step.before);
}

void redoInversion(Editor& e, const Inversion& step)
{
    invertWorkingCopy(e);
    restoreTable(e, step.after);
}

} // namespace vantrel
