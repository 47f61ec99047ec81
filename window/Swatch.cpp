/*
 * Paints one colour box and turns keyboard and mouse input into signals that carry its index.
 * Setters and event handlers change the stored state and call update(), and the next paint draws
 * from it. A key click spans two events: the press sinks the face, the release raises it and emits
 * clicked, and losing the focus in between cancels it. A mouse click also needs press and release,
 * but leaves the face as it is.
 */
#include "Swatch.h"

#include "FocusMark.h"
#include "QtColours.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace vantrel {

Swatch::Swatch(int index, QWidget* parent) : QWidget(parent), index_(index)
{
    setFocusPolicy(Qt::StrongFocus);
}

void Swatch::setColour(ColourValue colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

QImage Swatch::faceImage() const
{
    // At least one pixel each way: a QImage with a zero side would be null and hold no colour.
    QImage face(size().expandedTo(QSize(1, 1)), QImage::Format_BGR888);
    face.fill(toQColor(colour_));
    return face;
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(colour_));
    if (pressed_) {
        // Sunk in: a shadow along the top and left edges, inside the focus
        // mark that a pressed swatch has.
        const QRect face = rect().adjusted(2 * kFocusRingWidth, 2 * kFocusRingWidth, 0, 0);
        const QColor shadow = palette().color(QPalette::Shadow);
        painter.fillRect(face.left(), face.top(), face.width(), kFocusRingWidth, shadow);
        painter.fillRect(face.left(), face.top(), kFocusRingWidth, face.height(), shadow);
    }
    if (hasFocus()) {
        drawFocusMark(painter, rect());
    } else {
        painter.setPen(palette().color(QPalette::Dark));
        // drawRect with a one-pixel pen covers one pixel more than the given width and height, so
        // a box 20 wide is drawn with 19 to keep its right edge inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Swatch::showPressed(bool pressed)
{
    pressed_ = pressed;
    update();
}

void Swatch::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    lifted_.putBack(*this);
    keyClick_.cancel();
    showPressed(false);
}

void Swatch::keyPressEvent(QKeyEvent* event)
{
    if (KeyClick::isClickKey(*event)) {
        if (keyClick_.press(*event))
            showPressed(true);
        // A click key stops here even when press() turns it down, so it never reaches the parent.
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Arrows on the number pad carry KeypadModifier and count as plain ones; with Shift, Ctrl
        // or Alt the key goes on to QWidget.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit stepKey(index_, event->key());
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void Swatch::keyReleaseEvent(QKeyEvent* event)
{
    if (!KeyClick::isClickKey(*event))
        return QWidget::keyReleaseEvent(event);
    if (!keyClick_.release(*event))
        return;
    // Raised before the signal, so that whatever the click sets off finds the swatch no longer
    // pressed.
    showPressed(false);
    emit clicked(index_);
}

bool Swatch::focusNextPrevChild(bool next)
{
    // The grid is one stop of the Tab chain: the focus goes to the first
    // control beyond it that takes it.
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!qobject_cast<Swatch*>(w) && w->window() == window() && (w->focusPolicy() & Qt::TabFocus)
            && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // The chain is a ring: back at this swatch, nothing else could take the focus.
    return false;
}

void Swatch::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    lifted_.lift(*this);
    update();
    emit focused(index_);
}

void Swatch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown_ = true;
    event->accept();
}

void Swatch::mouseReleaseEvent(QMouseEvent* event)
{
    // The exchange forgets the press even when the release falls outside, where no click follows.
    if (event->button() != Qt::LeftButton || !std::exchange(mouseDown_, false))
        return;
    if (rect().contains(event->position().toPoint()))
        emit clicked(index_);
}

} // namespace vantrel
