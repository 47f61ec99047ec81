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

    // Whether the colours are listed in the table at all. A front end that
    // never shows the table turns this off: the table then stays empty
    // (ColorCount 0, nothing in Listed), and the scan keeps only Present,
    // which the edits and the count of colours still use.
    bool TableKept = true;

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
        TableKept = other.TableKept;
    }

    // SelIndex as an index: an unset selection reads as 0.
    int selectedIndex() const { return SelIndex.value_or(0); }
};

} // namespace vantrel
