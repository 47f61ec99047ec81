/*
 * Pushes the editor's state to the window: swatches, colour summary and history buttons.
 * refreshSwatches ends with the summary, so a caller needs no second call, and both take the
 * number shown from one helper so that they agree.
 */
#include "ScreenUpdates.h"

#include "ColourTable.h"
#include "Messages.h"
#include "Recovery.h"

#include <algorithm>

namespace vantrel {

namespace {

int shownSwatches(const EditorState& s) { return std::min<int>(s.ColorCount, kSwatchCount); }

} // namespace

void refreshSwatches(Editor& e)
{
    const EditorState& s = e.state;
    const int shown = shownSwatches(s);
    // With a ColorCount of 3, swatches 0 to 2 are shown and 3 to 383 hidden, which clears what a
    // longer table left visible.
    for (int i = 0; i < shown; ++i) {
        const ColourValue colour = entryColour(s, i);
        const std::int64_t pixels = s.Listed.pixels(colour);
        e.screen.setSwatchVisible(i, true);
        e.screen.setSwatchColour(i, colour);
        e.screen.describeSwatch(i, messages::swatchToolTip(colour, pixels), messages::swatchName(colour, pixels));
    }
    for (int i = shown; i < kSwatchCount; ++i)
        e.screen.setSwatchVisible(i, false);
    refreshColourSummary(e);
}

void refreshColourSummary(Editor& e)
{
    const EditorState& s = e.state;
    e.screen.showColourSummary(e.document.isOpen()
                                   ? messages::colourSummary(s.Present.distinct(), s.ColorCount, shownSwatches(s))
                                   : QString());
}

void refreshHistoryState(Editor& e)
{
    e.screen.setHistoryState(e.document.history.canUndo(), e.document.history.canRedo());
    keepRecord(e);
}

} // namespace vantrel
