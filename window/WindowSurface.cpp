/*
 * Paints one image, loaded once from the Qt resources, over the background Qt fills beforehand.
 */
#include "WindowSurface.h"

#include <QPainter>

namespace vantrel {

WindowSurface::WindowSurface(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    tile_.load(QStringLiteral(":/background.bmp"));
}

void WindowSurface::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, tile_); }

} // namespace vantrel
