#pragma once

#include <QPainter>
#include <QRect>

namespace vantrel {

// The mark of the control that has the keyboard's focus: a ring of two
// pixels, black outside and white inside, so that it shows on every colour.
inline void drawFocusMark(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(area.adjusted(1, 1, -2, -2));
    painter.restore();
}

} // namespace vantrel
