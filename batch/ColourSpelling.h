#pragma once

#include "Bgr.h"

#include <QString>

#include <optional>

namespace vantrel {

// A colour as people write it on a command line or in a map file:
// #RRGGBB or #RGB, the same without the '#', or one of the SVG colour
// names (red, steelblue), in any case. Nothing else: no alpha, no
// "transparent", no twelve-digit forms. nullopt for anything else.
std::optional<Bgr> colourFromText(const QString& text);

// FROM=TO, each a colour as above, the whole text and nothing more.
struct ColourPair {
    Bgr from, to;
};
std::optional<ColourPair> mappingFromText(const QString& text);

} // namespace vantrel
