#pragma once

#include "CanonicalPixels.h"
#include "ColourValue.h"
#include "SimilarColours.h"

#include <QImage>
#include <QString>

namespace vantrel {

// Number of swatches, Pic(0) to Pic(383).
constexpr int kSwatchCount = 384;

// The tolerance and the way chosen beside the buttons, which a pick of a
// colour takes: 0 % replaces the colour alone.
struct Similarity {
    double percent = 0;
    bool keepShading = false;
};

// What the window shows: the picture (read straight from the working
// copy's bytes), the swatches, the hidden colour holder, the colour
// summary and whether undo and redo are possible. The document's observer
// (ScreenObserver) keeps it in step after each change; the commands only
// read the swatches and the holder, and say what no change shows.
class Screen {
public:
    virtual ~Screen() = default;

    // Shows the picture whose rows lie where `picture` says, at 1:1; the
    // window reads them whenever it paints, until the next call.
    virtual void showPicture(const CanonicalPixels& picture) = 0;
    // Shows no picture.
    virtual void clearPicture() = 0;
    // The bytes of the shown picture changed: paint them again.
    virtual void pictureChanged() = 0;
    // Paints the window now, before a long pass starts.
    virtual void repaintNow() = 0;

    virtual void setSwatchVisible(int index, bool visible) = 0;
    virtual ColourValue swatchColour(int index) const = 0;
    virtual void setSwatchColour(int index, ColourValue colour) = 0;
    // The tooltip and the accessible name of a swatch.
    virtual void describeSwatch(int index, const QString& toolTip, const QString& name) = 0;
    // The face of a swatch as a picture, filled with its colour.
    virtual QImage swatchImage(int index) const = 0;

    // The hidden holder of the colour picked from the picture.
    virtual ColourValue holderColour() const = 0;
    virtual void setHolderColour(ColourValue colour) = 0;
    // The holder's face as a picture, filled with its colour.
    virtual QImage holderImage() const = 0;

    // The line that says how many colours the picture has.
    virtual void showColourSummary(const QString& text) = 0;
    virtual void setHistoryState(bool canUndo, bool canRedo) = 0;

    // Shows the busy cursor while a command reads or writes the image.
    virtual void setBusy(bool busy) = 0;

    // The tolerance and the way the user chose for the next pick.
    virtual Similarity similarity() const = 0;
    // Marks on the picture every pixel within reach of `similar`, and says
    // `text` (how many) in the status line, until called with null.
    virtual void showSimilarPreview(const SimilarColours* similar, const QString& text) = 0;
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
