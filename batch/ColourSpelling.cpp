#include "ColourSpelling.h"

#include <QColor>

namespace vantrel {

namespace {

// ASCII hex digits only: QChar::isDigit() takes every script's digits
// (Arabic-Indic, fullwidth), which QColor reads as no colour at all.
bool isHexDigits(const QString& text)
{
    for (const QChar c : text)
        if (!(c >= u'0' && c <= u'9') && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    return true;
}

Bgr bgrOf(const QColor& c) { return {std::uint8_t(c.blue()), std::uint8_t(c.green()), std::uint8_t(c.red())}; }

} // namespace

std::optional<Bgr> colourFromText(const QString& text)
{
    const QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if ((hex.size() == 3 || hex.size() == 6) && isHexDigits(hex)) {
        const QColor c = QColor::fromString(QLatin1Char('#') + hex);
        if (!c.isValid())
            return std::nullopt;
        return bgrOf(c);
    }
    // A name: letters only, so that Qt's other forms (#AARRGGBB and the
    // longer hex spellings) stay refused, and "transparent", the one name
    // that is no colour, too.
    if (text.isEmpty() || text.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    for (const QChar c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return std::nullopt;
    const QColor named = QColor::fromString(text.toLower());
    if (!named.isValid())
        return std::nullopt;
    return bgrOf(named);
}

std::optional<ColourPair> mappingFromText(const QString& text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    const std::optional<Bgr> from = colourFromText(text.left(equals));
    const std::optional<Bgr> to = colourFromText(text.mid(equals + 1));
    if (!from || !to)
        return std::nullopt;
    return ColourPair{*from, *to};
}

} // namespace vantrel
