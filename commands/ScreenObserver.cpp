/*
 * Turns a change notice from the document into one ScreenUpdate and hands it to the screen in a
 * single call. documentChanged fills the parts that the notice's flags ask for, while showAll
 * fills the table, history and texts without any notice. Both go through describeTable, which
 * remembers in shown_ how many swatches were last told, so that a later partial update can
 * recognise the ones that newly appear.
 */
#include "ScreenObserver.h"

#include "ColourTable.h"
#include "CoreBridge.h"
#include "Document.h"
#include "Messages.h"
#include "WorkingFiles.h"

#include <QFileInfo>

#include <algorithm>

namespace vantrel {

void ScreenObserver::documentChanged(const Document& document, const DocumentChange& change)
{
    using C = DocumentChange;
    ScreenUpdate update;
    update.noPicture = change.has(C::Closed);
    if (change.has(C::Opened) || change.has(C::Moved))
        update.picture = document.rows();
    // Paints the new picture now, before its colours are counted.
    update.paintNow = change.has(C::Opened);
    if (change.has(C::Pixels))
        update.changedRows = change.rows;
    if (change.has(C::Table))
        describeTable(document, change.wholeTable ? nullptr : &change.colours, update);
    // A save counts here too: it makes the condition below true, so the texts and the unsaved mark
    // are sent even where undo and redo stay as they were.
    if (change.has(C::History) || change.has(C::Saved))
        update.history = {document.history().canUndo(), document.history().canRedo()};
    if (update.picture || update.noPicture || update.paintNow || !update.changedRows.empty() || change.has(C::Table)
        || update.history) {
        describePicture(document, update);
        screen_.showUpdate(update);
    }
    // The working copy moved with every edit, or the Open goes on in the
    // fresh folder: either way nothing was lost.
    if (change.has(C::FolderReplaced))
        platform_.showError(change.has(C::Moved) ? messages::workingCopyMoved(document.files().folderPath())
                                                 : messages::openingInFreshFolder(document.files().folderPath()));
}

// No picture is set in the update, so the window keeps the one it shows.
void ScreenObserver::showAll(const Document& document)
{
    ScreenUpdate update;
    describeTable(document, nullptr, update);
    update.history = {document.history().canUndo(), document.history().canRedo()};
    describePicture(document, update);
    screen_.showUpdate(update);
}

void ScreenObserver::describePicture(const Document& document, ScreenUpdate& update)
{
    update.open = document.isOpen();
    if (!update.open) {
        update.about = messages::noPictureTexts();
        return;
    }
    const Geometry& g = document.geometry();
    update.unsaved = document.hasUnsavedChanges();
    update.about = messages::pictureTexts(QFileInfo(fromStatePath(document.state().SrcName)).fileName(), g.width(),
                                          g.ImgHeight, update.unsaved);
}

void ScreenObserver::describeTable(const Document& document, const std::vector<ColourValue>* colours,
                                   ScreenUpdate& update)
{
    const EditorState& s = document.state();
    // A table of 1000 entries fills 384 swatches; the summary below still gets the full 1000.
    const int shown = std::min<int>(s.ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        const ColourValue colour = entryColour(s, i);
        // If 5 swatches were shown and 7 are now, swatches 5 and 6 are filled whatever their
        // colour, and 0 to 4 only where the list holds their colour.
        if (colours && i < shown_ && std::find(colours->begin(), colours->end(), colour) == colours->end())
            continue;
        const std::int64_t pixels = s.Listed.pixels(colour);
        update.swatches.push_back(
            {i, colour, messages::swatchToolTip(colour, pixels), messages::swatchName(colour, pixels)});
    }
    // How many show is told for a whole table, and for a change when it
    // changed.
    if (!colours || shown != shown_)
        update.swatchesShown = shown;
    // Stored last, because the loop and the comparison above need the earlier count.
    shown_ = shown;
    update.colourSummary = document.isOpen() ? messages::colourSummary(s.Present.distinct(), s.ColorCount, shown)
                                             : QString();
}

} // namespace vantrel
