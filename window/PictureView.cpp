#include "PictureView.h"

#include "Bgr.h"
#include "MappingGuard.h"
#include "ScrollBars.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace vantrel {

namespace {

// Device pixels an arrow key moves the picture, and a wheel's notch.
constexpr int kArrowStep = 20;
constexpr int kNotchStep = 3 * kArrowStep;
constexpr int kAnglePerNotch = 120;

} // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // Drawn on the window's own surface: where there is no picture, the
    // window shows through.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(kArrowStep);
    verticalScrollBar()->setSingleStep(kArrowStep);
}

qreal PictureView::scale() const { return devicePixelRatioF(); }

void PictureView::setPicture(const CanonicalPixels& picture)
{
    picture_ = picture;
    updateScrollBars();
    viewport()->update();
}

void PictureView::clearPicture()
{
    picture_.reset();
    visible_ = QImage();
    updateScrollBars();
    viewport()->update();
}

QSize PictureView::pictureSize() const { return picture_ ? QSize(picture_->width, picture_->height) : QSize(); }

std::pair<bool, bool> PictureView::barsWithin(QSize inside) const
{
    const qreal d = scale();
    const QSize picture(int(std::ceil(pictureSize().width() / d)), int(std::ceil(pictureSize().height() / d)));
    return scrollBarsNeeded(picture, inside, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

QSize PictureView::sizeWithin(QSize room) const
{
    const qreal d = scale();
    const int border = 2 * frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const auto [across, down] = barsWithin(room - QSize(border, border));
    const QSize whole(int(std::ceil(pictureSize().width() / d)) + border + (down ? bar : 0),
                      int(std::ceil(pictureSize().height() / d)) + border + (across ? bar : 0));
    return whole.boundedTo(room);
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

void PictureView::updateScrollBars()
{
    // The bars are shown or hidden here, at once, rather than by Qt's own
    // choice, which comes only after the events waiting have been handled.
    const auto [across, down] = barsWithin(contentsRect().size());
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize room = viewport()->size() * scale();
    const QSize picture = pictureSize();
    horizontalScrollBar()->setRange(0, std::max(0, picture.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, picture.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
}

std::optional<QPoint> PictureView::pixelAt(QPointF viewportPoint) const
{
    if (!picture_)
        return std::nullopt;
    const qreal d = scale();
    const QPoint pixel(int(std::floor(viewportPoint.x() * d)) + horizontalScrollBar()->value(),
                       int(std::floor(viewportPoint.y() * d)) + verticalScrollBar()->value());
    if (!QRect(QPoint(0, 0), pictureSize()).contains(pixel))
        return std::nullopt;
    return pixel;
}

std::optional<ColourValue> PictureView::colourAt(QPoint pixel) const
{
    if (!picture_ || !QRect(QPoint(0, 0), pictureSize()).contains(pixel))
        return std::nullopt;
    const CanonicalPixels& p = *picture_;
    ColourValue colour = 0;
    const bool read = guardRange(p.bottomRow, std::size_t(p.stride() * p.height), [&] {
        colour = Bgr::at(p.rowFromTop(pixel.y()) + std::int64_t(pixel.x()) * bmp::kBytesPerPixel).colour();
    });
    return read ? std::optional(colour) : std::nullopt;
}

void PictureView::paintEvent(QPaintEvent* event)
{
    if (!picture_)
        return;
    const CanonicalPixels& p = *picture_;
    const qreal d = scale();
    const QPoint scrolled = scrollPosition();
    // The exposed part, in picture pixels.
    const QRect exposed = event->rect();
    const int left = std::max(0, int(std::floor(exposed.left() * d)) + scrolled.x());
    const int top = std::max(0, int(std::floor(exposed.top() * d)) + scrolled.y());
    const int right = std::min(p.width, int(std::ceil((exposed.right() + 1) * d)) + scrolled.x());
    const int bottom = std::min(p.height, int(std::ceil((exposed.bottom() + 1) * d)) + scrolled.y());
    if (right <= left || bottom <= top)
        return;

    const QSize size(right - left, bottom - top);
    if (visible_.size() != size)
        visible_ = QImage(size, QImage::Format_BGR888);
    // The rows are blue, green, red in memory, as Format_BGR888 is.
    const std::size_t bytes = std::size_t(size.width()) * bmp::kBytesPerPixel;
    const bool read = guardRange(p.bottomRow, std::size_t(p.stride() * p.height), [&] {
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(visible_.scanLine(y), p.rowFromTop(top + y) + std::int64_t(left) * bmp::kBytesPerPixel, bytes);
    });
    if (!read)
        visible_.fill(Qt::gray); // the file behind the mapping was cut short; the command that meets it says so
    visible_.setDevicePixelRatio(d);
    QPainter painter(viewport());
    painter.drawImage(QPointF((left - scrolled.x()) / d, (top - scrolled.y()) / d), visible_);
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (const auto pixel = pixelAt(event->position()))
        if (const auto colour = colourAt(*pixel))
            emit picked(*colour);
}

void PictureView::wheelEvent(QWheelEvent* event)
{
    const qreal d = scale();
    QPoint delta = !event->pixelDelta().isNull() ? event->pixelDelta() * d
                                                 : event->angleDelta() * kNotchStep / kAnglePerNotch;
    // Shift turns the wheel sideways.
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void PictureView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Left:
        across->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Up:
        down->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        down->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        down->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        down->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        scrollTo(QPoint(across->minimum(), down->minimum()));
        break;
    case Qt::Key_End:
        scrollTo(QPoint(across->maximum(), down->maximum()));
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

bool PictureView::event(QEvent* event)
{
    // The area's own resizes, which move its bars; resizeEvent() below
    // hears only of the viewport's.
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Resize)
        updateScrollBars();
    return handled;
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PictureView::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace vantrel
