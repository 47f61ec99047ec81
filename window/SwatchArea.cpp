#include "SwatchArea.h"

#include <QApplication>
#include "SwatchGrid.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kAnglePerNotch = 120;

} // namespace

SwatchArea::SwatchArea(QSize gridSize, QSize step, QWidget* parent)
    : QScrollArea(parent), gridSize_(gridSize), step_(step)
{
    setObjectName(QStringLiteral("swatchArea"));
    setFrameShape(QFrame::NoFrame);
    // The swatches take the focus, never the area around them.
    setFocusPolicy(Qt::NoFocus);
    // Drawn on the window's own surface, as the swatches were before
    // they had an area of their own.
    viewport()->setAutoFillBackground(false);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("swatchGrid"));
    grid->setFixedSize(gridSize);
    setWidget(grid);
    grid->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(step.width());
    verticalScrollBar()->setSingleStep(step.height());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SwatchArea::showPart(QSize size, bool across, bool down)
{
    part_ = size;
    across_ = across;
    down_ = down;
    setBars();
}

void SwatchArea::setRowsInUse(int rows)
{
    // One row at least, so that the area has something to align.
    const int height = gridSize_.height() - step_.height() * (kGridRows - std::max(rows, 1));
    if (height == grid()->height())
        return;
    grid()->setFixedHeight(height);
    setBars();
}

void SwatchArea::setBars()
{
    // The first row starts at the grid's right end: the part in view keeps
    // its right edge where it was as it grows or shrinks.
    const int fromRightEnd = horizontalScrollBar()->maximum() - horizontalScrollBar()->value();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool down = down_ && grid()->height() > part_.height() - (across_ ? bar : 0);
    setHorizontalScrollBarPolicy(across_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    resize(part_);
    // The bars' ranges follow the part in view at once, not after the
    // events waiting.
    const QSize seen = viewport()->size(), whole = grid()->size();
    horizontalScrollBar()->setRange(0, std::max(0, whole.width() - seen.width()));
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum() - fromRightEnd);
    horizontalScrollBar()->setPageStep(seen.width());
    verticalScrollBar()->setRange(0, std::max(0, whole.height() - seen.height()));
    verticalScrollBar()->setPageStep(seen.height());
}

void SwatchArea::reveal(QWidget* swatch) { ensureWidgetVisible(swatch, 0, 0); }

void SwatchArea::wheelEvent(QWheelEvent* event)
{
    event->accept();
    QPoint turn = event->angleDelta();
    // Shift turns the wheel sideways, and so does a grid with every row
    // in view.
    const bool rowsAllShown = verticalScrollBar()->maximum() == 0;
    if (turn.x() == 0 && ((event->modifiers() & Qt::ShiftModifier) || rowsAllShown))
        turn = QPoint(turn.y(), 0);
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setValue(across->value() - turn.x() * lines * across->singleStep() / kAnglePerNotch);
    down->setValue(down->value() - turn.y() * lines * down->singleStep() / kAnglePerNotch);
}

} // namespace vantrel
