#pragma once

#include "EditorState.h"

#include <cstdint>
#include <optional>

namespace vantrel {

// The part of the colour table an edit changes and its undo puts back:
// the three columns, the count of entries and the selection. The listed
// colours and the counts follow from it.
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

} // namespace vantrel
