#include "Swatch.h"

#include "FocusMark.h"
#include "QtColours.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vantrel {

Swatch::Swatch(int index, QWidget* parent) : QWidget(parent), index_(index)
{
    setFocusPolicy(Qt::StrongFocus);
}

void Swatch::setColour(ColourValue colour)
{
    colour_ = colour;
    update();
}

QImage Swatch::faceImage() const
{
    QImage face(size().expandedTo(QSize(1, 1)), QImage::Format_BGR888);
    face.fill(toQColor(colour_));
    return face;
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(colour_));
    if (hasFocus()) {
        drawFocusMark(painter, rect());
    } else {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Swatch::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Swatch::keyPressEvent(QKeyEvent* event)
{
    // Enter and Space do what a click does.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            emit clicked(index_);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Swatch::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    emit focused(index_);
}

void Swatch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Swatch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(index_);
}

} // namespace vantrel
