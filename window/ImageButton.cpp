/*
 * Draws a button from two labels laid over each other and shows one at a time. Mouse and keyboard
 * events meet in showPressed(), which swaps the labels, and both end in activated(). Each input
 * keeps its own record of a press, mouseDown_ and keyClick_, so a release without its press emits
 * nothing. Focus changes show or hide the ring and drop a key press still held.
 */
#include "ImageButton.h"

#include "FocusMark.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace vantrel {

namespace {

QLabel* pictureLabel(const QString& name, const QPixmap& picture, const QRect& rect, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(picture);
    label->setGeometry(rect);
    // The pair handles the mouse as one control.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Lies over the pictures and draws the focus ring around them.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFocusMark(painter, rect());
    }
};

} // namespace

ImageButton::ImageButton(const QString& name, const QPixmap& normal, const QRect& normalRect,
                         const QPixmap& pressed, const QRect& pressedRect, QWidget* parent, const QPixmap& disabled)
    : QWidget(parent), picture_(normal), disabled_(disabled)
{
    setObjectName(name);
    // The widget covers both rectangles, and the labels are moved into its coordinates: 30 x 30
    // pictures at (10, 20) and (12, 22) give a 32 x 32 widget at (10, 20), with the pressed label
    // at (2, 2).
    const QRect area = normalRect | pressedRect;
    setGeometry(area);
    normal_ = pictureLabel(name + QStringLiteral("(0)"), normal, normalRect.translated(-area.topLeft()), this);
    pressed_ = pictureLabel(name + QStringLiteral("(1)"), pressed, pressedRect.translated(-area.topLeft()), this);
    pressed_->hide();
    focusMark_ = new FocusRing(this);
    focusMark_->setGeometry(rect());
    setFocusPolicy(Qt::TabFocus);
}

void ImageButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    lifted_.lift(*this);
    focusMark_->raise();
    focusMark_->show();
}

void ImageButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    focusMark_->hide();
    lifted_.putBack(*this);
    // True only when a key was down, so losing the focus leaves a picture pressed by the mouse
    // alone as it is.
    if (keyClick_.cancel())
        showPressed(false);
}

void ImageButton::keyPressEvent(QKeyEvent* event)
{
    if (!KeyClick::isClickKey(*event))
        return QWidget::keyPressEvent(event);
    if (keyClick_.press(*event))
        showPressed(true);
}

void ImageButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!KeyClick::isClickKey(*event))
        return QWidget::keyReleaseEvent(event);
    if (!keyClick_.release(*event))
        return;
    showPressed(false);
    emit activated();
}

void ImageButton::showPressed(bool pressed)
{
    normal_->setVisible(!pressed);
    pressed_->setVisible(pressed);
}

void ImageButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Without a disabled picture the normal one stays in both states.
    if (event->type() == QEvent::EnabledChange && !disabled_.isNull())
        normal_->setPixmap(isEnabled() ? picture_ : disabled_);
}

void ImageButton::mousePressEvent(QMouseEvent*)
{
    mouseDown_ = true;
    showPressed(true);
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The pictures are swapped back before the command starts.
    showPressed(keyClick_.isDown());
    // Cleared before the signal goes out, so slots run with no press pending.
    if (!std::exchange(mouseDown_, false))
        return;
    const QPoint at = event->position().toPoint();
    // A hidden label keeps its geometry, so both places count whichever shows; corners of the
    // widget outside both do not.
    if (normal_->geometry().contains(at) || pressed_->geometry().contains(at))
        emit activated();
}

} // namespace vantrel
