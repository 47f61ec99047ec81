#include "KeyPositions.h"

#include <array>

namespace vantrel {

namespace {

// X keyboard codes of the letter keys (evdev codes + 8) on the three rows
// of a standard keyboard, with the letters a US layout puts there.
struct LetterRow {
    quint32 firstCode;
    const char* letters;
};
constexpr std::array<LetterRow, 3> kRows{{{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}}};

bool isLatinLetter(int key) { return key >= Qt::Key_A && key <= Qt::Key_Z; }

} // namespace

std::optional<Qt::Key> latinLetterByPosition(const QKeyEvent& event)
{
    if (isLatinLetter(event.key()))
        return std::nullopt;
    const quint32 code = event.nativeScanCode();
    for (const LetterRow& row : kRows) {
        const quint32 count = quint32(std::char_traits<char>::length(row.letters));
        if (code >= row.firstCode && code < row.firstCode + count)
            return Qt::Key(Qt::Key_A + (row.letters[code - row.firstCode] - 'A'));
    }
    return std::nullopt;
}

} // namespace vantrel
