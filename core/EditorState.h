#pragma once

#include "ListedColours.h"
#include "PictureColours.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

// Number of colour-table entries: indices 0 to 1000.
constexpr int kTableSize = 1001;
// Marks an empty table entry; no byte can hold it.
constexpr std::int16_t EmptyMark = 256;

using TableColumn = std::array<std::int16_t, kTableSize>;

// The open picture's names, its colour table and the selection, owned by
// the document (Document) and changed only through it and its edits. The
// rows' geometry is the working copy's own (WorkingCopy::geometry).
struct EditorState {
    // Colour table: entries 0 to ColorCount - 1 hold colours (0-255 each),
    // the rest hold EmptyMark in all three columns.
    TableColumn RedTab{};
    TableColumn GreenTab{};
    TableColumn BlueTab{};

    // Full path of the working copy; empty until an image is opened.
    std::string WorkPath;
    std::int16_t ColorCount = 0;
    // The image being edited: where Open loads from, and the name the save
    // question shows.
    std::string SrcName;
    // Selected swatch, which is also its table entry. Empty until set.
    std::optional<std::int16_t> SelIndex;

    // The colours that have an entry, with their pixel counts, kept in step
    // with the three columns; and every colour of the picture, listed or
    // not. Both are worked out by the scan.
    ListedColours Listed;
    PictureColours Present;

    // Which of the picture's colours are kept: the table and Present (the
    // window); Present alone, for a front end that never shows the table
    // but whose edits or count of colours use it; or neither, for one whose
    // edits need neither (they then keep them in step with nothing). What
    // is not kept stays empty: ColorCount 0, nothing in Listed or Present.
    enum class Kept { TableAndPresent, Present, Nothing };
    Kept ColoursKept = Kept::TableAndPresent;
    bool tableKept() const { return ColoursKept == Kept::TableAndPresent; }

    // Takes every field of `other` but its colour sets (Listed and
    // Present), which stay this state's own: for a state that is counted
    // afresh, whose sets the count starts again anyway, so that 4 MiB of
    // them are neither copied nor allocated. A new field goes here too.
    void copyAllButColourSets(const EditorState& other)
    {
        RedTab = other.RedTab;
        GreenTab = other.GreenTab;
        BlueTab = other.BlueTab;
        WorkPath = other.WorkPath;
        ColorCount = other.ColorCount;
        SrcName = other.SrcName;
        SelIndex = other.SelIndex;
        ColoursKept = other.ColoursKept;
    }

    // SelIndex as an index: an unset selection reads as 0.
    int selectedIndex() const { return SelIndex.value_or(0); }
};

} // namespace vantrel
