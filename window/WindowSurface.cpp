#include "WindowSurface.h"

#include <QPainter>

namespace vantrel {

WindowSurface::WindowSurface(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    tile_.load(QStringLiteral(":/background.bmp"));
}

void WindowSurface::setAccessibleControls(const QList<QWidget*>& controls)
{
    accessibleControls_.clear();
    for (QWidget* control : controls)
        accessibleControls_ << control;
}

QList<QWidget*> WindowSurface::accessibleControls() const
{
    QList<QWidget*> controls;
    for (const QPointer<QWidget>& control : accessibleControls_)
        if (control)
            controls << control;
    return controls;
}

void WindowSurface::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, tile_); }

} // namespace vantrel
