#include "ImageButton.h"

#include <QMouseEvent>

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

} // namespace

ImageButton::ImageButton(const QString& name, const QPixmap& normal, const QRect& normalRect,
                         const QPixmap& pressed, const QRect& pressedRect, QWidget* parent, const QPixmap& disabled)
    : QWidget(parent), picture_(normal), disabled_(disabled)
{
    setObjectName(name);
    const QRect area = normalRect | pressedRect;
    setGeometry(area);
    normal_ = pictureLabel(name + QStringLiteral("(0)"), normal, normalRect.translated(-area.topLeft()), this);
    pressed_ = pictureLabel(name + QStringLiteral("(1)"), pressed, pressedRect.translated(-area.topLeft()), this);
    pressed_->hide();
}

void ImageButton::showPressed(bool pressed)
{
    normal_->setVisible(!pressed);
    pressed_->setVisible(pressed);
}

void ImageButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !disabled_.isNull())
        normal_->setPixmap(isEnabled() ? picture_ : disabled_);
}

void ImageButton::mousePressEvent(QMouseEvent*) { showPressed(true); }

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The pictures are swapped back before the command starts.
    showPressed(false);
    const QPoint at = event->position().toPoint();
    if (normal_->geometry().contains(at) || pressed_->geometry().contains(at))
        emit activated();
}

} // namespace vantrel
