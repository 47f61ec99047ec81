#pragma once

#include <QScrollArea>

namespace vantrel {

// The swatch grid's part of the window. Where the window has the room it
// shows the whole grid; where it has less, as many whole rows and columns
// as it is given, and scrolls for the rest: by its bars, by the wheel (as
// many rows a notch as the desktop's setting says; sideways with Shift,
// or when every row is in view), and to
// any swatch that takes the focus, so that the arrow keys reach them all.
class SwatchArea : public QScrollArea {
public:
    // The swatches lie on grid(), which is `gridSize`; a scroll step is
    // one `step` across and down.
    SwatchArea(QSize gridSize, QSize step, QWidget* parent);

    QWidget* grid() const { return widget(); }
    // Takes `size` (its bars included), showing the bars asked for: the
    // one down only while the rows in use do not all fit.
    void showPart(QSize size, bool across, bool down);
    // The rows that hold a shown swatch (the shown ones are the first):
    // the area scrolls down no further than the last of them.
    void setRowsInUse(int rows);
    // Scrolls as little as brings `swatch` whole into view.
    void reveal(QWidget* swatch);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void setBars();

    QSize gridSize_;
    QSize step_;
    QSize part_;
    bool across_ = false;
    bool down_ = false;
};

} // namespace vantrel
