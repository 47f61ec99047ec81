#include "StatusPart.h"

#include <QPainter>
#include <QStyle>

namespace vantrel {

StatusPart::StatusPart(GivesWay givesWay, QWidget* parent) : QLabel(parent), givesWay_(givesWay)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

int StatusPart::wholeWidth() const { return sizeHint().width(); }

// The text's own advance, the measure the painting goes by.
QSize StatusPart::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin(),
                 QLabel::sizeHint().height());
}

QSize StatusPart::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

QRect StatusPart::textRect() const
{
    const int m = margin();
    return contentsRect().marginsRemoved(QMargins(m, m, m, m));
}

QString StatusPart::shownText() const
{
    const int room = textRect().width();
    if (fontMetrics().horizontalAdvance(text()) <= room)
        return text();
    // The start and end in reading order: the start is the right end of
    // Arabic. A text that starts with a right-to-left mark keeps it, so
    // that what is left still reads right to left.
    const QString cut =
        fontMetrics().elidedText(text(), givesWay_ == GivesWay::Start ? Qt::ElideLeft : Qt::ElideRight, room);
    const QChar mark(0x200F);
    return text().startsWith(mark) && !cut.startsWith(mark) ? mark + cut : cut;
}

void StatusPart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace vantrel
