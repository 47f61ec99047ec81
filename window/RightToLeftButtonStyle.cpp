/*
 * Lays out and draws by hand the label of a right-to-left push button that has both icon and text,
 * and passes other elements on to QProxyStyle. The area is shifted for a pressed button first,
 * since the text and icon rectangles are both cut from it. Drawing then goes through proxy(), so a
 * style wrapped around this one still has its say.
 */
#include "RightToLeftButtonStyle.h"

#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

namespace vantrel {

namespace {

// Between a button's icon and its text, as the push button measures it.
constexpr int kIconSpacing = 4;

} // namespace

void RightToLeftButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButtonLabel || !button || button->direction != Qt::RightToLeft || button->icon.isNull()
        || button->text.isEmpty())
        return QProxyStyle::drawControl(element, option, painter, widget);

    QRect area = button->rect;
    if (button->state & (State_On | State_Sunken))
        area.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, option, widget),
                       proxy()->pixelMetric(PM_ButtonShiftVertical, option, widget));
    const bool enabled = button->state & State_Enabled;
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (button->state & State_HasFocus) ? QIcon::Active : QIcon::Normal;
    const QPixmap picture = button->icon.pixmap(button->iconSize, painter->device()->devicePixelRatio(), mode,
                                                (button->state & State_On) ? QIcon::On : QIcon::Off);
    // The text's ink, which a letter's marks may take beyond its advance.
    const int textWidth = button->fontMetrics.boundingRect(button->text).width();
    const int together = textWidth + kIconSpacing + button->iconSize.width();
    // In an area 100 wide from x 0, a text of 40 and an icon of 16 make 60 together, so left is
    // 20: the text takes 20 to 59 and the icon starts at 64. A label wider than the area starts at
    // its left edge and runs over on the right.
    const int left = area.x() + std::max(0, (area.width() - together) / 2);
    const QRect text(left, area.y(), textWidth, area.height());
    const QRect icon(text.right() + 1 + kIconSpacing, area.y(), button->iconSize.width(), area.height());
    proxy()->drawItemPixmap(painter, icon, Qt::AlignCenter, picture);
    proxy()->drawItemText(painter, text, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter | Qt::TextHideMnemonic,
                          button->palette, enabled, button->text, QPalette::ButtonText);
}

} // namespace vantrel
