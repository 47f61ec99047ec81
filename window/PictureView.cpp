#include "PictureView.h"

#include "Bgr.h"
#include "ColourCount.h"
#include "FocusMark.h"
#include "MappingGuard.h"
#include "ScrollBars.h"
#include "SimilarMarks.h"
#include "ZoomedRows.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantrel {

namespace {

// Device pixels a scroll bar's arrow moves the picture, and a wheel's
// notch.
constexpr int kArrowStep = 20;
constexpr int kNotchStep = 3 * kArrowStep;
constexpr int kAnglePerNotch = 120;
// Picture pixels the cursor moves with Shift and an arrow key.
constexpr int kCursorLongStep = 10;
// The cursor's frame around its pixel, in device pixels: a black ring
// outside a white one.
constexpr int kCursorFrame = 2 * kFocusRingWidth;

// One direction of the view, in device pixels: the zoomed picture's
// length, the room for it, and the view's position (scrollPosition()).
struct Axis {
    int zoomed;
    int room;
    int at;

    bool whole() const { return zoomed <= room && at <= 0 && at >= zoomed - room; }
    // What a bar along it reaches: for a picture larger than the room, all
    // of it, and `at` beyond it; for one that fits, from `at` to the
    // nearest place where it lies whole.
    std::pair<int, int> reach() const
    {
        if (whole())
            return {at, at};
        if (zoomed > room)
            return {std::min(0, at), std::max(zoomed - room, at)};
        const int nearest = std::clamp(at, zoomed - room, 0);
        return {std::min(at, nearest), std::max(at, nearest)};
    }
};

QPoint rounded(QPointF p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); }

} // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A border wide enough for the focus mark, drawn by paintBorder().
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2 * kFocusRingWidth);
    setFocusPolicy(Qt::StrongFocus);
    // Drawn on the window's own surface: with no picture, the window
    // shows through; around one, the surround.
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(kArrowStep);
    verticalScrollBar()->setSingleStep(kArrowStep);
    // Once a bar is let go, it reaches no further than the view is.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::sliderReleased, this, [this] { showAt(scrollPosition()); });
}

QColor PictureView::surround() const { return palette().color(QPalette::Mid); }

qreal PictureView::scale() const { return devicePixelRatioF(); }

void PictureView::setPicture(const CanonicalPixels& picture)
{
    picture_ = picture;
    cursor_ = QPoint(0, 0);
    showAfresh();
    followPointer();
}

void PictureView::clearPicture()
{
    picture_.reset();
    visible_ = QImage();
    showAfresh();
}

void PictureView::showAfresh()
{
    markedPart_ = QRect();
    zoom_ = Zoom{};
    fitting_ = false;
    exactAt_ = QPointF();
    showAt(QPoint(0, 0));
    viewport()->update();
    emit zoomChanged();
}

QSize PictureView::pictureSize() const { return picture_ ? QSize(picture_->width, picture_->height) : QSize(); }

// In device pixels. With no picture the size is invalid (-1 by -1), which updateScrollBars() turns
// into empty ranges.
QSize PictureView::zoomedSize() const
{
    if (!picture_)
        return QSize();
    return QSize(int(zoom_.extent(picture_->width)), int(zoom_.extent(picture_->height)));
}

QSize PictureView::room() const { return viewport()->size() * scale(); }

void PictureView::rowsChanged(RowSpan rows)
{
    markedPart_ = QRect();
    if (!picture_ || rows.empty())
        return;
    // The device rows that sample them, a row more on either side for the
    // rounding to widget pixels.
    const qreal d = scale();
    const std::int64_t top = zoom_.toDevice(rows.first) - verticalScrollBar()->value() - 1;
    const std::int64_t bottom = zoom_.toDevice(rows.end) - verticalScrollBar()->value() + 1;
    const int from = int(std::clamp<qreal>(std::floor(qreal(top) / d), 0, viewport()->height()));
    const int to = int(std::clamp<qreal>(std::ceil(qreal(bottom) / d), 0, viewport()->height()));
    if (to > from)
        viewport()->update(0, from, viewport()->width(), to - from);
}

QPoint PictureView::scrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PictureView::scrollTo(QPoint pixel)
{
    horizontalScrollBar()->setValue(pixel.x());
    verticalScrollBar()->setValue(pixel.y());
}

void PictureView::showAt(QPoint at)
{
    // The bars are shown or hidden here, at once, rather than by Qt's own
    // choice, which comes only after the events waiting have been handled.
    const bool wasPlacing = std::exchange(placing_, true);
    const QSize zoomed = zoomedSize();
    const QSize inside = contentsRect().size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A bar takes room from the other direction, which may then need one.
    bool across = false, down = false;
    for (int round = 0; round < 3; ++round) {
        const QSize seen = QSize(inside.width() - (down ? bar : 0), inside.height() - (across ? bar : 0)) * scale();
        across = !Axis{zoomed.width(), seen.width(), at.x()}.whole();
        down = !Axis{zoomed.height(), seen.height(), at.y()}.whole();
    }
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize seen = room();
    const auto [left, right] = Axis{zoomed.width(), seen.width(), at.x()}.reach();
    const auto [top, bottom] = Axis{zoomed.height(), seen.height(), at.y()}.reach();
    horizontalScrollBar()->setRange(left, right);
    horizontalScrollBar()->setPageStep(seen.width());
    verticalScrollBar()->setRange(top, bottom);
    verticalScrollBar()->setPageStep(seen.height());
    horizontalScrollBar()->setValue(at.x());
    verticalScrollBar()->setValue(at.y());
    placing_ = wasPlacing;
}

QPoint PictureView::afterResize(QPoint at) const
{
    const QSize zoomed = zoomedSize(), seen = room();
    return QPoint(std::clamp(at.x(), std::min(0, at.x()), std::max(0, zoomed.width() - seen.width())),
                  std::clamp(at.y(), std::min(0, at.y()), std::max(0, zoomed.height() - seen.height())));
}

Zoom PictureView::fittingZoom() const
{
    // The room without bars, so that the fit does not depend on the bars the present zoom happens
    // to show.
    const QSize room = contentsRect().size() * scale();
    return fittingZoomFor(pictureSize().width(), pictureSize().height(), room.width(), room.height());
}

void PictureView::applyZoom(Zoom zoom, std::optional<QPointF> anchor, bool fitting, Placing placing)
{
    fitting_ = fitting;
    if (!picture_ || (anchor && zoom == zoom_))
        return;
    const qreal d = scale();
    const QPoint before = scrollPosition();
    // Where the last zoom put the view, unless it has scrolled since.
    const QPointF start = rounded(exactAt_) == before ? exactAt_ : QPointF(before);
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0)) * d;
    // The picture point under the anchor, in picture pixels.
    const QPointF point = (start + at) / zoom_.factor();
    zoom_ = zoom;
    QPointF exact = point * zoom_.factor() - at;
    if (!anchor) {
        // Along a direction where the picture is larger than the area, the
        // middle's point as far as the picture reaches; where it fits, its
        // top-left corner where it was (or at the area's corner), as far as
        // it lies whole. Worked out again once the bars are set, as they
        // take room.
        const QPointF kept = exact;
        const auto place = [&](qreal middle, int zoomed, int seen, int was) {
            if (zoomed > seen)
                return std::clamp(middle, 0.0, qreal(zoomed - seen));
            return placing == Placing::AtTopLeft ? 0.0 : qreal(std::clamp(was, zoomed - seen, 0));
        };
        for (int round = 0; round < 2; ++round) {
            const QSize zoomed = zoomedSize(), seen = room();
            exact = QPointF(place(kept.x(), zoomed.width(), seen.width(), before.x()),
                            place(kept.y(), zoomed.height(), seen.height(), before.y()));
            showAt(rounded(exact));
        }
    }
    exactAt_ = exact;
    showAt(rounded(exact));
    viewport()->update();
    emit zoomChanged();
    followPointer();
}

void PictureView::setZoom(Zoom zoom, std::optional<QPointF> anchor) { applyZoom(zoom, anchor, false); }
void PictureView::zoomIn(std::optional<QPointF> anchor) { setZoom(zoomStepIn(zoom_), anchor); }
void PictureView::zoomOut(std::optional<QPointF> anchor) { setZoom(zoomStepOut(zoom_), anchor); }
void PictureView::zoomToActualSize() { applyZoom(Zoom{}, std::nullopt, false, Placing::AtTopLeft); }
void PictureView::zoomToFit() { applyZoom(fittingZoom(), std::nullopt, true, Placing::AtTopLeft); }

void PictureView::followPointer()
{
    if (!pointer_)
        return;
    const auto pixel = pixelAt(*pointer_);
    emit hovered(pixel.value_or(QPoint()), pixel.has_value());
}

std::optional<QPoint> PictureView::pixelAt(QPointF viewportPoint) const
{
    if (!picture_ || viewportPoint.x() < 0 || viewportPoint.y() < 0)
        return std::nullopt;
    const qreal d = scale();
    const std::int64_t x = std::int64_t(std::floor(viewportPoint.x() * d)) + horizontalScrollBar()->value();
    const std::int64_t y = std::int64_t(std::floor(viewportPoint.y() * d)) + verticalScrollBar()->value();
    const QSize zoomed = zoomedSize();
    if (x < 0 || y < 0 || x >= zoomed.width() || y >= zoomed.height())
        return std::nullopt;
    const QPoint pixel(int(zoom_.pixelAt(x, picture_->width)), int(zoom_.pixelAt(y, picture_->height)));
    return pixel;
}

std::optional<ColourValue> PictureView::colourAt(QPoint pixel) const
{
    if (held_ || !picture_ || !QRect(QPoint(0, 0), pictureSize()).contains(pixel))
        return std::nullopt;
    const CanonicalPixels& p = *picture_;
    ColourValue colour = 0;
    // The guarded range is the whole picture, from bottomRow on, though a single pixel is read. A
    // failed read gives no value instead of the initial 0, which could pass for a real colour.
    const bool read = guardRange(p.bottomRow, std::size_t(p.stride() * p.height), [&] {
        colour = Bgr::at(p.rowFromTop(pixel.y()) + std::int64_t(pixel.x()) * bmp::kBytesPerPixel).colour();
    });
    return read ? std::optional(colour) : std::nullopt;
}

std::optional<std::int64_t> PictureView::pixelsOf(ColourValue colour) const
{
    if (held_ || !picture_)
        return std::nullopt;
    const CanonicalPixels& p = *picture_;
    std::int64_t count = 0;
    const bool read = guardRange(p.bottomRow, std::size_t(p.stride() * p.height),
                                 [&] { count = countColour(p, Bgr::of(colour)); });
    // A count cut off by a failed read is dropped, not returned as a partial figure.
    return read ? std::optional(count) : std::nullopt;
}

void PictureView::setHeld(bool held)
{
    // Holds are not counted: a second one changes nothing, and the first release ends it.
    if (held == held_)
        return;
    // Grabbed while held_ is still false, so that paintEvent() draws the picture itself; with
    // held_ set it would draw the empty heldFrame_.
    if (held)
        heldFrame_ = viewport()->grab();
    held_ = held;
    if (!held) {
        heldFrame_ = QPixmap();
        viewport()->update();
    }
}

void PictureView::paintEvent(QPaintEvent* event)
{
    if (held_) {
        QPainter(viewport()).drawPixmap(0, 0, heldFrame_);
        return;
    }
    if (!picture_)
        return;
    QPainter painter(viewport());
    const CanonicalPixels& p = *picture_;
    const qreal d = scale();
    const QPoint scrolled = scrollPosition();
    const QSize zoomed = zoomedSize();
    // The exposed part, in device pixels of the viewport.
    const QRect exposed = event->rect();
    const QRect exposedDevice(QPoint(int(std::floor(exposed.left() * d)), int(std::floor(exposed.top() * d))),
                              QPoint(int(std::ceil((exposed.right() + 1) * d)) - 1,
                                     int(std::ceil((exposed.bottom() + 1) * d)) - 1));
    // The surround beside the picture only, filled in device pixels so
    // that it meets the picture's edge exactly at any scale.
    const QRegion beside = QRegion(exposedDevice) - QRegion(QRect(-scrolled, zoomed));
    if (!beside.isEmpty()) {
        painter.save();
        painter.scale(1 / d, 1 / d);
        for (const QRect& part : beside)
            painter.fillRect(part, surround());
        painter.restore();
    }
    // The exposed part, in device pixels of the zoomed picture.
    const int left = std::max(0, exposedDevice.left() + scrolled.x());
    const int top = std::max(0, exposedDevice.top() + scrolled.y());
    const int right = std::min(zoomed.width(), exposedDevice.right() + 1 + scrolled.x());
    const int bottom = std::min(zoomed.height(), exposedDevice.bottom() + 1 + scrolled.y());
    if (right <= left || bottom <= top)
        return;

    const QSize size(right - left, bottom - top);
    // With marks, the rows cannot change (a pick waits for its colour):
    // the part marked last is painted again as it is.
    const QRect part(QPoint(left, top), size);
    const bool marked = marks_ && markedPart_ == part && markedZoom_ == zoom_ && visible_.size() == size;
    if (!marked) {
        if (visible_.size() != size)
            visible_ = QImage(size, QImage::Format_RGB32);
        // The samples are blue, green, red, 255 in memory, as Format_RGB32
        // is on a little-endian machine, and as the window's backing store
        // takes them without a conversion of its own.
        // Marked, each band of rows as soon as it is sampled.
        const bool read = marks_
            ? sampleMarked(p, zoom_, left, top, size.width(), size.height(), visible_.bits(), visible_.bytesPerLine(),
                           *marks_)
            : guardRange(p.bottomRow, std::size_t(p.stride() * p.height), [&] {
                  sampleZoomed(p, zoom_, left, top, size.width(), size.height(), visible_.bits(),
                               visible_.bytesPerLine(), columns_);
              });
        markedPart_ = QRect();
        if (!read) {
            visible_.fill(Qt::gray); // the file behind the mapping was cut short; the command that meets it says so
        } else if (marks_) {
            markedPart_ = part;
            markedZoom_ = zoom_;
        }
    }
    visible_.setDevicePixelRatio(d);
    painter.drawImage(QPointF((left - scrolled.x()) / d, (top - scrolled.y()) / d), visible_);
    if (hasFocus() && cursorShown_) {
        // In device pixels, so that the frame lies just around the pixel's
        // square at every scale.
        painter.scale(1 / d, 1 / d);
        const QRect square = deviceRectOf(cursor_).translated(-scrolled);
        drawFocusMark(painter, square.adjusted(-kCursorFrame, -kCursorFrame, kCursorFrame, kCursorFrame));
    }
}

void PictureView::setMarks(std::optional<SimilarColours> similar)
{
    marks_ = std::move(similar);
    markedPart_ = QRect();
    viewport()->update();
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    cursorShown_ = false;
    if (const auto pixel = pixelAt(event->position())) {
        placeCursor(*pixel, false);
        pickPixel(*pixel);
    }
}

void PictureView::pickPixel(QPoint pixel)
{
    if (const auto colour = colourAt(pixel))
        emit picked(*colour);
}

std::optional<QPoint> PictureView::keyboardCursor() const
{
    return picture_ ? std::optional(cursor_) : std::nullopt;
}

void PictureView::setKeyboardCursor(QPoint pixel) { placeCursor(pixel, true); }

void PictureView::pickAtCursor()
{
    if (picture_)
        pickPixel(cursor_);
}

QRect PictureView::deviceRectOf(QPoint pixel) const
{
    const auto span = [&](std::int64_t p, std::int64_t pixels) {
        const std::int64_t extent = zoom_.extent(pixels);
        const std::int64_t from = std::min(zoom_.toDevice(p), extent - 1);
        const std::int64_t to = std::min(zoom_.toDevice(p + 1), extent);
        return std::pair(int(from), int(std::max<std::int64_t>(to - from, 1)));
    };
    const auto [x, width] = span(pixel.x(), picture_->width);
    const auto [y, height] = span(pixel.y(), picture_->height);
    return QRect(x, y, width, height);
}

void PictureView::placeCursor(QPoint pixel, bool scroll)
{
    if (!picture_)
        return;
    const QPoint inside(std::clamp(pixel.x(), 0, int(picture_->width) - 1),
                        std::clamp(pixel.y(), 0, int(picture_->height) - 1));
    if (scroll) {
        // The pixel and its frame in view, the picture as far as it
        // reaches: never past its edges where it is larger than the area,
        // and whole where it fits (a zoom around the pointer may have left
        // it beside a gap). Worked out again once the bars are set, as
        // they take room.
        const QRect wanted = deviceRectOf(inside).adjusted(-kCursorFrame, -kCursorFrame, kCursorFrame, kCursorFrame);
        const auto place = [](int from, int length, int start, int end, int whole) {
            if (whole <= length)
                return std::clamp(from, whole - length, 0);
            int to = from;
            if (end - start > length || start < from)
                to = start;
            else if (end > from + length)
                to = end - length;
            return std::clamp(to, 0, whole - length);
        };
        for (int round = 0; round < 2; ++round) {
            const QSize seen = room(), zoomed = zoomedSize();
            const QPoint at = scrollPosition();
            showAt(QPoint(place(at.x(), seen.width(), wanted.left(), wanted.right() + 1, zoomed.width()),
                          place(at.y(), seen.height(), wanted.top(), wanted.bottom() + 1, zoomed.height())));
        }
    }
    const bool moved = inside != cursor_;
    cursor_ = inside;
    viewport()->update();
    if (moved)
        emit cursorMoved(cursor_);
}

std::optional<QPoint> PictureView::cursorAfterKey(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (modifiers != Qt::NoModifier && !shift && !ctrl)
        return std::nullopt;
    const int step = shift ? kCursorLongStep : 1;
    const int last = int(picture_->width) - 1, bottom = int(picture_->height) - 1;
    const QPoint at = cursor_;
    switch (event.key()) {
    case Qt::Key_Left:
        return ctrl ? std::nullopt : std::optional(at - QPoint(step, 0));
    case Qt::Key_Right:
        return ctrl ? std::nullopt : std::optional(at + QPoint(step, 0));
    case Qt::Key_Up:
        return ctrl ? std::nullopt : std::optional(at - QPoint(0, step));
    case Qt::Key_Down:
        return ctrl ? std::nullopt : std::optional(at + QPoint(0, step));
    case Qt::Key_Home:
        return ctrl ? QPoint(0, 0) : QPoint(0, at.y());
    case Qt::Key_End:
        return ctrl ? QPoint(last, bottom) : QPoint(last, at.y());
    case Qt::Key_PageUp:
        return QPoint(at.x(), 0);
    case Qt::Key_PageDown:
        return QPoint(at.x(), bottom);
    default:
        return std::nullopt;
    }
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    pointer_ = event->position();
    followPointer();
}

void PictureView::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    pointer_.reset();
    emit hovered(QPoint(), false);
}

void PictureView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    pointer_ = event->position();
    // Ctrl turns the wheel into zoom, around the pointer.
    if (event->modifiers() & Qt::ControlModifier) {
        const int turn = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (turn > 0)
            zoomIn(event->position());
        else if (turn < 0)
            zoomOut(event->position());
        return;
    }
    const qreal d = scale();
    QPoint delta = !event->pixelDelta().isNull() ? event->pixelDelta() * d
                                                 : event->angleDelta() * kNotchStep / kAnglePerNotch;
    // Shift turns the wheel sideways.
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
}

void PictureView::keyPressEvent(QKeyEvent* event)
{
    if (!picture_)
        return event->ignore();
    const auto show = [this] {
        if (!std::exchange(cursorShown_, true))
            viewport()->update();
    };
    if (KeyClick::isClickKey(*event) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        keyClick_.press(*event);
        show();
        return event->accept();
    }
    const auto to = cursorAfterKey(*event);
    if (!to)
        return event->ignore();
    show();
    placeCursor(*to, true);
    event->accept();
}

void PictureView::keyReleaseEvent(QKeyEvent* event)
{
    if (!KeyClick::isClickKey(*event) || !keyClick_.release(*event))
        return QAbstractScrollArea::keyReleaseEvent(event);
    pickAtCursor();
}

void PictureView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        cursorShown_ = true;
    viewport()->update();
    if (picture_)
        emit cursorMoved(cursor_);
}

void PictureView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    keyClick_.cancel();
    viewport()->update();
}

void PictureView::paintBorder()
{
    // The focus mark with the focus; without it, a line along the outer
    // edge, the window showing through the rest.
    QPainter painter(this);
    if (hasFocus()) {
        drawFocusMark(painter, rect());
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool PictureView::event(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        paintBorder();
        return true;
    }
    // The area's own resizes, which move its bars; resizeEvent() below
    // hears only of the viewport's. A fitted picture is fitted again.
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Resize) {
        if (fitting_ && picture_)
            zoomToFit();
        else
            showAt(afterResize(scrollPosition()));
    }
    return handled;
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!placing_)
        showAt(afterResize(scrollPosition()));
}

void PictureView::scrollContentsBy(int, int)
{
    viewport()->update();
    // Scrolled back towards the picture: the bars reach no further than
    // the view is (not while one is dragged, which would jump under the
    // pointer).
    if (!placing_ && !horizontalScrollBar()->isSliderDown() && !verticalScrollBar()->isSliderDown())
        showAt(scrollPosition());
    followPointer();
}

} // namespace vantrel
