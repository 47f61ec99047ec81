#include "PaletteIcon.h"

#include "VgaPalette.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace vantrel {

namespace {

// The grid the shapes are laid out on; the window icon is drawn at exactly
// this size.
constexpr int kGridSize = 32;

// Each shape is an ellipse inscribed in a rectangle of whole grid cells,
// outlined 1 cell wide. Drawn without antialiasing, the outline of such a
// rectangle covers the cells from its left to its right edge inclusive; the
// smooth drawings move it half a cell right and down so that their outline,
// centred on the ellipse, covers the same cells.
const QRect kBoard(0, 3, 31, 26);
const QRect kThumbHole(18, 17, 7, 7);
constexpr int kDabSize = 6;

constexpr Vga kBoardColour = Vga::White;
constexpr Vga kBoardOutline = Vga::Gray;
constexpr Vga kDabOutline = Vga::Black;
constexpr double kOutlineWidth = 1;

struct Dab {
    QPoint at;
    Vga colour;
};
constexpr Dab kDabs[] = {
    {{4, 9}, Vga::Red},     {{11, 5}, Vga::Yellow}, {{19, 6}, Vga::Lime},
    {{24, 11}, Vga::Blue},  {{4, 17}, Vga::Fuchsia}, {{11, 20}, Vga::Aqua},
};

QRect dabRect(const Dab& dab) { return QRect(dab.at, QSize(kDabSize, kDabSize)); }

QRectF smooth(const QRect& cells) { return QRectF(cells).translated(0.5, 0.5); }

// The board with its hole: filled by the odd-even rule, so the hole stays
// empty; the outline runs round both.
QPainterPath smoothBoard()
{
    QPainterPath board;
    board.setFillRule(Qt::OddEvenFill);
    board.addEllipse(smooth(kBoard));
    board.addEllipse(smooth(kThumbHole));
    return board;
}

QColor colourOf(Vga colour) { return QColor(vga(colour)); }

QString svgColour(Vga colour) { return colourOf(colour).name(QColor::HexRgb); }

QString number(double value) { return QString::number(value, 'g', 6); }

// An SVG path ellipse: two half arcs from its left end round to it again.
QString svgEllipse(const QRectF& box)
{
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    return QStringLiteral("M%1,%2 a%3,%4 0 1,0 %5,0 a%3,%4 0 1,0 %6,0 Z")
        .arg(number(box.left()), number(box.center().y()), number(rx), number(ry), number(2 * rx),
             number(-2 * rx));
}

} // namespace

QImage drawPalettePixels()
{
    QImage art(kGridSize, kGridSize, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    QPainter painter(&art); // no antialiasing: each pixel must be an exact palette colour
    painter.setPen(colourOf(kBoardOutline));
    painter.setBrush(colourOf(kBoardColour));
    painter.drawEllipse(kBoard);
    // Punches the hole: the transparent brush replaces the board's pixels
    // instead of blending over them; the outline stays grey.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrush(Qt::transparent);
    painter.drawEllipse(kThumbHole);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(colourOf(kDabOutline));
    for (const Dab& dab : kDabs) {
        painter.setBrush(colourOf(dab.colour));
        painter.drawEllipse(dabRect(dab));
    }
    return art;
}

QImage drawPaletteIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(size) / kGridSize, double(size) / kGridSize);
    painter.setPen(QPen(colourOf(kBoardOutline), kOutlineWidth));
    painter.setBrush(colourOf(kBoardColour));
    painter.drawPath(smoothBoard());
    painter.setPen(QPen(colourOf(kDabOutline), kOutlineWidth));
    for (const Dab& dab : kDabs) {
        painter.setBrush(colourOf(dab.colour));
        painter.drawEllipse(smooth(dabRect(dab)));
    }
    return icon;
}

QByteArray paletteIconSvg()
{
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                 "viewBox=\"0 0 %1 %1\">\n")
                      .arg(kGridSize);
    svg += QStringLiteral("  <path fill=\"%1\" fill-rule=\"evenodd\" stroke=\"%2\" stroke-width=\"%3\" d=\"%4 %5\"/>\n")
               .arg(svgColour(kBoardColour), svgColour(kBoardOutline), number(kOutlineWidth),
                    svgEllipse(smooth(kBoard)), svgEllipse(smooth(kThumbHole)));
    for (const Dab& dab : kDabs) {
        const QRectF box = smooth(dabRect(dab));
        svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                   .arg(number(box.center().x()), number(box.center().y()), number(box.width() / 2),
                        svgColour(dab.colour), svgColour(kDabOutline), number(kOutlineWidth));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace vantrel
