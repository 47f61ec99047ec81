/*
 * Carries file names between the system's bytes and QStrings, and makes them absolute or
 * printable. Names that come from outside, from a URL or a file dialog, are put together as bytes
 * and become a QString last, through nameFromBytes(). Nothing is kept between calls, but
 * currentFolder() and nameBehindDecoded() ask the file system, so their answers hold only for the
 * moment of the call.
 */
#include "FileNames.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace vantrel {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80; // bytes below 0x80 are always valid

bool isEscape(char16_t c) { return c >= kFirstEscape && c <= kEscapeBase + 0xFF; }

// The length of the valid UTF-8 sequence at `at`, or 0 if the bytes there
// do not start one (overlong forms, surrogates and values past U+10FFFF
// included).
int validSequenceAt(const QByteArray& bytes, qsizetype at)
{
    // A place past the end reads as 0, which is no continuation byte, so a sequence cut off by the
    // end of the name fails without a check of its own.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? std::uint8_t(bytes[i]) : std::uint8_t(0); };
    const std::uint8_t lead = byte(at);
    const auto continues = [&](qsizetype i, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        const std::uint8_t b = byte(i);
        return b >= low && b <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte's range closes two gaps: after E0 it starts at A0, since E0 9F BF would
        // be an overlong U+07FF, and after ED it ends at 9F, since ED A0 80 would be the surrogate
        // U+D800.
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2) && continues(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QString nameFromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype valid = at;
        int length = 0;
        // Takes the longest valid run at once, then one bad byte, so each round moves on by at
        // least a byte. The bytes 61 FF 62 give "a", then U+DCFF, then "b".
        while (valid < bytes.size() && (length = validSequenceAt(bytes, valid)) > 0)
            valid += length;
        name += QString::fromUtf8(bytes.constData() + at, valid - at);
        if (valid < bytes.size()) {
            name += QChar(char16_t(kEscapeBase + std::uint8_t(bytes[valid])));
            ++valid;
        }
        at = valid;
    }
    return name;
}

QByteArray bytesOfName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype at = 0;
    while (at < name.size()) {
        qsizetype plain = at;
        while (plain < name.size() && !isEscape(name[plain].unicode()))
            ++plain;
        bytes += QStringView(name).mid(at, plain - at).toUtf8();
        if (plain < name.size()) {
            bytes += char(name[plain].unicode() - kEscapeBase);
            ++plain;
        }
        at = plain;
    }
    return bytes;
}

QString shownName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    const auto escaped = [&](unsigned byte) {
        // Only the digits are raised to capitals, not the prefix: byte 10 becomes \x0A.
        shown += QStringLiteral("\\x") + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    };
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (isEscape(u))
            escaped(u - kEscapeBase);
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            escaped(u); // a control character would break the line or steer a terminal
        else
            shown += c;
    }
    return shown;
}

QByteArray absoluteName(const QByteArray& name, const QByteArray& folder)
{
    // A relative name needs a folder that is not empty, or it would count from the root. From
    // /home, "a/./b//c/" becomes /home/a/b/c/.
    const QByteArray path = name.startsWith('/') ? name : folder + '/' + name;
    QByteArray tidy;
    tidy.reserve(path.size());
    for (const QByteArray& step : path.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        tidy += '/' + step;
    }
    if (name.endsWith('/'))
        tidy += '/';
    return tidy.isEmpty() ? QByteArray("/") : tidy;
}

QByteArray currentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    // A working folder's path can be longer than PATH_MAX, so ERANGE doubles the buffer and tries
    // again.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

std::optional<QString> nameBehindDecoded(const QString& decoded)
{
    constexpr QChar kReplacement(0xFFFD);
    if (!decoded.contains(kReplacement))
        return decoded;
    QByteArray path = decoded.startsWith(QLatin1Char('/')) ? QByteArray("/") : QByteArray();
    const QStringList steps = decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QByteArray step = bytesOfName(steps[i]);
        if (steps[i].contains(kReplacement)) {
            // The folder is opened by the bytes found for the earlier steps, so a later step is
            // looked up in the right place. A folder that cannot be opened gives no matches.
            DIR* folder = ::opendir(path.isEmpty() ? "." : path.constData());
            std::vector<QByteArray> matches;
            while (folder) {
                const dirent* entry = ::readdir(folder);
                if (!entry)
                    break;
                if (QFile::decodeName(entry->d_name) == steps[i])
                    matches.emplace_back(entry->d_name);
            }
            if (folder)
                ::closedir(folder);
            if (matches.size() > 1)
                return std::nullopt;
            if (matches.size() == 1)
                step = matches.front();
        }
        if (!path.isEmpty() && !path.endsWith('/'))
            path += '/';
        path += step;
    }
    return nameFromBytes(path);
}

QString localFileName(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and %FF comes out as the
    // single byte FF.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return {};
    if (path.startsWith('/'))
        return nameFromBytes(absoluteName(path, {}));
    const QByteArray folder = currentFolder();
    return folder.isEmpty() ? QString() : nameFromBytes(absoluteName(path, folder));
}

} // namespace vantrel
