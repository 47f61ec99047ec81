#pragma once

#include "DocumentObserver.h"
#include "Platform.h"
#include "Screen.h"

namespace vantrel {

// Keeps the window in line with the document: after each notice, one
// update with what it changed (the picture shown or the rows repainted,
// the swatches whose colour or count changed, with their texts, the
// colour summary, the undo and redo buttons) and which picture is open,
// every text of it formed here.
class ScreenObserver : public DocumentObserver {
public:
    ScreenObserver(Screen& screen, Platform& platform) : screen_(screen), platform_(platform) {}

    void documentChanged(const Document& document, const DocumentChange& change) override;

    // Shows the document whole: every swatch and the history.
    void showAll(const Document& document);

private:
    // Swatch i in the colour of table entry i, with its pixel count, for
    // each entry with a swatch that holds one of `colours` or had no swatch
    // shown before, or (null) for every entry; and how many show.
    void describeTable(const Document& document, const std::vector<ColourValue>* colours, ScreenUpdate& update);
    // Which picture is open, and the texts of it.
    static void describePicture(const Document& document, ScreenUpdate& update);

    Screen& screen_;
    Platform& platform_;
    // How many swatches the window shows.
    int shown_ = 0;
};

} // namespace vantrel
