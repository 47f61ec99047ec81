/*
 * Inverts the picture with a pass that undoes itself, so undo and redo both run it again and then
 * put back a stored table. Only the first apply has to work out the new table, by listing the
 * colours afresh.
 */
#include "Inversion.h"

#include "ColourListing.h"
#include "CoreBridge.h"
#include "InvertPass.h"
#include "Messages.h"
#include "StepFile.h"
#include "WorkingCopy.h"

namespace vantrel {

void Inversion::invert(WorkingCopy& copy, EditorState& s)
{
    runGuarded(copy, [&] { invertPass(copy.file(), copy.geometry()); });
    // Only after the pass, so that a pass that throws leaves Present matching the old rows.
    s.Present.invert();
}

void Inversion::apply(WorkingCopy& copy, EditorState& s)
{
    // A redo, or a step read back by load: after_ is already known.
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

void Inversion::store(StepWriter& out) const
{
    out.byte(std::uint8_t(stepfile::Kind::Inversion));
    out.table(before_);
    out.table(after_);
}

std::unique_ptr<Inversion> Inversion::load(StepReader& in)
{
    auto i = std::make_unique<Inversion>();
    i->before_ = in.table();
    i->after_ = in.table();
    i->applied_ = true;
    return i;
}

QString Inversion::name() const { return messages::inversionName(); }

} // namespace vantrel
