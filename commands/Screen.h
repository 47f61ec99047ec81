#pragma once

#include "CanonicalPixels.h"
#include "ColourValue.h"
#include "Messages.h"
#include "RowSpan.h"
#include "SimilarColours.h"

#include <QImage>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// Number of swatches, Pic(0) to Pic(383).
constexpr int kSwatchCount = 384;

// The tolerance and the way chosen beside the buttons, which a pick of a
// colour takes: 0 % replaces the colour alone.
struct Similarity {
    double percent = 0;
    bool keepShading = false;
};

// What one notice of the document changes on the window, told in one
// call; a part left unset stays as it is.
struct ScreenUpdate {
    // The picture to show from now on, at 1:1 (a new picture, or the same
    // in a new mapping): the window reads its rows whenever it paints,
    // until the next; or none at all.
    std::optional<CanonicalPixels> picture;
    bool noPicture = false;
    // Painted at once, before the long work that follows.
    bool paintNow = false;
    // Rows of the shown picture, from the top, whose bytes changed.
    RowSpan changedRows;

    // How many swatches show (the first ones; the others hide), when that
    // may have changed, and the swatches whose colour or pixel count
    // changed.
    struct Swatch {
        int index = 0;
        ColourValue colour = 0;
        QString toolTip;
        QString name; // for screen readers
    };
    std::optional<int> swatchesShown;
    std::vector<Swatch> swatches;
    // The line that says how many colours the picture has.
    std::optional<QString> colourSummary;
    // Whether undo and redo are possible.
    std::optional<std::pair<bool, bool>> history;
    // Which picture is open, told with every update: whether one is, the
    // texts of its name, size and saved state (the title, the status
    // line's part, the picture area's description), and whether it has
    // unsaved changes.
    bool open = false;
    messages::PictureTexts about;
    bool unsaved = false;
};

// What the window shows: the picture (read straight from the working
// copy's bytes), the swatches, the hidden colour holder, the colour
// summary and whether undo and redo are possible. The document's observer
// (ScreenObserver) keeps it in step after each change, in one call; the
// commands only read the swatches and the holder, and show a colour on
// one of them while it is being chosen.
class Screen {
public:
    virtual ~Screen() = default;

    virtual void showUpdate(const ScreenUpdate& update) = 0;

    virtual ColourValue swatchColour(int index) const = 0;
    virtual void setSwatchColour(int index, ColourValue colour) = 0;
    // The face of a swatch as a picture, filled with its colour.
    virtual QImage swatchImage(int index) const = 0;

    // The hidden holder of the colour picked from the picture.
    virtual ColourValue holderColour() const = 0;
    virtual void setHolderColour(ColourValue colour) = 0;
    // The holder's face as a picture, filled with its colour.
    virtual QImage holderImage() const = 0;

    // Shows the busy cursor while a command reads or writes the image
    // between the document's runs of long work, as from a file's headers
    // to its count; the window shows each run busy, and its view held while
    // a pass rewrites the rows, by itself.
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
