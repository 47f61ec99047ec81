/*
 * Fills the caller's map from the text line by line and stops at the first bad or repeated mapping
 * with a UsageError; what earlier lines added stays in the map.
 */
#include "ColourMapFile.h"

#include "ColourSpelling.h"
#include "Messages.h"
#include "UsageError.h"

#include <QList>

namespace vantrel {

void addColourMapFile(ColourMap& map, const QByteArray& text, const QString& shownAs)
{
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype at = 0; at < lines.size(); ++at) {
        QString line = QString::fromUtf8(lines[at]);
        if (const qsizetype comment = line.indexOf(QLatin1String("//")); comment >= 0)
            line.truncate(comment);
        // Trimmed after the cut, so a line holding only a comment becomes empty, and the '\r' of a
        // CRLF ending goes too.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const int number = int(at + 1);
        const std::optional<ColourPair> pair = mappingFromText(line);
        if (!pair)
            throw UsageError(messages::batch::atLine(shownAs, number, messages::batch::badMapping(line)));
        if (!map.add(pair->from, pair->to))
            throw UsageError(messages::batch::atLine(shownAs, number, messages::batch::mappedTwice(pair->from.colour())));
    }
}

} // namespace vantrel
