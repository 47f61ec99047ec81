#include "Inversion.h"

#include "ColourListing.h"
#include "CoreBridge.h"
#include "InvertPass.h"
#include "Messages.h"
#include "WorkingCopy.h"

namespace vantrel {

void Inversion::invert(WorkingCopy& copy, EditorState& s)
{
    runGuarded(copy, [&] { invertPass(copy.file(), copy.geometry()); });
    s.Present.invert();
}

void Inversion::apply(WorkingCopy& copy, EditorState& s)
{
    if (applied_) {
        invert(copy, s);
        restoreTable(copy, s, after_);
        return;
    }
    before_ = TableSnapshot::of(s);
    invert(copy, s);
    try {
        listColoursAfresh(copy, s, Presence::Known);
    } catch (...) {
        // The count failed (out of memory): the picture is turned back and
        // its table put back as it was.
        try {
            invert(copy, s);
            restoreTable(copy, s, before_);
        } catch (...) {
        }
        throw;
    }
    after_ = TableSnapshot::of(s);
    applied_ = true;
}

void Inversion::undo(WorkingCopy& copy, EditorState& s)
{
    invert(copy, s);
    restoreTable(copy, s, before_);
}

QString Inversion::name() const { return messages::inversionName(); }

} // namespace vantrel
