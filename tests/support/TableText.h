#pragma once

#include "ColourTable.h"
#include "EditorState.h"

#include <QString>
#include <QStringList>

namespace fixture {

// The table as the swatches show it (entries in order, each colour's
// pixels) and how many colours the picture has, as one line to compare.
inline QString tableOf(const vantrel::EditorState& s)
{
    QStringList parts;
    for (int i = 0; i < s.ColorCount; ++i) {
        const vantrel::ColourValue c = vantrel::entryColour(s, i);
        parts << QString("%1:%2").arg(c, 6, 16, QChar('0')).arg(s.Listed.pixels(c));
    }
    parts << QString("present %1").arg(s.Present.distinct());
    return parts.join(' ');
}

} // namespace fixture
