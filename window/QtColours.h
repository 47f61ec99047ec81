#pragma once

#include "ColourValue.h"

#include <QColor>

namespace vantrel {

// The program's colour value (red in the low byte) and Qt's colour types.
inline QColor toQColor(ColourValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline ColourValue fromQColor(const QColor& c)
{
    return makeColour(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}
inline ColourValue fromQRgb(QRgb c) { return makeColour(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))); }

} // namespace vantrel
