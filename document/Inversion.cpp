#include "Inversion.h"

#include "ColourListing.h"
#include "CoreBridge.h"
#include "InvertPass.h"
#include "InvertedColour.h"
#include "Messages.h"
#include "StepFile.h"
#include "WorkingCopy.h"

namespace vantrel {

constinit const EditKind Inversion::kKind{
    2, [](StepReader& in, std::int64_t) -> std::unique_ptr<Edit> { return load(in); }};

// The pass turns every colour into another one to one, so each colour's
// pixels after it are those of the colour it came from: the counts of the
// table before it spare the scan after it a count of the whole picture.
CountsBefore Inversion::invert(WorkingCopy& copy, EditorState& s)
{
    CountsBefore counted = countsBeforeTurn(s, invertedColour);
    runGuarded(copy, [&] { invertPass(copy.file(), copy.geometry()); });
    s.Present.invert();
    return counted;
}

void Inversion::apply(WorkingCopy& copy, EditorState& s)
{
    if (applied_) {
        const CountsBefore counted = invert(copy, s);
        restoreTable(copy, s, after_, nullptr, counted);
        return;
    }
    before_ = TableSnapshot::of(s);
    const CountsBefore counted = invert(copy, s);
    try {
        listColoursAfresh(copy, s, Presence::Known, nullptr, counted);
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
    const CountsBefore counted = invert(copy, s);
    restoreTable(copy, s, before_, nullptr, counted);
}

void Inversion::store(StepWriter& out) const
{
    out.byte(kKind.stored);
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
