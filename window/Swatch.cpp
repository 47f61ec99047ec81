#include "Swatch.h"

#include "QtColours.h"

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
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
