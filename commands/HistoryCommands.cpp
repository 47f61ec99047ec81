/*
 * Runs undo and redo on the document, with a BusyScope held for the length of each.
 */
#include "HistoryCommands.h"

namespace vantrel {

void undoCommand(Editor& e)
{
    if (!e.document.history().canUndo())
        return;
    const BusyScope busy(e.screen);
    e.document.undo();
}

void redoCommand(Editor& e)
{
    if (!e.document.history().canRedo())
        return;
    const BusyScope busy(e.screen);
    e.document.redo();
}

} // namespace vantrel
