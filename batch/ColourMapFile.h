#pragma once

#include "ColourMap.h"

#include <QByteArray>
#include <QString>

namespace vantrel {

// Adds the mappings of a colour map file to `map`. One mapping a line,
// written as -r takes it (FROM=TO); blanks around it are ignored, and so
// are empty lines and everything from "//" to the end of a line (a comment:
// no colour holds a '/'). The same rules as for -r: a FROM already mapped,
// by an earlier line or by an -r, is refused. Throws UsageError naming the
// file (`shownAs`) and the line.
void addColourMapFile(ColourMap& map, const QByteArray& text, const QString& shownAs);

} // namespace vantrel
