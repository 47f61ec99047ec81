/*
 * Runs undo and redo on the document, each only when its history has a step.
 */
#include "HistoryCommands.h"

namespace vantrel {

void undoCommand(Editor& e)
{
    if (!e.document.history().canUndo())
        return;
    e.document.undo();
}

void redoCommand(Editor& e)
{
    if (!e.document.history().canRedo())
        return;
    e.document.redo();
}

} // namespace vantrel
