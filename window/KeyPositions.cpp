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

// The digit row's keys from 1 on, by X keyboard code from 10.
constexpr quint32 kFirstDigitCode = 10;
constexpr std::array<Qt::Key, 12> kDigitRow{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6,
                                             Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0, Qt::Key_Minus, Qt::Key_Equal};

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

std::optional<Qt::Key> latinKeyByPosition(const QKeyEvent& event)
{
    const quint32 code = event.nativeScanCode();
    if (code < kFirstDigitCode || code >= kFirstDigitCode + kDigitRow.size())
        return std::nullopt;
    const Qt::Key key = kDigitRow[code - kFirstDigitCode];
    if (event.key() == key)
        return std::nullopt;
    return key;
}

} // namespace vantrel
