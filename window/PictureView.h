#pragma once

#include "CanonicalPixels.h"
#include "SimilarColours.h"
#include "ColourValue.h"
#include "KeyClick.h"
#include "RowSpan.h"
#include "Zoom.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>

#include <optional>
#include <vector>

namespace vantrel {

// Image1: the picture area, inside a border that is a one-pixel line, or
// the focus mark while the area has the focus. The picture lies at
// its top-left corner, at a zoom counted in device pixels, so that at 1:1
// one picture pixel is one device pixel whatever the screen's scale;
// zoomed in, each picture pixel is a square of device pixels. Around it
// the area is a grey of the palette, so that a white picture's edges
// show. It holds no copy of the picture: each paint samples just the
// visible part of the rows it was shown, straight from the working copy's
// mapping. When the zoomed picture is larger than the area it scrolls
// (scroll bars, the mouse wheel, and the keyboard's cursor). Ctrl with
// the wheel zooms around the pointer, which may move the picture within
// the area or past its edges; the bars then reach back to where it lay
// whole. A press on a pixel of the picture reports that pixel's colour as
// the bytes hold it; a press beside the picture picks nothing.
//
// The keyboard's cursor marks one picture pixel (the top-left one when a
// picture is shown, the one last clicked after a click), framed in black
// and white while the area has the focus from the keyboard (Tab, or a key
// of the cursor; a click hides the frame, which would cover the pixels
// around the one clicked): the arrow keys move it by a
// pixel, with Shift by ten; Home and End to the row's ends, Page Up and
// Page Down to the column's, Ctrl+Home and Ctrl+End to the corners; the
// view scrolls to keep it in sight. Enter, Return or Space pick its pixel
// as a press there does, on the key's release (see KeyClick).
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent);

    // Shows a picture at 1:1 from its top-left corner.
    void setPicture(const CanonicalPixels& picture);
    void clearPicture();
    bool hasPicture() const { return picture_.has_value(); }
    // While held (a pass rewrites the rows on another thread), the view
    // paints what it showed when the hold began and reads no row; it shows
    // the rows again once let go.
    void setHeld(bool held);
    // The bytes of rows of the shown picture changed: the part of the view
    // that shows them is painted again.
    void rowsChanged(RowSpan rows);
    // Marks every pixel within reach of `similar` as it paints, at any
    // zoom; nothing takes the marks away.
    void setMarks(std::optional<SimilarColours> similar);
    bool hasMarks() const { return marks_.has_value(); }
    // The picture's size in its own pixels; empty without one.
    QSize pictureSize() const;
    // The device pixel of the zoomed picture at the viewport's top-left
    // corner: at 1:1, the picture pixel there. Negative where the picture
    // stands in from the area's edge.
    QPoint scrollPosition() const;
    void scrollTo(QPoint pixel);
    // The picture pixel under a point of the viewport, if any.
    std::optional<QPoint> pixelAt(QPointF viewportPoint) const;
    // The colour of a picture pixel (counted from the top-left), as the
    // bytes hold it; nothing when the file behind them is gone.
    std::optional<ColourValue> colourAt(QPoint pixel) const;
    // How many pixels of the picture have `colour`: a pass over every row;
    // nothing when the file behind them is gone.
    std::optional<std::int64_t> pixelsOf(ColourValue colour) const;

    // The keyboard's cursor; nothing without a picture.
    std::optional<QPoint> keyboardCursor() const;
    // Moves the cursor to `pixel` (kept inside the picture) and scrolls it
    // into view.
    void setKeyboardCursor(QPoint pixel);
    // Picks the cursor's pixel, as a press on it does.
    void pickAtCursor();

    Zoom zoom() const { return zoom_; }
    // With an anchor (a point of the viewport), zooms keeping the picture
    // point under it exactly where it is, wherever that puts the picture.
    // Without one: where the zoomed picture is larger than the area, the
    // point at the middle of the view stays (as far as the picture
    // reaches); where it fits, its top-left corner stays in its place, as
    // far as the picture then lies whole in the area.
    void setZoom(Zoom zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn(std::optional<QPointF> anchor = std::nullopt);
    void zoomOut(std::optional<QPointF> anchor = std::nullopt);
    // 1:1, the middle of the view kept where the picture is larger than
    // the area, the picture at the area's top-left corner where it fits.
    void zoomToActualSize();
    // The whole picture in the area; it stays fitted as the area's size
    // changes, until another zoom is chosen.
    void zoomToFit();
    bool isFitting() const { return fitting_; }

signals:
    void picked(ColourValue colour);
    // The picture pixel under the pointer is now `pixel`, or (onPicture
    // false) the pointer is off the picture: told as the pointer moves,
    // and as a zoom or a scroll moves the picture under a pointer at rest.
    void hovered(QPoint pixel, bool onPicture);
    void zoomChanged();
    // The keyboard's cursor moved to `pixel`, or was shown again as the
    // area took the focus.
    void cursorMoved(QPoint pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Device pixels to one of the widget's.
    qreal scale() const;
    // The zoomed picture's size in device pixels.
    QSize zoomedSize() const;
    // Sets the bars for the view at `at` (scrollPosition()'s terms): one
    // where the picture does not lie whole along it, reaching from `at`
    // to where it does (or, for a picture larger than the area, over all
    // of it), and shows the view there.
    void showAt(QPoint at);
    // A picture shown afresh, or none: at 1:1 from the top-left corner,
    // with the part marked last forgotten.
    void showAfresh();
    // How a zoom without an anchor places the picture.
    enum class Placing { KeepingTopLeft, AtTopLeft };
    void applyZoom(Zoom zoom, std::optional<QPointF> anchor, bool fitting, Placing placing = Placing::KeepingTopLeft);
    Zoom fittingZoom() const;
    // Reports the colour of picture pixel `pixel`: the one road of a pick,
    // by the mouse or by the keyboard.
    void pickPixel(QPoint pixel);
    // The border around the viewport and the bars.
    void paintBorder();
    // The device pixels of the zoomed picture that show picture pixel
    // `pixel` (at least one, also when zoomed out).
    QRect deviceRectOf(QPoint pixel) const;
    // Moves the cursor, scrolling it into view when `scroll`.
    void placeCursor(QPoint pixel, bool scroll);
    // Where the cursor goes for a key, if the key moves it.
    std::optional<QPoint> cursorAfterKey(const QKeyEvent& event) const;
    // The room of the viewport in device pixels.
    QSize room() const;
    // Where a resize leaves the view: a gap past the picture's far edges
    // closes, as far as the picture reaches.
    QPoint afterResize(QPoint at) const;
    // The colour the area shows around the picture.
    QColor surround() const;
    // Tells again which pixel is under a pointer at rest.
    void followPointer();

    std::optional<CanonicalPixels> picture_;
    bool held_ = false;
    QPixmap heldFrame_;
    Zoom zoom_;
    bool fitting_ = false;
    // The view's position as exactly as the last zoom worked it out, while
    // the bars still show it rounded: successive zooms around one point
    // then keep it to the device pixel, without rounding building up.
    QPointF exactAt_;
    // Where the pointer rests in the viewport, while it is over it.
    std::optional<QPointF> pointer_;
    // Inside showAt(): the viewport's resizes it causes are its own.
    bool placing_ = false;
    // The visible part as last sampled, kept so that a paint allocates
    // nothing unless the view grew; and the sampler's column offsets.
    QImage visible_;
    std::optional<SimilarColours> marks_;
    // The part of the zoomed picture that visible_ holds marked, and at
    // which zoom; empty when it holds none.
    QRect markedPart_;
    Zoom markedZoom_;
    std::vector<std::int64_t> columns_;
    QPoint cursor_;
    // Whether the cursor's frame shows while the area has the focus.
    bool cursorShown_ = false;
    KeyClick keyClick_;
};

} // namespace vantrel
