#pragma once

#include "CanonicalPixels.h"
#include "ColourValue.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <optional>

namespace vantrel {

// Image1: the picture at 1:1 inside a one-pixel border, one picture pixel
// to one device pixel whatever the screen's scale. It holds no copy of the
// picture: each paint converts just the visible part of the rows it was
// shown, straight from the working copy's mapping. When the picture is
// larger than the room it is given, it scrolls (scroll bars, the mouse
// wheel, and the arrow keys, Page Up/Down, Home/End while it has the
// focus). A press on a pixel of the picture reports that pixel's colour
// as the bytes hold it; a press on the border or beside the picture picks
// nothing.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent);

    void setPicture(const CanonicalPixels& picture);
    void clearPicture();
    bool hasPicture() const { return picture_.has_value(); }
    // The picture's size in its own pixels; empty without one.
    QSize pictureSize() const;
    // The size to take in `room` (the widget's own, logical pixels): the
    // whole picture with its border, or as much of `room` as it needs with
    // the scroll bars it then needs.
    QSize sizeWithin(QSize room) const;
    // The picture pixel shown at the viewport's top-left corner.
    QPoint scrollPosition() const;
    void scrollTo(QPoint pixel);
    // The picture pixel under a point of the viewport, if any.
    std::optional<QPoint> pixelAt(QPointF viewportPoint) const;
    // The colour of a picture pixel (counted from the top-left), as the
    // bytes hold it; nothing when the file behind them is gone.
    std::optional<ColourValue> colourAt(QPoint pixel) const;

signals:
    void picked(ColourValue colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Device pixels to one of the widget's.
    qreal scale() const;
    // Whether the picture needs a scroll bar across, and one down, to be
    // seen in `inside` (the room within the border).
    std::pair<bool, bool> barsWithin(QSize inside) const;
    void updateScrollBars();

    std::optional<CanonicalPixels> picture_;
    // The visible part as last converted, kept so that a paint allocates
    // nothing unless the view grew.
    QImage visible_;
};

} // namespace vantrel
