#pragma once

#include <QPainter>
#include <QRect>
#include <QRegion>

namespace vantrel {

// The width of each of the focus mark's two rings, in pixels.
constexpr int kFocusRingWidth = 2;

// The mark of the control that has the keyboard's focus: a black ring
// outside a white one, each two pixels wide, so that two pixels of it show
// on every colour (the window's white, a button's art, any swatch).
inline void drawFocusMark(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRect inner = area.adjusted(kFocusRingWidth, kFocusRingWidth, -kFocusRingWidth, -kFocusRingWidth);
    const QRect core = inner.adjusted(kFocusRingWidth, kFocusRingWidth, -kFocusRingWidth, -kFocusRingWidth);
    QRegion black(area), white(inner);
    painter.setClipRegion(black.subtracted(white));
    painter.fillRect(area, Qt::black);
    painter.setClipRegion(white.subtracted(QRegion(core)));
    painter.fillRect(inner, Qt::white);
    painter.restore();
}

} // namespace vantrel
