#pragma once

#include "DocumentObserver.h"
#include "Platform.h"
#include "Screen.h"

#include <array>
#include <cstdint>

namespace vantrel {

// Keeps the window in line with the document: the picture shown and
// repainted, the swatches with their tooltips, the colour summary and the
// undo and redo buttons.
class ScreenObserver : public DocumentObserver {
public:
    ScreenObserver(Screen& screen, Platform& platform) : screen_(screen), platform_(platform) {}

    void documentChanged(const Document& document, const DocumentChange& change) override;

    // Shows swatch i in the colour of table entry i, with its pixel count,
    // for every listed entry that has a swatch, hides the rest, and says
    // how many colours the picture has.
    void showTable(const Document& document);
    void showHistory(const Document& document);

private:
    // What each swatch's texts say.
    struct Described {
        ColourValue colour = 0;
        std::int64_t pixels = -1;
        bool operator==(const Described&) const = default;
    };

    Screen& screen_;
    Platform& platform_;
    std::array<Described, kSwatchCount> described_{};
};

} // namespace vantrel
