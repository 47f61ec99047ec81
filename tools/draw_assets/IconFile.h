#pragma once

#include "VgaPalette.h"

#include <QByteArray>
#include <QImage>

namespace vantrel {

// An icon file holding one 16-colour picture: `art` (square, 1 to 255
// pixels a side), each pixel either fully transparent or exactly one of
// the colours of `palette`. Throws std::invalid_argument naming the first
// pixel that is neither.
QByteArray encodeIcon(const QImage& art, const VgaPalette& palette);

} // namespace vantrel
