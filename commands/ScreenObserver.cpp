#include "ScreenObserver.h"

#include "ColourTable.h"
#include "Document.h"
#include "Messages.h"
#include "WorkingFiles.h"

#include <algorithm>

namespace vantrel {

void ScreenObserver::documentChanged(const Document& document, const DocumentChange& change)
{
    using C = DocumentChange;
    if (change.has(C::Closed))
        screen_.clearPicture();
    if (change.has(C::Opened) || change.has(C::Moved))
        screen_.showPicture(document.rows());
    // Paints the new picture now, before its colours are counted.
    if (change.has(C::Opened))
        screen_.repaintNow();
    if (change.has(C::Pixels))
        screen_.pictureChanged();
    if (change.has(C::Table))
        showTable(document);
    if (change.has(C::History) || change.has(C::Saved))
        showHistory(document);
    // The working copy moved with every edit, or the Open goes on in the
    // fresh folder: either way nothing was lost.
    if (change.has(C::FolderReplaced))
        platform_.showError(change.has(C::Moved) ? messages::workingCopyMoved(document.files().folderPath())
                                                 : messages::openingInFreshFolder(document.files().folderPath()));
}

void ScreenObserver::showTable(const Document& document)
{
    const EditorState& s = document.state();
    const int shown = std::min<int>(s.ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        const ColourValue colour = entryColour(s, i);
        const std::int64_t pixels = s.Listed.pixels(colour);
        screen_.setSwatchVisible(i, true);
        screen_.setSwatchColour(i, colour);
        // Most edits change a few entries: the others keep their texts.
        const Described now{colour, pixels};
        if (described_[std::size_t(i)] != now) {
            screen_.describeSwatch(i, messages::swatchToolTip(colour, pixels), messages::swatchName(colour, pixels));
            described_[std::size_t(i)] = now;
        }
    }
    for (int i = shown; i < kSwatchCount; ++i)
        screen_.setSwatchVisible(i, false);
    screen_.showColourSummary(document.isOpen() ? messages::colourSummary(s.Present.distinct(), s.ColorCount, shown)
                                                : QString());
}

void ScreenObserver::showHistory(const Document& document)
{
    screen_.setHistoryState(document.history().canUndo(), document.history().canRedo());
}

} // namespace vantrel
