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

// All working data of the editor, owned by the main window for the whole run.
// The colour table lives here too; everything else is in files and controls.
struct EditorState {
    // The pixel in hand during a pass, and the replacement colour's bytes.
    std::uint8_t PixR = 0;
    std::uint8_t NewR = 0;
    std::uint8_t PixG = 0;
    std::uint8_t NewG = 0;
    std::uint8_t PixB = 0;
    std::uint8_t NewB = 0;

    // Colour table: entries 0 to ColorCount - 1 hold colours (0-255 each),
    // the rest hold EmptyMark in all three columns.
    TableColumn RedTab{};
    TableColumn GreenTab{};
    TableColumn BlueTab{};

    // Geometry of the last opened image: bytes of pixels in a row
    // (width x 3), number of rows, fill bytes after each row.
    std::int32_t RowBytes = 0;
    std::int32_t ImgHeight = 0;

    // Full path of the working copy; empty until an image is opened.
    std::string WorkPath;
    std::int16_t ColorCount = 0;
    std::int16_t RowPad = 0;
    // The image being edited: where Open loads from, and the name the save
    // question shows.
    std::string SrcName;
    // While true, Open reloads SrcName without asking for a file.
    bool Reopening = false;
    // Selected swatch, which is also its table entry. Empty until set.
    std::optional<std::int16_t> SelIndex;

    // The colours that have an entry, with their pixel counts, kept in step
    // with the three columns; and every colour of the picture, listed or
    // not. Both are worked out by the scan.
    ListedColours Listed;
    PictureColours Present;

    // SelIndex as an index: an unset selection reads as 0.
    int selectedIndex() const { return SelIndex.value_or(0); }
};

} // namespace vantrel
