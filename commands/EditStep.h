#pragma once

#include "Bgr.h"
#include "EditorState.h"
#include "PixelSet.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace vantrel {

// The part of the editor state that an edit changes and its undo puts back:
// the table and the selection. The listed colours and the counts follow
// from it.
struct TableSnapshot {
    TableColumn RedTab{};
    TableColumn GreenTab{};
    TableColumn BlueTab{};
    std::int16_t ColorCount = 0;
    std::optional<std::int16_t> SelIndex;

    static TableSnapshot of(const EditorState& s)
    {
        return {s.RedTab, s.GreenTab, s.BlueTab, s.ColorCount, s.SelIndex};
    }
    // Puts the table and the selection back; the caller brings Listed and
    // Present in line.
    void restoreInto(EditorState& s) const
    {
        s.RedTab = RedTab;
        s.GreenTab = GreenTab;
        s.BlueTab = BlueTab;
        s.ColorCount = ColorCount;
        s.SelIndex = SelIndex;
    }
};

// A replacement of every pixel of one colour: which pixels it rewrote, and
// what the colour bookkeeping was on either side.
struct Replacement {
    Bgr from, to;
    PixelSet pixels;
    // The new colour before the step: listed, present at all, and its
    // pixel count.
    bool toWasListed = false;
    bool toWasPresent = false;
    std::int64_t toPixelsBefore = 0;
    TableSnapshot before, after;
    // Whether the old colour had a table entry (a colour picked from the
    // picture past a full table has none).
    bool fromWasListed = true;

    std::int64_t bytes() const { return std::int64_t(sizeof(Replacement)) + pixels.bytes(); }
};

// An Invert: the pass is its own inverse, so only the table on either side
// is kept.
struct Inversion {
    TableSnapshot before, after;

    std::int64_t bytes() const { return std::int64_t(sizeof(Inversion)); }
};

using EditStep = std::variant<Replacement, Inversion>;

} // namespace vantrel
