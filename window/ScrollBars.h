#pragma once

#include <QSize>

#include <utility>

namespace vantrel {

// Whether `content` needs a scroll bar across, and one down, to be seen in
// `room`, the bars being `bar` thick: a bar takes room from the other
// side, which may then need one too.
inline std::pair<bool, bool> scrollBarsNeeded(QSize content, QSize room, int bar)
{
    bool across = content.width() > room.width(), down = content.height() > room.height();
    across = across || (down && content.width() > room.width() - bar);
    down = down || (across && content.height() > room.height() - bar);
    return {across, down};
}

} // namespace vantrel
