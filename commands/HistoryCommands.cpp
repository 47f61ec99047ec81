#include "HistoryCommands.h"

#include "ColourReplacement.h"
#include "InvertCommand.h"
#include "ScreenUpdates.h"

namespace vantrel {

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

void undoCommand(Editor& e)
{
    History& history = e.document.history;
    if (!e.document.isOpen() || !history.canUndo())
        return;
    const BusyScope busy(e.screen);
    std::visit(Overloaded{[&](const Replacement& step) { undoReplacement(e, step); },
                          [&](const Inversion& step) { undoInversion(e, step); }},
               history.stepToUndo());
    history.undone();
    refreshHistoryState(e);
}

void redoCommand(Editor& e)
{
    History& history = e.document.history;
    if (!e.document.isOpen() || !history.canRedo())
        return;
    const BusyScope busy(e.screen);
    std::visit(Overloaded{[&](const Replacement& step) { redoReplacement(e, step); },
                          [&](const Inversion& step) { redoInversion(e, step); }},
               history.stepToRedo());
    history.redone();
    refreshHistoryState(e);
}

} // namespace vantrel
