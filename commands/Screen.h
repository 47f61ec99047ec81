#pragma once

#include "ColourValue.h"

#include <QImage>

namespace vantrel {

// Number of swatches, Pic(0) to Pic(383).
constexpr int kSwatchCount = 384;

// The window's controls as the commands see them: the displayed picture,
// the swatches and the hidden colour holder. Commands tell the window what
// to show through this and never reach a widget themselves.
class Screen {
public:
    virtual ~Screen() = default;

    virtual void showPicture(const QImage& picture) = 0;
    // The displayed picture; a null image before anything was opened.
    virtual const QImage& picture() const = 0;
    // Paints the window now, before a long pass starts.
    virtual void repaintNow() = 0;

    virtual void setSwatchVisible(int index, bool visible) = 0;
    virtual ColourValue swatchColour(int index) const = 0;
    virtual void setSwatchColour(int index, ColourValue colour) = 0;
    // The face of a swatch as a picture, filled with its colour.
    virtual QImage swatchImage(int index) const = 0;

    // The hidden holder of the colour picked from the picture.
    virtual ColourValue holderColour() const = 0;
    virtual void setHolderColour(ColourValue colour) = 0;

    // Shows the busy cursor while a command reads or writes the image.
    virtual void setBusy(bool busy) = 0;
};

// The busy cursor for one scope; restored on every way out.
class BusyScope {
public:
    explicit BusyScope(Screen& screen) : screen_(screen) { screen_.setBusy(true); }
    ~BusyScope() { screen_.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Screen& screen_;
};

} // namespace vantrel
