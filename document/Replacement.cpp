#include "Replacement.h"

#include "ColourTable.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "ReplacePass.h"
#include "StepFile.h"
#include "WorkingCopy.h"

namespace vantrel {

constinit const EditKind Replacement::kKind{
    1, [](StepReader& in, std::int64_t pixelCount) -> std::unique_ptr<Edit> { return load(in, pixelCount); }};

void Replacement::apply(WorkingCopy& copy, EditorState& s)
{
    if (!applied_) {
        replace(copy, s);
        return;
    }
    runGuarded(copy, [&] { paintPass(copy.file(), copy.geometry(), pixels_, to_); });
    after_.restoreInto(s);
    recolourBookkeeping(s);
}

void Replacement::replace(WorkingCopy& copy, EditorState& s)
{
    const ColourValue to = to_.colour();
    toWasListed_ = s.Listed.contains(to);
    toWasPresent_ = s.Present.contains(to);
    toPixelsBefore_ = toWasListed_ ? s.Listed.pixels(to) : 0;
    fromWasListed_ = s.Listed.contains(from_.colour());
    before_ = TableSnapshot::of(s);
    pixels_ = PixelSet(copy.geometry().pixelCount());
    // The new colour's pixels before: known when it is listed, counted by
    // the pass when it is in the picture past a full table.
    const bool countNew = !toWasListed_ && toWasPresent_;
    try {
        runGuarded(copy, [&] {
            replacePass(copy.file(), copy.geometry(), from_, to_, &pixels_, countNew ? &toPixelsBefore_ : nullptr);
        });
    } catch (...) {
        // Out of memory half-way: every pixel rewritten so far is in the
        // set, so the rows go back as they were. A file cut short cannot be
        // mended; the table still tells how it was.
        try {
            runGuarded(copy, [&] { paintPass(copy.file(), copy.geometry(), pixels_, from_); });
        } catch (...) {
        }
        pixels_ = PixelSet(0);
        throw;
    }
    applied_ = true;
    for (int i = 0; i < s.ColorCount; ++i)
        if (entryColour(s, i) == from_.colour())
            setEntryColour(s, i, to);
    recolourBookkeeping(s);
    after_ = TableSnapshot::of(s);
}

void Replacement::recolourBookkeeping(EditorState& s) const
{
    const ColourValue from = from_.colour(), to = to_.colour();
    // The entries of the old colour now stand for the new one.
    if (fromWasListed_) {
        s.Listed.erase(from);
        s.Listed.insert(to);
    }
    if (s.Listed.contains(to))
        s.Listed.setPixels(to, toPixelsBefore_ + pixels_.size());
    s.Present.erase(from);
    s.Present.insert(to);
}

void Replacement::undo(WorkingCopy& copy, EditorState& s)
{
    runGuarded(copy, [&] { paintPass(copy.file(), copy.geometry(), pixels_, from_); });
    before_.restoreInto(s);
    const ColourValue from = from_.colour(), to = to_.colour();
    if (!toWasListed_)
        s.Listed.erase(to);
    else
        s.Listed.setPixels(to, toPixelsBefore_);
    if (fromWasListed_) {
        s.Listed.insert(from);
        s.Listed.setPixels(from, pixels_.size());
    }
    if (!toWasPresent_)
        s.Present.erase(to);
    s.Present.insert(from);
}

void Replacement::store(StepWriter& out) const
{
    out.byte(kKind.stored);
    out.colour(from_);
    out.colour(to_);
    out.flag(toWasListed_);
    out.flag(toWasPresent_);
    out.number(toPixelsBefore_);
    out.pixels(pixels_);
    out.table(before_);
    out.table(after_);
}

std::unique_ptr<Replacement> Replacement::load(StepReader& in, std::int64_t pixelCount)
{
    const Bgr from = in.colour();
    const Bgr to = in.colour();
    auto r = std::make_unique<Replacement>(from, to);
    r->toWasListed_ = in.flag();
    r->toWasPresent_ = in.flag();
    r->toPixelsBefore_ = in.number(0, pixelCount);
    r->pixels_ = in.pixels(pixelCount);
    if (r->pixels_.size() == 0 || r->toPixelsBefore_ + r->pixels_.size() > pixelCount
        || (r->toWasListed_ && !r->toWasPresent_))
        throw StepFileDamaged("a stored replacement does not add up");
    r->before_ = in.table();
    r->after_ = in.table();
    r->applied_ = true;
    return r;
}

QString Replacement::name() const { return messages::replacementName(from_.colour(), to_.colour()); }

} // namespace vantrel
