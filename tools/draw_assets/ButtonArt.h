#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace vantrel {

// The two colours of a button picture: the soft rim of the oval and the
// lettering.
struct ButtonColours {
    QColor rim;
    QColor lettering;
};

// Blue-green rim and blue lettering: a button that can be pressed.
extern const ButtonColours kEnabledButton;
// Both in light grey: a button with nothing to do for now.
extern const ButtonColours kDisabledButton;

// An oval on white whose rim fades towards the middle, with `text` centred
// in it, right to left, in the typeface `family`. `size` is in the
// program's pixels; the picture has `scale` device pixels for each of them
// and is drawn at that resolution, so a 2x picture has twice the detail of
// the 1x one and the same layout.
QImage drawButton(const QString& text, QSize size, int scale, const ButtonColours& colours,
                  const QString& family);

// The pressed look: the picture `normal` (drawn at `scale`) shrunk to
// `pressedSize` program pixels, so that the button seems pushed in.
QImage pressedCopy(const QImage& normal, QSize pressedSize, int scale);

} // namespace vantrel
