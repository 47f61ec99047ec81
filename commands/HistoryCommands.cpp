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

enum class Way { Back, Again };

// Takes the step back or does it again, whichever kind of edit it was.
void retrace(Editor& e, Way way)
{
    History& history = e.document.history;
    const bool back = way == Way::Back;
    if (!e.document.isOpen() || !(back ? history.canUndo() : history.canRedo()))
        return;
    const BusyScope busy(e.screen);
    std::visit(Overloaded{[&](const Replacement& step) { back ? undoReplacement(e, step) : redoReplacement(e, step); },
                          [&](const Inversion& step) { back ? undoInversion(e, step) : redoInversion(e, step); }},
               back ? history.stepToUndo() : history.stepToRedo());
    back ? history.undone() : history.redone();
    refreshHistoryState(e);
}

} // namespace

void undoCommand(Editor& e) { retrace(e, Way::Back); }

void redoCommand(Editor& e) { retrace(e, Way::Again); }

} // namespace vantrel
