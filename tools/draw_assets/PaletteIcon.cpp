#include "PaletteIcon.h"

#include "VgaPalette.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace vantrel {

namespace {

// The grid the shapes are laid out on; the window icon is drawn at exactly
// this size.
constexpr int kGridSize = 32;

// Each shape is an ellipse inscribed in a rectangle of whole grid cells,
// outlined 1 cell wide.
const QRect kBoard(0, 3, 31, 26);
const QRect kThumbHole(18, 17, 7, 7);
constexpr int kDabSize = 6;

constexpr Vga kBoardColour = Vga::White;
constexpr Vga kBoardOutline = Vga::Gray;
constexpr Vga kDabOutline = Vga::Black;

struct Dab {
    QPoint at;
    Vga colour;
};
constexpr Dab kDabs[] = {
    {{4, 9}, Vga::Red},     {{11, 5}, Vga::Yellow}, {{19, 6}, Vga::Lime},
    {{24, 11}, Vga::Blue},  {{4, 17}, Vga::Fuchsia}, {{11, 20}, Vga::Aqua},
};

QRect dabRect(const Dab& dab) { return QRect(dab.at, QSize(kDabSize, kDabSize)); }

QColor colourOf(Vga colour) { return QColor(vga(colour)); }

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

} // namespace vantrel
