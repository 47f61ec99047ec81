#include "PictureView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vantrel {

PictureView::PictureView(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void PictureView::setPicture(const QImage& picture)
{
    picture_ = picture;
    if (!picture_.isNull())
        resize(picture_.size() + QSize(2 * frameWidth(), 2 * frameWidth()));
    update();
}

void PictureView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (picture_.isNull())
        return;
    // Only the exposed part is copied and drawn: a picture far larger than
    // the screen costs no more to paint than the screen itself.
    const QPoint origin = contentsRect().topLeft();
    const QRect exposed = event->rect().translated(-origin) & picture_.rect();
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(exposed.topLeft() + origin, picture_.copy(exposed));
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() - contentsRect().topLeft();
    if (picture_.isNull() || !picture_.rect().contains(at))
        return;
    const QRgb pixel = picture_.pixel(at);
    emit picked(makeColour(std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel))));
}

} // namespace vantrel
