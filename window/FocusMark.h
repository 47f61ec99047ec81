#pragma once

#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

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

// Lifts a control above its siblings while it has the focus, so that no
// neighbour lying over its edge (the image buttons and the swatches
// overlap by a little) covers its mark; once the focus leaves, it goes
// back under the sibling it lay under.
class LiftedWhileFocused {
public:
    void lift(QWidget& control)
    {
        above_ = nullptr;
        const QObjectList& siblings = control.parentWidget()->children();
        for (qsizetype i = siblings.indexOf(&control) + 1; i < siblings.size() && !above_; ++i)
            if (auto* sibling = qobject_cast<QWidget*>(siblings[i]); sibling && !sibling->isWindow())
                above_ = sibling;
        control.raise();
    }
    void putBack(QWidget& control)
    {
        if (above_ && above_->parentWidget() == control.parentWidget())
            control.stackUnder(above_);
        above_ = nullptr;
    }

private:
    QPointer<QWidget> above_;
};

} // namespace vantrel
