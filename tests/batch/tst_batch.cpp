// vantrel-batch as its users run it: the real executable, with no display,
// on small bitmaps, its files and output checked against plain models.

#include "../support/AlphaBitmaps.h"
#include "../support/BitmapFixture.h"
#include "../support/HostileBitmaps.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using fixture::Bgr;

namespace {

// Bgr lists blue, green and red in that order, so {0, 0, 0xFF} is red. In inverted(), red and blue
// turn into each other, green stays green and kGrey, with its three equal channels, becomes 0xBF
// in each. A test that needs a visible change under -i must therefore not rest on green alone.
const Bgr kRed{0, 0, 0xFF}, kBlue{0xFF, 0, 0}, kGreen{0, 0xFF, 0}, kGrey{0x40, 0x40, 0x40};

// One finished run, as runOf() fills it. Text checks read `out` and `err`, which are decoded from
// UTF-8. A picture sent to standard output must be compared through `outBytes`, because decoding
// would replace byte sequences that are not UTF-8.
struct Run {
    // -1 marks a process ended by a signal. Exit codes run from 0 to 255, so a test that compares
    // `status` with an expected code also fails on a crash.
    int status = -1;
    QString out, err;
    QByteArray outBytes; // stdout as it came
};

// The environment of the tool: no display, the locale given (LANG, then
// LC_MESSAGES when `messages` is set), and when `base` is given its
// working folders made there.
QProcessEnvironment toolEnvironment(const QString& lang = QStringLiteral("C"), const QString& messages = QString(),
                                    const QString& base = QString())
{
    // The test's own environment is read at the moment of the call.
    // eachMessageNamesTheFileAndTheTrueReason relies on this: it changes XDG_RUNTIME_DIR and
    // TMPDIR with qputenv and the next run sees them, as long as `base` is empty.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and LANGUAGE can outrank them for message
    // catalogues. Any of them left over from the developer's session would override the locale a
    // test asks for, so they go before the wanted ones are put in.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    if (!messages.isEmpty())
        env.insert(QStringLiteral("LC_MESSAGES"), messages);
    // Both variables point at `base`, so the working folder is made there whether the runtime
    // folder or the temporary folder is chosen. Tests then look into `base` to see whether a
    // working folder exists or was left behind.
    if (!base.isEmpty()) {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base);
        env.insert(QStringLiteral("TMPDIR"), base);
    }
    return env;
}

// What a finished process gave: its exit status (-1 for a crash) and its
// output.
Run runOf(QProcess& process)
{
    Run run;
    // QProcess gives a meaningful exit code only after a normal exit, hence the check of
    // exitStatus() first.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Reading takes the bytes out of the process's buffer. They are kept first and `out` is
    // decoded from the kept copy, since a second read would find nothing.
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The tool with no display and the locale given (LANG, then LC_MESSAGES
// when `messages` is set).
Run runTool(const QStringList& arguments, const QString& workingFolder, const QString& lang = QStringLiteral("C"),
            const QString& messages = QString(), const QByteArray& input = QByteArray(),
            const std::function<void()>& inChild = {})
{
    // The common way to run the tool: environment, working folder, optional hook in the child,
    // start, input, wait, then runOf(). Relative file names in `arguments` are resolved against
    // `workingFolder`, so tests can name files as a user would.
    QProcess process;
    process.setProcessEnvironment(toolEnvironment(lang, messages));
    process.setWorkingDirectory(workingFolder);
    // The hook runs in the child after QProcess has set up its pipes and before the tool is
    // executed. It can thus put another descriptor over stdin or stdout, or set a limit, without
    // touching the test process.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(VANTREL_BATCH), arguments);
    process.write(input);
    // Closing the channel gives the tool an end of file. Without it a run that reads "-" would
    // wait for more input until the time limit; with empty `input` the tool finds standard input
    // at its end at once.
    process.closeWriteChannel();
    // qFatal ends the whole test program. QVERIFY cannot be used here, because on failure it
    // returns without a value and this function has to return a Run.
    if (!process.waitForFinished(60000))
        qFatal("vantrel-batch did not finish");
    return runOf(process);
}

// A bash command line run in `folder`, the tool as "$VANTREL", its working
// folders made in `base` ($XDG_RUNTIME_DIR): the exit status the shell
// sees, and stderr.
Run inShell(const QString& command, const QString& folder, const QString& base, const std::function<void()>& inChild = {})
{
    QProcessEnvironment env = toolEnvironment(QStringLiteral("C"), QString(), base);
    // The tool's path travels in a variable, so a command can write "$VANTREL" in quotes and a
    // blank in the build path does not split it.
    env.insert(QStringLiteral("VANTREL"), QStringLiteral(VANTREL_BATCH));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    // The hook runs before bash is executed, so what it sets up, such as the mount of
    // ownSmallDisk(), is inherited by each command in the line and not by the tool alone.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(60000))
        qFatal("bash did not finish");
    return runOf(process);
}

// Run in the child: a file system of `bytes` at `folder`, in a mount
// namespace of the child's own, so that nothing outside sees it; exits 97
// where that cannot be made.
std::function<void()> ownSmallDisk(const QString& folder, int bytes)
{
    // The strings are built in the parent and copied into the lambda. Between fork and exec the
    // child then makes system calls only, as allocating memory there could hang on a lock held by
    // another thread at the time of the fork.
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // The order matters. The new mount namespace comes first, then the whole tree is made private,
    // because a shared mount would pass the tmpfs back to the parent namespace, and only then is
    // the tmpfs mounted. Exit code 97 is what aSmallDiskDoesEveryFileThatFits looks for in order
    // to skip.
    return [where, options] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(97);
    };
}

// The signals sent to `pid` and not yet taken by it (its status's ShdPnd).
quint64 signalsPending(qint64 pid)
{
    // Signals sent with kill() to a whole process are listed under ShdPnd until one of its threads
    // takes them. The value is a hexadecimal mask in which signal n is bit n - 1: SIGTERM, 15,
    // shows as 0x4000.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that is already gone has no such file and counts as having nothing pending, so a
    // caller waiting for 0 does not wait for ever.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("ShdPnd:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

// The CRC of a PNG chunk (its type and data).
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    // CRC-32 as PNG prescribes it: it starts from all ones, takes the bits lowest first and is
    // complemented at the end. libpng compares the result with the one stored after each chunk.
    for (const char byte : bytes) {
        // The cast to quint8 is needed where char is signed: a byte of 0x80 or more would
        // otherwise be sign-extended and disturb the upper 24 bits.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is applied or left out without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A 2 x 1 black PNG whose colour profile chunk is too short: Qt reads it,
// with a warning of libpng's.
QByteArray pngWithShortProfile()
{
    // Builds one chunk: the length of the data alone, the type, the data, then the CRC over type
    // and data together. The length must not count the type or the CRC, or a reader would look for
    // the next chunk in the wrong place.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out;
        // PNG stores numbers with the highest byte first, so a length of 2 is written as 00 00 00
        // 02 whatever the byte order of the machine.
        const auto be32 = [&](quint32 v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char(v >> shift);
        };
        be32(quint32(data.size()));
        out += type + data;
        be32(pngCrc(type + data));
        return out;
    };
    // The length is given because the literal holds zero bytes; without it the array would end at
    // the first of them. The same holds for the two-byte profile data below.
    const QByteArray header("\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00", 13);
    // Seven bytes are the one row of this picture: a filter byte and two pixels of three bytes,
    // all zero for black.
    const QByteArray rows = qCompress(QByteArray(7, '\0')).mid(4); // the zlib stream after Qt's length
    // The profile chunk holds a name and its end mark but neither a compression method nor a
    // profile. It stands before the pixel data, where PNG wants it, and carries a right CRC, so
    // what the reader complains of is its content.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("iCCP", QByteArray("x\0", 2))
           + chunk("IDAT", rows) + chunk("IEND", QByteArray());
}

// A picture of `width` x `height` pixels each of a random colour.
QByteArray noise(int width, int height, quint32 seed)
{
    // The generator is seeded, so the same arguments give the same picture each time. Nearly each
    // pixel has a colour of its own, which makes a --list of it long and keeps a pipe full.
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels(std::size_t(width) * std::size_t(height));
    for (Bgr& p : pixels) {
        // One random number gives all three channels: its lowest byte is blue, the next green and
        // the third red. The top byte is not used.
        const quint32 v = random.generate();
        p = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)};
    }
    return fixture::bitmap24(width, height, pixels);
}

// Runs of colours of random length, crossing rows.
std::vector<Bgr> picture(int width, int height, const std::vector<Bgr>& palette, quint32 seed)
{
    // With the same size, palette and seed the result is the same, so a test can write the pixels
    // to a file and work out what is expected from its own copy. Palette entries are drawn at
    // random; a short picture need not hold all of them.
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    const std::size_t count = std::size_t(width * height);
    while (pixels.size() < count) {
        const Bgr c = palette[random.bounded(quint32(palette.size()))];
        // A run is 1 to 9 pixels long and is cut at the end of the picture, so the size is exactly
        // `count`. For 37 x 11 = 407 pixels with 405 in place, a run of 6 adds only 2.
        pixels.insert(pixels.end(), std::min<std::size_t>(1 + random.bounded(9u), count - pixels.size()), c);
    }
    return pixels;
}

// The tool with standard input from `input`, in the C locale.
Run runWithInput(const QStringList& arguments, const QString& workingFolder, const QByteArray& input)
{
    return runTool(arguments, workingFolder, QStringLiteral("C"), QString(), input);
}

// Files named by their bytes, which QFile would re-encode.
bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    // fopen takes the path as bytes, so a name with a stray 0xFF in it reaches the file system
    // unchanged.
    std::FILE* f = std::fopen(path.constData(), "wb");
    if (!f)
        return false;
    const bool whole = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f) == std::size_t(bytes.size());
    // fclose comes first in the expression so that the file is closed even when the write fell
    // short. Its result counts too, because buffered bytes may fail to reach the disk only at that
    // point.
    return std::fclose(f) == 0 && whole;
}

// The counterpart of writeRaw(). A file that cannot be opened gives no bytes, the same as an empty
// file, so a caller has to compare the content with something that is not empty.
QByteArray readRaw(const QByteArray& path)
{
    QByteArray bytes;
    std::FILE* f = std::fopen(path.constData(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    // fread gives 0 at the end of the file and on an error alike, and either ends the loop with
    // what was read so far.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, qsizetype(got));
    std::fclose(f);
    return bytes;
}

// A folder's entries as bytes, "." and ".." left out.
std::vector<QByteArray> entriesOf(const QByteArray& folder)
{
    // The names come in the order the system lists them, unsorted, and a folder that cannot be
    // opened gives an empty list. takesTheNamesOfAList uses only the number of entries.
    std::vector<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// What a terminal shows of a shell command run in `folder`, its stdout and
// stderr both on it (script gives the pseudo-terminal); null when script
// is missing.
QString onTerminal(const QString& command, const QString& folder)
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    // The null string lets callers tell a missing script program apart with isNull() and skip
    // their terminal checks.
    if (script.isEmpty())
        return QString();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    // -q keeps script's own messages off the output, -e passes on the command's exit status, and
    // -c gives the command. The recording goes to /dev/null, because what appears on the terminal
    // is also copied to script's standard output, which is read below. A line end arrives there as
    // CR LF.
    process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    if (!process.waitForFinished(120000))
        qFatal("script did not finish");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Blue is the lowest byte and red the highest, so the key reads as RRGGBB: kRed is 0xFF0000. Tests
// that turn a key back into a Bgr take its bytes in this same order.
std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

// The number is filled up to six digits, or blue would come out as #FF. Letters are made upper
// case because the listings are compared exactly: kBlue gives "#0000FF".
QString hexOf(Bgr c) { return QStringLiteral("#%1").arg(c.r << 16 | c.g << 8 | c.b, 6, 16, QLatin1Char('0')).toUpper(); }

// The window's Invert, one pixel at a time.
Bgr inverted(Bgr c)
{
    // A grey takes the complement of each channel, 0x40 becoming 0xBF. Any other colour keeps its
    // green and has red and blue exchanged, so #302010 becomes #102030. Applied twice, either rule
    // gives back the colour it began with.
    if (c.b == c.g && c.g == c.r)
        return {std::uint8_t(255 - c.b), std::uint8_t(255 - c.g), std::uint8_t(255 - c.r)};
    // The braces are filled in the order blue, green, red, so putting c.r first is the exchange
    // itself.
    return {c.r, c.g, c.b};
}

// #RRGGBB<TAB>count lines in first-met order, plain.
QString plainListing(const std::vector<Bgr>& pixels)
{
    // `order` remembers when each colour was first met, because the map is sorted by key and would
    // lose that. The pixels red, red, blue give "#FF0000\t2" and then "#0000FF\t1".
    std::vector<Bgr> order;
    std::map<std::uint32_t, std::int64_t> counts;
    // The first look-up of a colour creates its count at zero. The test on the value before the
    // increment is thus true once for each colour, and `order` has no duplicates.
    for (const Bgr& p : pixels)
        if (counts[keyOf(p)]++ == 0)
            order.push_back(p);
    QString text;
    for (const Bgr& c : order)
        text += QStringLiteral("%1\t%2\n").arg(hexOf(c)).arg(counts[keyOf(c)]);
    return text;
}

} // namespace

// Each slot writes bitmaps, runs the tool and compares the decoded result with an expectation
// worked out pixel by pixel. The slots share folder_, so files outlive the slot that made them:
// one that checks for absence or counts entries removes leftovers first or uses a fixture::Folder
// of its own. Slots run in the order they are declared, and a few depend on it.
class BatchTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    // Five different colours; the last is #302010, since Bgr starts with blue. takesAColourMapFile
    // names each of them in its chain of replacements, and others count on five lines in a
    // listing.
    const std::vector<Bgr> palette_{kRed, kBlue, kGreen, kGrey, {0x10, 0x20, 0x30}};
    // A row is 37 * 3 = 111 bytes, padded to 112, so a file written from these sizes is 54 + 112 *
    // 11 = 1286 bytes. The padding shows up a reader or writer that takes rows to be packed.
    const int width_ = 37, height_ = 11; // a row fill of 1 byte

    // The expected pixels go through the same bitmap encoding and decoding as the tool's output,
    // so the two images compared have the same format and differ only where the colours do.
    QImage pictureOf(const std::vector<Bgr>& pixels) const
    {
        return fixture::pictureOf(fixture::bitmap24(width_, height_, pixels));
    }
    static QImage pictureIn(const QString& path) { return fixture::pictureOf(fixture::readFile(path)); }

    QString dir() const { return folder_.path(QString()); }
    QString write(const QString& name, const std::vector<Bgr>& pixels) const
    {
        return folder_.write(name, fixture::bitmap24(width_, height_, pixels));
    }

private slots:
    // Each row gives the options for the tool and, apart from them, what the model has to do.
    // `pairs` alternates the colour replaced and its replacement as keyOf() numbers.
    void recoloursAsThePlainModelDoes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QVariantList>("pairs"); // from, to, from, to... as keys
        const auto pairs = [](std::initializer_list<Bgr> colours) {
            QVariantList list;
            for (const Bgr& c : colours)
                list << QVariant::fromValue(keyOf(c));
            return list;
        };
        // A swap shows whether each pixel is replaced once: with the replacements applied one
        // after the other, red would become blue and then red again. The row also mixes the short
        // and the long option and both cases of hex digits.
        QTest::newRow("swap") << QStringList{"-r", "#FF0000=#0000ff", "--replace=#0000FF=#ff0000"} << false
                              << pairs({kRed, kBlue, kBlue, kRed});
        QTest::newRow("cycle") << QStringList{"-r#ff0000=#0000ff", "-r", "#0000ff=#00ff00", "-r", "#00ff00=#ff0000"}
                               << false << pairs({kRed, kBlue, kBlue, kGreen, kGreen, kRed});
        // -ir is two flags in one, with the value of r in the next argument. Red goes to grey and
        // is then inverted to #BFBFBF, while grey goes to red and then to blue.
        QTest::newRow("swap, then invert") << QStringList{"-ir", "#ff0000=#404040", "-r", "#404040=#ff0000"} << true
                                           << pairs({kRed, kGrey, kGrey, kRed});
        QTest::newRow("invert alone") << QStringList{"--invert"} << true << QVariantList{};
    }
    void recoloursAsThePlainModelDoes()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, invert);
        QFETCH(QVariantList, pairs);
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 1);
        write(QStringLiteral("in.bmp"), pixels);
        // The rows share one output name, so the file of the row before is removed; otherwise a
        // run that wrote nothing could be judged by that one.
        QFile::remove(folder_.path(QStringLiteral("out.bmp")));

        std::map<std::uint32_t, Bgr> map;
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            const std::uint32_t to = pairs[i + 1].toUInt();
            map[pairs[i].toUInt()] = {std::uint8_t(to), std::uint8_t(to >> 8), std::uint8_t(to >> 16)};
        }
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected) {
            // The look-up uses the colour the pixel came with and happens once, so what a
            // replacement yields is not replaced again. Inversion follows it, the order the help
            // text states too.
            if (const auto found = map.find(keyOf(p)); found != map.end())
                p = found->second;
            if (invert)
                p = inverted(p);
        }

        const Run run = runTool(options + QStringList{"-o", "out.bmp", "in.bmp"}, dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("out.bmp"))), pictureOf(expected));
    }

    // Each row is a command line that must be refused before anything is done. Targets are named
    // x.bmp, out or made, which the test then finds absent or empty, so a new row should keep to
    // these names.
    void aUsageErrorDoesNothingAndExits2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no file") << QStringList{"-c"};
        QTest::newRow("nothing to do") << QStringList{"a.bmp"};
        QTest::newRow("unknown option") << QStringList{"-x", "a.bmp"};
        QTest::newRow("unknown long option") << QStringList{"--colour", "a.bmp"};
        QTest::newRow("value missing") << QStringList{"a.bmp", "-r"};
        QTest::newRow("not a replacement") << QStringList{"-r", "#ff0000", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("not a colour") << QStringList{"-r", "#ff00=#0000ff", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a colour replaced twice")
            << QStringList{"-r", "#ff0000=#0000ff", "-r", "#FF0000=#00ff00", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("no target") << QStringList{"-i", "a.bmp"};
        QTest::newRow("-o for many") << QStringList{"-i", "-o", "x.bmp", "a.bmp", "b.bmp"};
        QTest::newRow("-o and -d") << QStringList{"-i", "-o", "x.bmp", "-d", "out", "a.bmp"};
        QTest::newRow("--in-place and -o") << QStringList{"-i", "--in-place", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a target without an operation") << QStringList{"-l", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("-d not a folder") << QStringList{"-i", "-d", "a.bmp", "b.bmp"};
        // The two spellings name one file, so comparing the arguments as text would not find the
        // clash.
        QTest::newRow("output is an input") << QStringList{"-i", "-o", "./a.bmp", "a.bmp"};
        // With -d a file keeps its last name only, so both inputs would be written to out/a.bmp.
        QTest::newRow("two inputs, one target") << QStringList{"-i", "-d", "out", "a.bmp", "sub/a.bmp"};
        QTest::newRow("one file twice in place") << QStringList{"-i", "--in-place", "a.bmp", "./a.bmp"};
        QTest::newRow("jobs 0") << QStringList{"-j", "0", "-c", "a.bmp"};
        QTest::newRow("jobs not a number") << QStringList{"--jobs=many", "-c", "a.bmp"};
        QTest::newRow("a flag with a value") << QStringList{"--invert=yes", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("-0 without a list") << QStringList{"-0", "-c", "a.bmp"};
        // The map and the picture would both have to be read from the one standard input.
        QTest::newRow("standard input twice") << QStringList{"--map", "-", "-c", "-"};
        QTest::newRow("standard input into a folder") << QStringList{"-i", "-d", "out", "-"};
        QTest::newRow("standard input in place") << QStringList{"-i", "--in-place", "-"};
        QTest::newRow("-q and -v") << QStringList{"-q", "-v", "-c", "a.bmp"};
        QTest::newRow("a list that is not there") << QStringList{"--files-from", "no-list", "-c"};
        // Two things meet here: a folder that does not exist yet and two inputs with one target.
        // The refusal has to come before the folder is made, which the check on "made" shows.
        QTest::newRow("a folder to make, then a refusal")
            << QStringList{"-i", "-d", "made/later", "a.bmp", "sub/a.bmp"};
        QTest::newRow("a newline inside a replacement") << QStringList{"-r", "#ff0000\n=#000000", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a newline after a replacement") << QStringList{"-r", "#ff0000=#000000\n", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("-o a folder") << QStringList{"-i", "-o", "out", "a.bmp"};
        QTest::newRow("-o a link to a folder") << QStringList{"-i", "-o", "to-out", "a.bmp"};
        // The count and the picture would both go to standard output and could not be told apart.
        QTest::newRow("-o - with a listing") << QStringList{"-i", "-c", "-o", "-", "a.bmp"};
        QTest::newRow("a tolerance past 100") << QStringList{"--fuzz", "101", "-r", "#ff0000=#0000ff", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a tolerance below 0") << QStringList{"--fuzz=-1%", "-r", "#ff0000=#0000ff", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a tolerance not a number") << QStringList{"--fuzz", "ten", "-r", "#ff0000=#0000ff", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("a tolerance without -r") << QStringList{"--fuzz", "10", "-i", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("keeping shading without -r") << QStringList{"--keep-shading", "-c", "a.bmp"};
    }
    void aUsageErrorDoesNothingAndExits2()
    {
        QFETCH(QStringList, arguments);
        const QByteArray a = fixture::solid24(5, 3, kRed);
        folder_.write(QStringLiteral("a.bmp"), a);
        folder_.write(QStringLiteral("b.bmp"), a);
        QDir(dir()).mkpath(QStringLiteral("out"));
        QDir(dir()).mkpath(QStringLiteral("sub"));
        folder_.write(QStringLiteral("sub/a.bmp"), a);
        // The link's target is relative to the folder the link lies in. From the second row on the
        // link is already there and the call fails, so its result is not looked at.
        QFile::link(QStringLiteral("out"), folder_.path(QStringLiteral("to-out")));
        const Run run = runTool(arguments, dir());
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("Usage: vantrel-batch")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("x.bmp"))));
        // The shared out folder has to be empty here. Slots that write into it, such as
        // outputsKeepTheResolutionAndTheTransparency, must stay declared after this one.
        QVERIFY(QDir(folder_.path(QStringLiteral("out"))).isEmpty());
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("made"))));
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("a.bmp"))), a);
    }

    // ImageMagick 6 replaced these pixels with -fuzz 10% (see
    // fixtures/similar/make.sh).
    void aToleranceReplacesThePixelsImageMagickReplaces()
    {
        const QString fixtures = QStringLiteral(VANTREL_FIXTURES "/similar/");
        QFile::remove(folder_.path(QStringLiteral("fuzz.bmp")));
        // The tolerance is given with a percent sign here and as a bare number in the next test,
        // so both forms are covered.
        const Run run = runTool({"--fuzz", "10%", "-r", "#639DBF=#FF00FF", "-o", folder_.path(QStringLiteral("fuzz.bmp")),
                                 fixtures + QStringLiteral("source.bmp")},
                                dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("fuzz.bmp"))),
                 pictureIn(fixtures + QStringLiteral("fuzz10-FF00FF.bmp")));
    }

    // Each pixel goes with the nearest FROM within reach (the first given
    // on a tie), all in one pass: flat, keeping the shading (clamped), a
    // swap of two near colours; -n and --count tell what it would do.
    void aToleranceTakesEachPixelToItsNearestColour_data()
    {
        QTest::addColumn<bool>("keepShading");
        QTest::addColumn<bool>("swap");
        QTest::newRow("flat") << false << false;
        QTest::newRow("keeping shading") << true << false;
        QTest::newRow("a swap, keeping shading") << true << true;
    }
    void aToleranceTakesEachPixelToItsNearestColour()
    {
        QFETCH(bool, keepShading);
        QFETCH(bool, swap);
        // 10 % reaches 44.17; a and b lie 40 apart, so 20 from each is a tie.
        const Bgr a{100, 100, 100}, b{140, 100, 100}, toA = swap ? b : Bgr{250, 250, 250}, toB = swap ? a : Bgr{0, 0, 10};
        // Colours on both sides of each limit, blue first. {120, 100, 100} is the tie and goes to
        // a; 119 goes to a and 121 to b. {100, 144, 100} is 44 from a and within reach, {100, 145,
        // 100} is 45 away and stays. {60, 120, 90} is about 45.8 from a and stays too, while {160,
        // 80, 110} is 30 from b.
        const std::vector<Bgr> colours{a, b, {120, 100, 100}, {119, 100, 100}, {121, 100, 100}, {100, 144, 100},
                                       {100, 145, 100}, {200, 200, 200}, {60, 120, 90}, {160, 80, 110}};
        const std::vector<Bgr> pixels = picture(width_, height_, colours, 5);
        write(QStringLiteral("near.bmp"), pixels);
        const std::pair<Bgr, Bgr> pairs[] = {{a, toA}, {b, toB}};
        // The tolerance is a share of the greatest distance two colours can have, black to white:
        // sqrt(3) * 255 is about 441.67, and a tenth of it 44.17.
        const double reach = 0.1 * std::sqrt(3.0) * 255;
        std::vector<Bgr> expected = pixels;
        std::int64_t rewritten = 0;
        std::set<std::uint32_t> rewrittenColours;
        for (Bgr& p : expected) {
            const Bgr* best = nullptr;
            const Bgr* bestTo = nullptr;
            double bestDistance = reach;
            for (const auto& [from, to] : pairs) {
                const double d = std::hypot(double(p.r - from.r), double(p.g - from.g), double(p.b - from.b));
                // The first half lets in a colour exactly at the limit. The second half asks for a
                // real improvement once something is found, so that on a tie the replacement given
                // first stays: at 120 both are 20 away and a wins.
                if (d <= bestDistance && (!best || d < bestDistance)) {
                    best = &from;
                    bestTo = &to;
                    bestDistance = d;
                }
            }
            if (!best)
                continue;
            // With the shading kept, a pixel moves by the difference between the new and the old
            // colour, held within 0 to 255. In the flat palette {100, 144, 100} moves by 150 in
            // each channel to {250, 255, 250}, and {121, 100, 100} goes with b to {0, 0, 10}.
            const auto moved = [](int v, int by) { return std::uint8_t(std::clamp(v + by, 0, 255)); };
            const Bgr result = keepShading ? Bgr{moved(p.b, bestTo->b - best->b), moved(p.g, bestTo->g - best->g),
                                                 moved(p.r, bestTo->r - best->r)}
                                           : *bestTo;
            // A pixel that ends up as it was is not counted, because the message checked below
            // tells of pixels replaced.
            if (result == p)
                continue;
            ++rewritten;
            rewrittenColours.insert(keyOf(p));
            p = result;
        }
        // Guards the test itself: if no pixel were within reach, the comparisons below would hold
        // for a tool that does nothing.
        QVERIFY(rewritten > 0);
        // The order of the two replacements is the order of `pairs` in the model, and ties depend
        // on it.
        QStringList options{"--fuzz", "10", "-r", hexOf(a) + "=" + hexOf(toA), "-r", hexOf(b) + "=" + hexOf(toB)};
        if (keepShading)
            options << "--keep-shading";
        QFile::remove(folder_.path(QStringLiteral("near-out.bmp")));
        const Run run = runTool(options + QStringList{"-o", "near-out.bmp", "near.bmp"}, dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("near-out.bmp"))), pictureOf(expected));

        // Standard output belongs to the count here, so the line on what would be written is
        // looked for on stderr. Without a listing, as in aDryRunWritesNothing, that line is on
        // standard output.
        const Run dry = runTool(options + QStringList{"-n", "--count", "-o", "near-dry.bmp", "near.bmp"}, dir());
        QCOMPARE(dry.status, 0);
        std::set<std::uint32_t> coloursAfter;
        for (const Bgr& p : expected)
            coloursAfter.insert(keyOf(p));
        QCOMPARE(dry.out, QString::number(coloursAfter.size()) + "\n");
        QVERIFY2(dry.err.contains(QStringLiteral("(%1 pixels in %2 colours replaced)").arg(rewritten).arg(rewrittenColours.size())),
                 qPrintable(dry.err));
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("near-dry.bmp"))));
    }

    void aFailingFileLeavesItsTargetAndTheOthersAreDone()
    {
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 2);
        write(QStringLiteral("one.bmp"), pixels);
        write(QStringLiteral("three.bmp"), pixels);
        QByteArray cut = fixture::bitmap24(width_, height_, pixels);
        // Forty bytes are less than one padded row of 112, so the header still declares the full
        // picture while the last row lacks its end.
        cut.chop(40);
        folder_.write(QStringLiteral("two.bmp"), cut);
        QDir(dir()).mkpath(QStringLiteral("done"));
        folder_.write(QStringLiteral("done/two.bmp"), "keep me");

        const Run run = runTool({"-j", "2", "-r", "#ff0000=#00ff00", "-d", "done", "one.bmp", "two.bmp", "missing.bmp",
                                 "three.bmp"},
                                dir());
        // The exit status is 1 although two of the four files succeeded: a single failure decides
        // it. Status 2 is for command lines that are refused as a whole.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("two.bmp")) && run.err.contains(QStringLiteral("cut short")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("missing.bmp")), qPrintable(run.err));
        // One line for the cut file and one for the missing one; the files that went well add
        // nothing.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 2);
        std::vector<Bgr> expected = pixels;
        std::replace(expected.begin(), expected.end(), kRed, kGreen);
        for (const char* name : {"done/one.bmp", "done/three.bmp"})
            QCOMPARE(pictureIn(folder_.path(QString::fromLatin1(name))), pictureOf(expected));
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("done/two.bmp"))), QByteArray("keep me"));
        QCOMPARE(QDir(folder_.path(QStringLiteral("done"))).entryList(QDir::Files).size(), 3); // no temporary left
    }

    // The outputs keep the inputs' resolution, and a picture's
    // transparency as a 32-bit bitmap with an alpha mask.
    void outputsKeepTheResolutionAndTheTransparency()
    {
        const std::vector<Bgr> colours{kRed, kGrey, kBlue, kGreen};
        const std::vector<fixture::Bgra> withAlpha{{0, 0, 0xFF, 0}, {0x40, 0x40, 0x40, 0x80}, {0xFF, 0, 0, 0xFF},
                                                   {0, 0xFF, 0, 0x01}};
        // The first pixel is fully transparent but still has a colour. The model inverts that too,
        // so a tool that blanked invisible pixels would fail.
        folder_.write(QStringLiteral("sprite.bmp"), fixture::bitFieldBitmap(2, 2, 32, fixture::kArgb32,
                                                                           fixture::bgraRows(withAlpha), 124, 11811,
                                                                           11811));
        QByteArray scan = fixture::bitmap24(2, 2, colours);
        // Offsets 38 and 42 of a bitmap hold the horizontal and the vertical resolution. The two
        // values differ, so exchanging them or using one for both would be found.
        fixture::putInt32(scan, 38, 11811);
        fixture::putInt32(scan, 42, 5906);
        folder_.write(QStringLiteral("scan.bmp"), scan);

        const Run run = runTool({"-i", "-d", "out", "sprite.bmp", "scan.bmp"}, dir());
        QCOMPARE(run.status, 0);
        std::vector<fixture::Bgra> expected = withAlpha;
        // The inversion concerns the colour channels only; each pixel's alpha is carried over as
        // it was.
        for (fixture::Bgra& p : expected) {
            const Bgr c = inverted({p.b, p.g, p.r});
            p = {c.b, c.g, c.r, p.a};
        }
        const QByteArray sprite = fixture::readFile(folder_.path(QStringLiteral("out/sprite.bmp")));
        // Offset 14 holds the size of the header, 124 bytes here, and offset 66 the mask of the
        // alpha channel. The pixels start behind the 14 bytes of the file header, at 14 + 124 =
        // 138.
        QCOMPARE(fixture::field32(sprite, 14), 124u);
        QCOMPARE(fixture::field32(sprite, 38), 11811u);
        QCOMPARE(fixture::field32(sprite, 66), 0xff000000u);
        QCOMPARE(sprite.mid(138), fixture::bgraRows(expected));
        const QByteArray scanned = fixture::readFile(folder_.path(QStringLiteral("out/scan.bmp")));
        QCOMPARE(fixture::field32(scanned, 38), 11811u);
        QCOMPARE(fixture::field32(scanned, 42), 5906u);
        std::vector<Bgr> invertedColours;
        for (const Bgr& c : colours)
            invertedColours.push_back(inverted(c));
        QCOMPARE(fixture::pictureOf(scanned), fixture::pictureOf(fixture::bitmap24(2, 2, invertedColours)));
    }

    void writesOverItsInputOnlyWhenToldTo()
    {
        const QByteArray before = fixture::solid24(6, 2, kRed);
        const QString path = folder_.write(QStringLiteral("same.bmp"), before);
        QCOMPARE(runTool({"-r", "#ff0000=#0000ff", "-o", "same.bmp", "same.bmp"}, dir()).status, 2);
        QCOMPARE(fixture::readFile(path), before);
        // Through a link too.
        QFile::remove(folder_.path(QStringLiteral("link.bmp")));
        QVERIFY(QFile::link(path, folder_.path(QStringLiteral("link.bmp"))));
        // The output name differs from the input's but leads to the same file. Refusing it takes a
        // comparison of the files themselves and not of their names.
        QCOMPARE(runTool({"-r", "#ff0000=#0000ff", "-o", "link.bmp", "same.bmp"}, dir()).status, 2);
        QCOMPARE(fixture::readFile(path), before);

        const Run run = runTool({"-r", "#ff0000=#0000ff", "--in-place", "same.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(path), fixture::pictureOf(fixture::solid24(6, 2, kBlue)));
    }

    // A name whose bytes are not UTF-8 is recoloured itself, never the twin
    // that its U+FFFD spelling names, and the shell passes the bytes as they
    // are (QProcess would re-encode them).
    void aNameThatIsNotUtf8IsItsOwnFile()
    {
        const QByteArray folderBytes = QFile::encodeName(dir());
        const QByteArray badPath = folderBytes + "/bad\xff.bmp";
        const QByteArray red = fixture::solid24(3, 2, kRed), green = fixture::solid24(3, 2, kGreen);
        std::FILE* f = std::fopen(badPath.constData(), "wb");
        QVERIFY(f);
        std::fwrite(red.constData(), 1, std::size_t(red.size()), f);
        std::fclose(f);
        const QString twin = folder_.write(QString::fromUtf8("bad\xef\xbf\xbd.bmp"), green);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir());
        process.setProgram(QStringLiteral("/bin/sh"));
        // Under sh -c the argument after the script becomes $0, which carries the tool's path
        // without further quoting. printf makes the byte 0xFF from its octal form, and exec
        // replaces the shell, so that the exit code read below is the tool's own.
        process.setArguments({"-c", QStringLiteral("exec \"$0\" -r '#ff0000=#0000ff' -o out.bmp \"$(printf 'bad\\377.bmp')\""),
                              QStringLiteral(VANTREL_BATCH)});
        process.start();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("out.bmp"))), fixture::pictureOf(fixture::solid24(3, 2, kBlue)));
        // The twin is green and the named file red. Had the tool opened the twin by mistake, the
        // output would be green, as red=blue changes nothing in it; this check shows in addition
        // that it was not written to.
        QCOMPARE(fixture::readFile(twin), green);

        // A failure names the file once, in either language, with its byte
        // escaped, not as U+FFFD or "?".
        std::remove(badPath.constData());
        for (const char* locale : {"C.UTF-8", "ar_EG.UTF-8"}) {
            // LC_ALL outranks the other locale variables, so it decides the language whatever the
            // session has set. The same QProcess is started again with its program and arguments
            // kept.
            env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
            process.setProcessEnvironment(env);
            process.start();
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 1);
            const QString told = QString::fromUtf8(process.readAllStandardError());
            QVERIFY2(told.count(QStringLiteral("bad\\xFF.bmp"), Qt::CaseInsensitive) == 1
                         && !told.contains(QStringLiteral("bad?.bmp")) && !told.contains(QChar::ReplacementCharacter),
                     qPrintable(told));
        }
    }

    // Every output is the file a save makes there, however it is made: the
    // picture's bytes, the permission bits of a new file or those of the
    // file it replaces (never more than a new file gets), a setgid
    // folder's group, and no part left, a stale one swept.
    void anOutputIsTheFileASaveMakes_data()
    {
        // The expected permission bits follow from modeBefore. With a umask of 022 a new file gets
        // 0644, one that replaces a 0640 file stays 0640, and one that replaces a 0775 file gets
        // 0775 & 0644 = 0644.
        QTest::addColumn<QString>("arguments"); // the file is in.bmp, the folder out/
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("modeBefore"); // of a file there already; 0 for none
        QTest::addColumn<bool>("setgidFolder");
        QTest::newRow("a new name") << "-i -o out/new.bmp in.bmp" << "out/new.bmp" << 0 << false;
        QTest::newRow("a new name in a folder of several") << "-i -d out in.bmp in2.bmp" << "out/in.bmp" << 0 << false;
        QTest::newRow("over a file of 0640") << "-i -o out/old.bmp in.bmp" << "out/old.bmp" << 0640 << false;
        QTest::newRow("over an executable file") << "-i -o out/old.bmp in.bmp" << "out/old.bmp" << 0775 << false;
        QTest::newRow("in place, 0604") << "-i --in-place out/old.bmp" << "out/old.bmp" << 0604 << false;
        QTest::newRow("into a setgid folder") << "-i -o out/new.bmp in.bmp" << "out/new.bmp" << 0 << true;
    }
    void anOutputIsTheFileASaveMakes()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, output);
        QFETCH(int, modeBefore);
        QFETCH(bool, setgidFolder);
        const fixture::Folder folder;
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 31);
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected)
            p = inverted(p);
        folder.write(QStringLiteral("in.bmp"), fixture::bitmap24(width_, height_, pixels));
        folder.write(QStringLiteral("in2.bmp"), fixture::bitmap24(width_, height_, pixels));
        QVERIFY(QDir(folder.path(QString())).mkdir(QStringLiteral("out")));
        const QByteArray out = QFile::encodeName(folder.path(QStringLiteral("out")));
        const QByteArray target = QFile::encodeName(folder.path(output));
        if (modeBefore != 0) {
            folder.write(output, fixture::bitmap24(width_, height_, pixels));
            // The mode is set explicitly after writing, because the mode a file is created with
            // depends on the umask.
            QCOMPARE(::chmod(target.constData(), mode_t(modeBefore)), 0);
        }
        // The group the output is expected to have. It is this process's own unless the folder is
        // setgid, in which case files made in the folder take the folder's group.
        gid_t group = ::getegid();
        if (setgidFolder) {
            // A group of the folder's own, other than the one a file gets.
            gid_t groups[64];
            const int count = ::getgroups(64, groups);
            // An ordinary user may give a folder only to a group they belong to, so one of those
            // is looked for first. Root may use any group number and takes 1 or 2, whichever is
            // not its own.
            for (int i = 0; i < count; ++i)
                if (groups[i] != group) {
                    group = groups[i];
                    break;
                }
            if (group == ::getegid() && ::geteuid() == 0)
                group = group == 1 ? 2 : 1;
            if (group == ::getegid() || ::chown(out.constData(), uid_t(-1), group) != 0)
                QSKIP("no other group to give the folder");
            QCOMPARE(::chmod(out.constData(), 02775), 0);
        }
        // A leftover named like the part file of a save to new.bmp. It has to be gone after each
        // row, also those whose target is another file in the folder.
        const QString stale = QStringLiteral("out/.new.bmp.vantrel-0123456789abcdef.part");
        folder.write(stale, "left by a killed save");

        const Run run = runTool(arguments.split(QLatin1Char(' ')), folder.path(QString()));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder.path(output)), pictureOf(expected));
        // The umask can only be read by setting it, so it is set to 0 and put back at once. Files
        // the test made in between would get wider permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const mode_t newFile = 0666 & ~mask;
        struct stat st {};
        QCOMPARE(::stat(target.constData(), &st), 0);
        // A file that was replaced lends its permission bits, limited to what a new file gets;
        // where there was none, the new-file bits apply in full.
        QCOMPARE(int(st.st_mode & 07777), int(modeBefore != 0 ? mode_t(modeBefore) & newFile : newFile));
        QCOMPARE(st.st_gid, group);
        QVERIFY(!QFileInfo::exists(folder.path(stale)));
        for (const QString& name : QDir(folder.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    }

    // Replacements wait for their syncs in groups, each job's last ones
    // until it is done: every file is replaced all the same, each whole.
    void replacesEveryFileOfALongRunInPlace()
    {
        const fixture::Folder folder;
        QStringList arguments{"-i", "-j", "3", "--in-place"};
        std::vector<QImage> expected;
        for (int i = 0; i < 40; ++i) {
            std::vector<Bgr> pixels = picture(width_, height_, palette_, 100 + i);
            // The pixels are written before the loop below inverts the same vector, which then
            // serves as the expectation. Moving the write after it would invert twice.
            arguments << folder.write(QStringLiteral("%1.bmp").arg(i), fixture::bitmap24(width_, height_, pixels));
            for (Bgr& p : pixels)
                p = inverted(p);
            expected.push_back(pictureOf(pixels));
        }
        const Run run = runTool(arguments, folder.path(QString()));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        for (int i = 0; i < 40; ++i)
            QVERIFY2(pictureIn(folder.path(QStringLiteral("%1.bmp").arg(i))) == expected[std::size_t(i)], qPrintable(QString::number(i)));
        // Hidden files are counted too, so a part file left beside the pictures would raise the
        // number above 40.
        QCOMPARE(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 40);
    }

    void makesTheOutputFolderWithItsParents()
    {
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 5);
        write(QStringLiteral("tree.bmp"), pixels);
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected)
            p = inverted(p);

        // A dry run makes nothing.
        Run run = runTool({"-n", "-i", "-d", "made/deeper/still/", "tree.bmp"}, dir());
        // The folder "made" must still be absent, so the run that follows has to make all three
        // levels itself.
        QCOMPARE(run.status, 0);
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("made"))));

        run = runTool({"-i", "-d", "made/deeper/still/", "tree.bmp"}, dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("made/deeper/still/tree.bmp"))), pictureOf(expected));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // Each level made on the way gets the ordinary mode of a new folder, not just the last
        // one: 0755 with a umask of 022.
        for (const char* step : {"made", "made/deeper", "made/deeper/still"}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(folder_.path(QString::fromLatin1(step))).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, 0777 & ~mask);
        }

        // A file in the way: told, and nothing done.
        folder_.write(QStringLiteral("blocker"), "not a folder");
        run = runTool({"-i", "-d", "blocker/sub", "tree.bmp"}, dir());
        // The command line is well formed and the failure comes from the file system, so the
        // status is 1 and not 2.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("blocker/sub")), qPrintable(run.err));
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("blocker"))), QByteArray("not a folder"));
    }

    void takesTheNamesOfAList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<bool>("onStandardInput");
        // The list ends in an empty line, which must not be taken for a file with an empty name.
        // The second name holds a byte that is not UTF-8.
        QTest::newRow("one a line, from a file") << QByteArray("with space.bmp\nstray\xff.bmp\n\n") << false << false;
        // As `find -print0` writes it: every name ends with a NUL, the last
        // one too (the literal's own terminator).
        static constexpr char nulSeparated[] = "new\nline.bmp\0with space.bmp\0stray\xff.bmp";
        QTest::newRow("NUL-separated, on standard input")
            << QByteArray(nulSeparated, sizeof nulSeparated) << true << true;
    }
    void takesTheNamesOfAList()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, nul);
        QFETCH(bool, onStandardInput);
        const QByteArray folder = QFile::encodeName(dir()) + '/';
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 6);
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected)
            p = inverted(p);
        // The test splits the list by the same separator as the tool. Empty pieces from the last
        // separator or a blank line are skipped in each loop below.
        const QList<QByteArray> names = list.split(nul ? '\0' : '\n');
        // The output of the row before would otherwise count as this row's: the number of entries
        // is compared further down.
        QDir(folder_.path(QStringLiteral("listed"))).removeRecursively();
        for (const QByteArray& name : names)
            if (!name.isEmpty())
                QVERIFY(writeRaw(folder + name, fixture::bitmap24(width_, height_, pixels)));
        folder_.write(QStringLiteral("names"), list);

        QStringList arguments{"-i", "-d", "listed", "--files-from", onStandardInput ? "-" : "names"};
        if (nul)
            arguments << QStringLiteral("--null");
        const Run run = runWithInput(arguments, dir(), onStandardInput ? list : QByteArray());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        std::size_t written = 0;
        for (const QByteArray& name : names) {
            if (name.isEmpty())
                continue;
            // The files are read by their bytes, because a path that goes through QString would
            // change the stray 0xFF.
            QCOMPARE(fixture::pictureOf(readRaw(folder + "listed/" + name)), pictureOf(expected));
            ++written;
        }
        // Together with the loop above this shows that each listed name has its output and that
        // there is nothing besides.
        QCOMPARE(entriesOf(folder + "listed").size(), written);
        // Names that are not UTF-8 are gone before the folder is (Qt
        // would not find them).
        for (const QByteArray& name : names)
            if (!name.isEmpty()) {
                std::remove((folder + name).constData());
                std::remove((folder + "listed/" + name).constData());
            }
    }

    // A list that names nothing (a find that matched no file) is no work:
    // nothing written, no folder made, nothing said, exit 0.
    void anEmptyListDoesNothing_data()
    {
        // The rows cover each kind of target and a listing. Without --files-from a command with no
        // file is a usage error with status 2; a list that turns out empty has to end with 0.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-o") << QStringList{"--files-from", "-", "-o", "x.bmp"};
        QTest::newRow("-o -") << QStringList{"--files-from", "-", "-i", "-o", "-"};
        QTest::newRow("in place") << QStringList{"--files-from", "-", "--in-place", "-i"};
        QTest::newRow("a dry run into a folder") << QStringList{"--files-from", "-", "-n", "-i", "-d", "made"};
        QTest::newRow("NUL-ended, into a folder") << QStringList{"-0", "--files-from", "-", "-i", "-d", "made"};
        QTest::newRow("a count") << QStringList{"--files-from", "-", "-c"};
    }
    void anEmptyListDoesNothing()
    {
        QFETCH(QStringList, arguments);
        // makesTheOutputFolderWithItsParents leaves a "made" folder in the shared folder, so it
        // has to go before its absence can mean anything.
        QDir(folder_.path(QStringLiteral("made"))).removeRecursively();
        QFile::remove(folder_.path(QStringLiteral("x.bmp")));
        const Run run = runWithInput(arguments, dir(), QByteArray());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.outBytes, QByteArray());
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("x.bmp"))));
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("made"))));
    }

    void readsAPictureFromStandardInput()
    {
        const QByteArray bytes = fixture::bitmap24(width_, height_, picture(width_, height_, palette_, 7));
        folder_.write(QStringLiteral("piped.bmp"), bytes);
        // This run by file name gives the reference. The outputs made from standard input are then
        // compared with it byte for byte, headers included.
        QCOMPARE(runTool({"-r", "red=blue", "-o", "by-name.bmp", "piped.bmp"}, dir()).status, 0);
        Run run = runWithInput({"-r", "red=blue", "-o", "by-pipe.bmp", "-"}, dir(), bytes);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("by-pipe.bmp"))),
                 fixture::readFile(folder_.path(QStringLiteral("by-name.bmp"))));
        // From a pipe to a pipe.
        run = runWithInput({"-r", "red=blue", "-o", "-", "-"}, dir(), bytes);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.outBytes, fixture::readFile(folder_.path(QStringLiteral("by-name.bmp"))));
        // Any format the tool opens: a PNG.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(pictureOf(std::vector<Bgr>(std::size_t(width_ * height_), kGreen)).save(&buffer, "PNG"));
        run = runWithInput({"-l", "-"}, dir(), png);
        QCOMPARE(run.status, 0);
        // A single colour gives one line with the number of pixels, 37 * 11 = 407.
        QCOMPARE(run.out, QStringLiteral("#00FF00\t%1\n").arg(width_ * height_));
        // What is not a picture is told of as standard input.
        run = runWithInput({"-c", "-"}, dir(), "not a picture at all");
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("standard input")), qPrintable(run.err));
    }

    void writesAPictureAsReadWithNoOperation_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QImage>("expected");
        const QString writers = QStringLiteral(VANTREL_FIXTURES "/writers/");
        // The expected image comes from a PPM of the same picture that Qt decodes by itself, so
        // the tool's reading of run-length codes is not checked against itself.
        QTest::newRow("RLE8 written by ImageMagick")
            << fixture::readFile(writers + QStringLiteral("im-rle8-w37.bmp"))
            << QImage(writers + QStringLiteral("im-rle8-w37.ppm")).convertToFormat(QImage::Format_RGB32);
        // 5-5-5: each channel 0 or 31, which every expansion to 8 bits
        // takes to 0 or 255.
        QByteArray rows;
        // The first three values are the bottom row and the last three the top row, since a bitmap
        // stores its lowest row first. `top` and `bottom` below list the same colours as they are
        // seen.
        const std::uint16_t sixteen[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x7C1F};
        // Each value is stored with its low byte first, as bitmaps have it, whatever the byte
        // order of the machine.
        for (const std::uint16_t v : sixteen)
            rows += char(v & 0xff), rows += char(v >> 8);
        QImage expected(3, 2, QImage::Format_RGB32);
        const QRgb top[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 255)};
        const QRgb bottom[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int x = 0; x < 3; ++x) {
            expected.setPixel(x, 0, top[x]);
            expected.setPixel(x, 1, bottom[x]);
        }
        QTest::newRow("16 bits a pixel") << fixture::otherBitmap(3, 2, 16, QByteArray(), rows) << expected;
    }
    void writesAPictureAsReadWithNoOperation()
    {
        QFETCH(QByteArray, source);
        QFETCH(QImage, expected);
        folder_.write(QStringLiteral("odd.bmp"), source);
        QFile::remove(folder_.path(QStringLiteral("plain.bmp")));
        const Run run = runTool({"-o", "plain.bmp", "odd.bmp"}, dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QByteArray plain = fixture::readFile(folder_.path(QStringLiteral("plain.bmp")));
        QCOMPARE(fixture::pictureOf(plain), expected);
        // Offset 28 holds the bits per pixel. The number fits in one byte, so the low byte is
        // enough.
        QCOMPARE(int(plain[28]), 24); // a 24-bit bitmap, as a Save writes
        // The header is 54 bytes and each row is padded to a multiple of four. A width of 37 gives
        // (111 + 3) / 4 * 4 = 112 bytes a row, a width of 3 gives 12.
        QCOMPARE(plain.size(), 54 + (expected.width() * 3 + 3) / 4 * 4 * expected.height());
    }

    void takesColoursAsPeopleWriteThem_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("listed"); // empty: refused
        QTest::newRow("#RRGGBB") << "#FF0000=#0000ff" << "#0000FF";
        // One digit a channel means that digit twice, so #00F is #0000FF and #123 in a later row
        // is #112233.
        QTest::newRow("#RGB") << "#f00=#00F" << "#0000FF";
        QTest::newRow("RRGGBB") << "ff0000=0000FF" << "#0000FF";
        QTest::newRow("RGB") << "F00=00f" << "#0000FF";
        QTest::newRow("names, any case") << "Red=STEELBLUE" << "#4682B4";
        QTest::newRow("a name and a hex") << "RED=#123" << "#112233";
        QTest::newRow("four digits") << "#ff00=blue" << "";
        QTest::newRow("with alpha") << "#ffff0000=blue" << "";
        QTest::newRow("twelve digits") << "#ffff00000000=blue" << "";
        QTest::newRow("transparent") << "red=transparent" << "";
        QTest::newRow("not a name") << "reddish=blue" << "";
        QTest::newRow("a name after #") << "#red=blue" << "";
        QTest::newRow("a blank after it") << "red=blue " << "";
        QTest::newRow("no colour") << "=blue" << "";
        // These characters are digits to Unicode but are not 0 to 9. A parser built on a general
        // test for digits would let them in.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("#\u0661\u0662\u0663=blue") << "";
        QTest::newRow("fullwidth digits") << QString::fromUtf8("red=#\uFF10\uFF10\uFF10") << "";
    }
    void takesColoursAsPeopleWriteThem()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, listed);
        folder_.write(QStringLiteral("red.bmp"), fixture::solid24(5, 3, kRed));
        // The listing shows the picture after the replacement, so it tells which colour the text
        // was taken for without an output file: 5 * 3 = 15 red pixels turn up under the new
        // colour.
        const Run run = runTool({"-r", replacement, "-l", "red.bmp"}, dir());
        if (listed.isEmpty()) {
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(QStringLiteral("not a replacement")), qPrintable(run.err));
            return;
        }
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, listed + QStringLiteral("\t15\n"));
    }

    void aLostColourValueRemindsToQuote_data()
    {
        // `hint` says whether the advice on quoting belongs in the message. It does for an option
        // that takes a colour, where the shell may have cut off the value as a comment, and not
        // for -o.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hint");
        // What the shell leaves of -r #ff0000=#0000ff ...: the '#' and all after it gone.
        QTest::newRow("-r last") << QStringList{"-i", "-d", "out", "a.bmp", "-r"} << true;
        QTest::newRow("--replace last") << QStringList{"--replace"} << true;
        // Here the next argument is another option. It must not be swallowed as the value of -r,
        // and the message has to be that of a missing value.
        QTest::newRow("-r before an option") << QStringList{"-r", "-o", "x.bmp", "a.bmp"} << true;
        QTest::newRow("-o last") << QStringList{"-i", "a.bmp", "-o"} << false;
    }
    void aLostColourValueRemindsToQuote()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hint);
        const Run run = runTool(arguments, dir());
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("needs a value")), qPrintable(run.err));
        // Compared in both directions, so the advice turning up where it does not belong fails as
        // well.
        QCOMPARE(run.err.contains(QStringLiteral("unquoted # starts a comment")), hint);
    }

    void takesAColourMapFile()
    {
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 8);
        write(QStringLiteral("in.bmp"), pixels);
        const Bgr dark{0x10, 0x20, 0x30};
        // A swap of red and blue, and a cycle green -> grey -> dark ->
        // green through an -r; comments, blank lines and a CRLF line.
        const QByteArray map = "// red and blue swapped\n"
                               "  red=blue   // the first\n"
                               "\n"
                               "#0000ff=#f00\n"
                               "\t\n"
                               "00ff00=#404040\r\n"
                               "#302010=lime\n";
        folder_.write(QStringLiteral("colours.map"), map);
        std::vector<Bgr> expected = pixels;
        // Each pixel is tested by the colour it came with and moves one step along the chain.
        // Green becomes grey and not dark, although grey is replaced by dark in the same run.
        for (Bgr& p : expected)
            p = p == kRed ? kBlue : p == kBlue ? kRed : p == kGreen ? kGrey : p == kGrey ? dark : p == dark ? kGreen : p;

        // Grey is replaced by the -r and the rest by the file, so the cycle closes only if both
        // sources are put together before any pixel is changed. The second run gives them in the
        // other order, with the map on standard input.
        Run run = runTool({"--map", "colours.map", "-r", "#404040=#302010", "-o", "mapped.bmp", "in.bmp"}, dir());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("mapped.bmp"))), pictureOf(expected));
        run = runWithInput({"-r", "#404040=#302010", "--map=-", "-o", "piped-map.bmp", "in.bmp"}, dir(), map);
        QCOMPARE(run.status, 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("piped-map.bmp"))), pictureOf(expected));
    }

    void aColourMapErrorTellsItsLine_data()
    {
        // `before` comes ahead of --map on the command line, so in a clash between the two the
        // map's line is the second one and the one to be named.
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QStringList>("before"); // options before --map
        QTest::addColumn<QString>("told");
        QTest::newRow("a FROM twice") << QByteArray("red=blue\n// again:\nRED=lime\n") << QStringList()
                                      << "colours.map:3: the colour #FF0000 is replaced twice";
        QTest::newRow("a FROM of an -r") << QByteArray("\nblue=red\n") << QStringList{"-r", "#0000ff=#00ff00"}
                                         << "colours.map:2: the colour #0000FF is replaced twice";
        QTest::newRow("not a replacement") << QByteArray("red=blue\nred\n") << QStringList()
                                           << "colours.map:2: not a replacement: red";
        // A '#' begins a colour in a map, so comments need // and this line is refused, not
        // skipped.
        QTest::newRow("# is no comment") << QByteArray("# old colours\n") << QStringList() << "colours.map:1: not a replacement";
        QTest::newRow("digits of another script") << QByteArray("red=blue\n#\xd9\xa1\xd9\xa2\xd9\xa3=red\n") << QStringList()
                                                  << "colours.map:2: not a replacement";
    }
    void aColourMapErrorTellsItsLine()
    {
        QFETCH(QByteArray, map);
        QFETCH(QStringList, before);
        QFETCH(QString, told);
        folder_.write(QStringLiteral("colours.map"), map);
        folder_.write(QStringLiteral("a.bmp"), fixture::solid24(2, 2, kRed));
        QFile::remove(folder_.path(QStringLiteral("x.bmp")));
        const Run run = runTool(before + QStringList{"--map", "colours.map", "-o", "x.bmp", "a.bmp"}, dir());
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("x.bmp"))));
    }

    // A failed write on stdout (here a full disk) is told, in the user's
    // language, and the run fails: what was asked for is not there.
    void aFailedWriteOnStandardOutputIsTold_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("told");
        const QString english = QStringLiteral("cannot write to standard output: there is not enough room on the disk.");
        QTest::newRow("a listing") << QStringList{"--list", "a.bmp"} << "C" << english;
        QTest::newRow("counts") << QStringList{"--count", "a.bmp", "a.bmp"} << "C" << english;
        QTest::newRow("a dry run") << QStringList{"-n", "-i", "-o", "x.bmp", "a.bmp"} << "C" << english;
        QTest::newRow("help") << QStringList{"--help"} << "C" << english;
        QTest::newRow("in Arabic") << QStringList{"-c", "a.bmp"} << "ar_EG.UTF-8"
                                   << QString::fromUtf8("تعذّرت الكتابة إلى المخرج القياسي: لا توجد مساحة كافية على القرص.");
    }
    void aFailedWriteOnStandardOutputIsTold()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lang);
        QFETCH(QString, told);
        folder_.write(QStringLiteral("a.bmp"), fixture::solid24(5, 3, kRed));
        // The hook runs after QProcess has set up its pipe and puts /dev/full in its place as
        // standard output. A write to that device fails for lack of room, while stderr still
        // reaches the test.
        const Run run = runTool(arguments, dir(), lang, QString(), QByteArray(), [] {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
            ::close(full);
        });
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QCOMPARE(run.status, 1);
    }

    // The reader of stdout gone (`| head`) ends the run as SIGPIPE ends
    // other tools (the shell sees 141), with nothing said and no working
    // copy left behind.
    void aClosedPipeEndsQuietlyLeavingNothing_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::newRow("a listing") << "--list noise.bmp";
        QTest::newRow("a listing of several") << "-j 2 --list noise.bmp noise.bmp noise.bmp";
        QTest::newRow("a picture") << "-i -o - noise.bmp";
    }
    void aClosedPipeEndsQuietlyLeavingNothing()
    {
        QFETCH(QString, arguments);
        // Far more than a pipe holds, however the tool is paced.
        folder_.write(QStringLiteral("noise.bmp"), noise(700, 700, 20));
        const QString base = folder_.freshPrivate();
        // head stops after 10 bytes and closes the pipe while the tool is still writing.
        // PIPESTATUS, a feature of bash, gives the status of the first command; without it the
        // line would report that of head.
        const Run run = inShell(QStringLiteral("\"$VANTREL\" %1 | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}").arg(arguments),
                                dir(), base);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 128 + SIGPIPE);
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void quietAndVerboseSayAsMuchAsAsked()
    {
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 9);
        write(QStringLiteral("loud-1.bmp"), pixels);
        // The name also holds "%2", which QString::arg takes for a place marker. A message built
        // by putting the name in first and other values after it would come out garbled.
        write(QStringLiteral("loud%2C2.bmp"), pixels); // a name as a web address spells a comma
        folder_.write(QStringLiteral("loud-bad.bmp"), "BM not really");
        const auto reds = std::count(pixels.begin(), pixels.end(), kRed);

        Run run = runTool({"-v", "-r", "red=lime", "-d", "loud", "loud-1.bmp", "loud-bad.bmp", "loud%2C2.bmp"}, dir());
        QCOMPARE(run.status, 1);
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each file: two that tell what was done and one for the failure.
        QCOMPARE(lines.size(), 3);
        for (const char* name : {"loud-1.bmp", "loud%2C2.bmp"}) {
            // The name is joined with +, and arg() works on the literal behind it alone, so the
            // "%2" in the second name is left as it is here.
            const QString done = QString::fromLatin1(name) + QStringLiteral(": %1 pixels replaced, ").arg(reds);
            QVERIFY2(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(done) && l.endsWith(" s"); }) == 1,
                     qPrintable(run.err));
        }
        QVERIFY(run.err.contains(QStringLiteral("loud-bad.bmp")));

        // Quiet: the data asked for, and failures, and nothing else, even
        // on a terminal.
        const QString screen
            = onTerminal(QStringLiteral("%1 -q -j 1 -c loud-1.bmp loud-bad.bmp").arg(QStringLiteral(VANTREL_BATCH)), dir());
        if (screen.isNull())
            QSKIP("script (bsdutils) gives the terminal; it is missing");
        // This sequence clears the progress line; its absence shows that -q draws none even on a
        // terminal.
        QVERIFY2(!screen.contains(QStringLiteral("\033[K")), qPrintable(screen));
        QVERIFY2(screen.contains(QStringLiteral("loud-1.bmp\t5")), qPrintable(screen));
        QVERIFY2(screen.contains(QStringLiteral("loud-bad.bmp")), qPrintable(screen));
    }

    // -q prints nothing but failures: Qt's own warnings about a picture it
    // read all the same are left out; without it they stay.
    void quietLeavesOutQtsWarnings_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("-q") << true;
        QTest::newRow("without") << false;
    }
    void quietLeavesOutQtsWarnings()
    {
        QFETCH(bool, quiet);
        folder_.write(QStringLiteral("short-profile.png"), pngWithShortProfile());
        const Run run = runTool(quiet ? QStringList{"-q", "-c", "short-profile.png"} : QStringList{"-c", "short-profile.png"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("1\n"));
        // One comparison serves both rows: the warning has to be there without -q and absent with
        // it. The first also shows that the picture still provokes the warning; otherwise the
        // quiet row would prove nothing.
        QCOMPARE(run.err.contains(QStringLiteral("iCCP")), !quiet);
        if (quiet)
            QCOMPARE(run.err, QString());
    }

    void listsAndCountsAsAPlainCountDoes()
    {
        const std::vector<Bgr> first = picture(width_, height_, palette_, 3);
        std::vector<Bgr> many;
        // 407 different colours: the blue value repeats after 256 steps, but by then the green
        // one, i / 7, has moved on by at least 36. The count expected for this file is therefore
        // the number of its pixels.
        for (int i = 0; i < width_ * height_; ++i)
            many.push_back({std::uint8_t(i), std::uint8_t(i / 7), std::uint8_t(i % 5)});
        write(QStringLiteral("first.bmp"), first);
        write(QStringLiteral("many.bmp"), many);

        Run run = runTool({"--list", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, plainListing(first));
        run = runTool({"-c", "many.bmp"}, dir());
        // The listing has one line for each colour, so its number of line ends is the number of
        // colours.
        QCOMPARE(run.out, QStringLiteral("%1\n").arg(plainListing(many).count(QLatin1Char('\n'))));

        // Many files: one line each, starting with its file's name and a
        // TAB, in the order of the files.
        run = runTool({"-j", "3", "-lc", "first.bmp", "many.bmp", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString()); // no progress line on a pipe
        // What is expected for one file among several: its listing with the name and a TAB before
        // each line, then its count in the same form. The first file is given twice and has to
        // appear twice, in its places.
        const auto lines = [](const QString& name, const QString& listing) {
            QString text;
            for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                text += name + QLatin1Char('\t') + line + QLatin1Char('\n');
            return text + name + QLatin1Char('\t') + QString::number(listing.count(QLatin1Char('\n'))) + QLatin1Char('\n');
        };
        QCOMPARE(run.out, lines(QStringLiteral("first.bmp"), plainListing(first))
                              + lines(QStringLiteral("many.bmp"), plainListing(many))
                              + lines(QStringLiteral("first.bmp"), plainListing(first)));
        run = runTool({"--count", "first.bmp", "many.bmp"}, dir());
        QCOMPARE(run.out, QStringLiteral("first.bmp\t%1\nmany.bmp\t%2\n")
                              .arg(plainListing(first).count(QLatin1Char('\n')))
                              .arg(plainListing(many).count(QLatin1Char('\n'))));
        // A name with a newline or a TAB in it cannot split or shift the
        // lines: shown as the messages show it.
        write(QStringLiteral("new\nline\t.bmp"), first);
        run = runTool({"--count", "first.bmp", "new\nline\t.bmp"}, dir());
        QCOMPARE(run.out, QStringLiteral("first.bmp\t%1\nnew\\x0Aline\\x09.bmp\t%1\n")
                              .arg(plainListing(first).count(QLatin1Char('\n'))));
        // Without an output: the listing is of the picture as the edits
        // leave it, and nothing is written.
        run = runTool({"-c", "-r", "#ff0000=#0000ff", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        // Red turns into blue, which the picture has already, so the two fall together and one
        // colour fewer is left.
        QCOMPARE(run.out, QStringLiteral("%1\n").arg(plainListing(first).count(QLatin1Char('\n')) - 1));

        // After a swap, the picture written is the one listed.
        std::vector<Bgr> swapped = first;
        // Both halves are decided by the old colour. Two replacements made one after the other
        // over the whole picture would turn every red back.
        for (Bgr& p : swapped)
            p = p == kRed ? kBlue : p == kBlue ? kRed : p;
        run = runTool({"-l", "-r", "#ff0000=#0000ff", "-r", "#0000ff=#ff0000", "-n", "-o", "new.bmp", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        // The output is exactly the listing although -n is given too; the line on what would be
        // written must not get mixed into it.
        QCOMPARE(run.out, plainListing(swapped));
    }

    // What stands at -o decides how it is written: a device node or a pipe
    // of the test's own is written through and stays what it is; a socket
    // or a folder is refused, naming it, before any work, and stays; a link
    // to a file replaces that file and stays a link; "-" is standard
    // output, the same bytes as a file. The dry run says which it would do.
    void anOutputIsWrittenAsWhatStandsThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("dryRun"); // what the dry run's line holds
        QTest::newRow("a new name") << "new" << 0 << "would write target";
        QTest::newRow("a device node") << "device" << 0 << "straight into target (a device or a pipe";
        QTest::newRow("a pipe") << "fifo" << 0 << "straight into target (a device or a pipe";
        QTest::newRow("a link to a file") << "link" << 0 << "where the link target leads";
        QTest::newRow("standard output") << "stdout" << 0 << "to standard output";
        QTest::newRow("a socket") << "socket" << 2 << "";
        QTest::newRow("a folder") << "folder" << 2 << "";
    }
    void anOutputIsWrittenAsWhatStandsThere()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, dryRun);
        const fixture::Folder folder;
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 9);
        folder.write(QStringLiteral("in.bmp"), fixture::bitmap24(width_, height_, pixels));
        const QString target = folder.path(QStringLiteral("target"));
        const QByteArray name = QFile::encodeName(target);
        int socket = -1;
        int reader = -1;
        // Without root the device cannot be made and the row runs as a pipe instead. That works
        // because both kinds expect the same status and the same text from the dry run.
        if (kind == "device" && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            kind = "fifo"; // a device node of one's own takes root
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            // Its reader open first; the picture fits in the pipe's buffer.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // A reader has to exist before the tool starts, as opening a pipe for writing waits
            // for one. The test reads only after the tool has ended, which works because the 1286
            // bytes fit in the pipe.
            QVERIFY(reader >= 0);
        } else if (kind == "socket") {
            socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir(folder.path(QString())).mkdir(QStringLiteral("target")));
        } else if (kind == "link") {
            folder.write(QStringLiteral("real.bmp"), "an earlier file");
            QVERIFY(QFile::link(QStringLiteral("real.bmp"), target));
        }
        // lstat looks at a link itself and not at what it leads to, so the test notices when a
        // link is replaced by a file. Where nothing stands the mode is 0.
        const auto modeOfTarget = [&] {
            struct stat st {};
            return ::lstat(name.constData(), &st) == 0 ? st.st_mode : mode_t(0);
        };
        const mode_t before = modeOfTarget();
        // QDir::System is needed, because Qt leaves pipes, sockets and device nodes out of a
        // listing without it.
        const QStringList entriesBefore = QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const QString output = kind == "stdout" ? QStringLiteral("-") : QStringLiteral("target");
        const QStringList arguments{"-r", "#ff0000=#0000ff", "-o", output, "in.bmp"};

        // The dry run goes first, on the untouched folder, and must give the same status as the
        // real one, refusals included.
        const Run dry = runTool(QStringList{"-n"} + arguments, folder.path(QString()));
        QCOMPARE(dry.status, status);
        QVERIFY2(dry.out.contains(dryRun), qPrintable(dry.out + dry.err));
        QCOMPARE(modeOfTarget(), before);

        const Run run = runTool(arguments, folder.path(QString()));
        QCOMPARE(run.status, status);
        std::vector<Bgr> expected = pixels;
        std::replace(expected.begin(), expected.end(), kRed, kBlue);
        if (status != 0) {
            QVERIFY2(run.err.contains(QStringLiteral("target")) && run.err.contains(QStringLiteral("not a file")),
                     qPrintable(run.err));
            QCOMPARE(modeOfTarget(), before);
        } else if (kind == "fifo") {
            QByteArray received(1 << 16, '\0');
            // The writer has ended and its bytes all lie in the pipe, so a single read gets the
            // whole picture.
            const ssize_t got = ::read(reader, received.data(), std::size_t(received.size()));
            QCOMPARE(fixture::pictureOf(received.left(int(std::max<ssize_t>(got, 0)))), pictureOf(expected));
            QVERIFY(S_ISFIFO(modeOfTarget()));
        } else if (kind == "device") {
            QVERIFY(S_ISCHR(modeOfTarget()));
        } else if (kind == "link") {
            QVERIFY(S_ISLNK(modeOfTarget()));
            QCOMPARE(pictureIn(folder.path(QStringLiteral("real.bmp"))), pictureOf(expected));
        } else if (kind == "new") {
            QCOMPARE(pictureIn(target), pictureOf(expected));
        } // standard output: standardOutputGetsTheBytesOfAFile
        // Only a new name may add an entry. In the other cases the folder lists the same names as
        // before, so no part file is left either.
        if (kind != "new")
            QCOMPARE(QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore);
        if (reader >= 0)
            ::close(reader);
        if (socket >= 0)
            ::close(socket);
    }

    // "-o -": the bytes a file would get, on standard output, and nothing
    // else there.
    void standardOutputGetsTheBytesOfAFile()
    {
        const fixture::Folder folder;
        folder.write(QStringLiteral("in.bmp"), fixture::bitmap24(width_, height_, picture(width_, height_, palette_, 10)));
        QCOMPARE(runTool({"-i", "-o", "file.bmp", "in.bmp"}, folder.path(QString())).status, 0);
        QProcess process;
        process.setWorkingDirectory(folder.path(QString()));
        process.start(QStringLiteral(VANTREL_BATCH), {"-i", "-o", "-", "in.bmp"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput() == fixture::readFile(folder.path(QStringLiteral("file.bmp"))));
        // Onto a terminal: refused, and no picture bytes on its screen.
        const QString screen = onTerminal(QStringLiteral("%1 -i -o - in.bmp; echo status $?").arg(QStringLiteral(VANTREL_BATCH)),
                                          folder.path(QString()));
        if (screen.isNull())
            QSKIP("script (bsdutils) gives the terminal; it is missing");
        QVERIFY2(screen.contains(QStringLiteral("will not write a picture to a terminal")), qPrintable(screen));
        QVERIFY2(screen.trimmed().endsWith(QStringLiteral("status 2")), qPrintable(screen));
        // A bitmap file begins with the letters BM, so their absence shows that not even the start
        // of the picture was sent.
        QVERIFY(!screen.contains(QStringLiteral("BM")));
    }

    // A limit of the system, set on the tool alone: each file it stops is
    // that file's failure with a message (exit 1), never a death by signal
    // or a hang, and its target stays as it was. A small descriptor limit
    // is raised to the hard one, and too few descriptors for one job are
    // told before any work; within the limit, the jobs are as many as fit.
    void aLimitOfTheSystemIsToldAndLosesNothing_data()
    {
        QTest::addColumn<QString>("limit"); // "files N" (ulimit -f, in blocks of 512), "open S H" (ulimit -n)
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        // One block is 512 bytes and each output here is 1286, so every write meets the limit.
        QTest::newRow("file size") << "files 1" << 1 << "larger than the system allows";
        QTest::newRow("descriptors: hard 8") << "open 8 8" << 1 << "the limit on open files (ulimit -n) is 8";
        QTest::newRow("descriptors: soft 8, raised") << "open 8 4096" << 0 << "";
        QTest::newRow("descriptors: hard 30, one job fits") << "open 30 30" << 0 << "";
    }
    void aLimitOfTheSystemIsToldAndLosesNothing()
    {
        QFETCH(QString, limit);
        QFETCH(int, status);
        QFETCH(QString, told);
        const fixture::Folder folder;
        QStringList inputs;
        for (int i = 0; i < 12; ++i) {
            inputs << QStringLiteral("in%1.bmp").arg(i);
            folder.write(inputs.last(), fixture::bitmap24(width_, height_, picture(width_, height_, palette_, 20 + i)));
        }
        QVERIFY(QDir(folder.path(QString())).mkdir(QStringLiteral("out")));
        folder.write(QStringLiteral("out/in0.bmp"), "an earlier file");
        const QStringList parts = limit.split(' ');
        const auto inChild = [parts] {
            // As the shell's ulimit does: the signal as the shell leaves it.
            std::signal(SIGXFSZ, SIG_DFL);
            // The soft and the hard limit are set to the same value, so the tool cannot raise it.
            // For open files the two are given apart, which lets one row offer room to raise the
            // soft one.
            if (parts[0] == "files") {
                const rlimit size{rlim_t(parts[1].toInt()) * 512, rlim_t(parts[1].toInt()) * 512};
                ::setrlimit(RLIMIT_FSIZE, &size);
            } else {
                const rlimit open{rlim_t(parts[1].toInt()), rlim_t(parts[2].toInt())};
                ::setrlimit(RLIMIT_NOFILE, &open);
            }
        };
        // Fifteen jobs are asked for, more than a limit of 30 descriptors has room for, so the
        // tool has to run fewer of them and still finish the twelve files.
        const Run run = runTool(QStringList{"-i", "-j", "15", "-d", "out"} + inputs, folder.path(QString()),
                                QStringLiteral("C"), QString(), QByteArray(), inChild);
        QCOMPARE(run.status, status);
        if (status == 0) {
            QCOMPARE(run.err, QString());
            for (const QString& input : inputs)
                QVERIFY2(QFileInfo(folder.path(QStringLiteral("out/") + input)).size() > 100, qPrintable(input));
            return;
        }
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Q.rgn")), qPrintable(run.err)); // the user's files, never the working copy
        QCOMPARE(fixture::readFile(folder.path(QStringLiteral("out/in0.bmp"))), QByteArray("an earlier file"));
        // The file that was there before is the only one: none of the twelve outputs was made, and
        // no part file, hidden or not, is left.
        QCOMPARE(QDir(folder.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"in0.bmp"});
    }

    // A few bytes declaring a huge picture are refused before its working
    // copy is made, naming the room it would take, unless --allow-large:
    // the tool's peak memory stays that of a small file.
    void aTinyFileDeclaringAHugePictureIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("told");
        QByteArray ppm("P6\n30000 30000\n255\n");
        ppm += QByteArray(200, '\x7f');
        // 200 bytes of pixels follow a header that declares 30000 * 30000 * 3 bytes. That is
        // 2,700,000,000 bytes, or 2574.9 MiB, the figure the message has to give.
        QTest::newRow("PPM declaring 30000 x 30000") << ppm << false << "2574.9 MiB";
        QByteArray jpeg = fixture::hostile::png("JPEG");
        const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
        // A JPEG frame starts with its two-byte marker, a two-byte length and one byte of
        // precision. The height is therefore at offset 5 and the width at 7, each with the high
        // byte first.
        for (int at : {5, 7}) {
            jpeg[frame + at] = char(30000 >> 8);
            jpeg[frame + at + 1] = char(30000 & 0xff);
        }
        QTest::newRow("JPEG declaring 30000 x 30000") << jpeg << false << "2574.9 MiB";
        // 64 bytes of run-length codes declaring 10000 x 10000: 286 MiB.
        const QByteArray rle = fixture::hostile::with32(
            fixture::hostile::with32(fixture::hostile::rle8(QByteArray("\x00\x01", 2)), fixture::hostile::kWidth, 10000),
            fixture::hostile::kHeight, 10000);
        QTest::newRow("run-length codes declaring 10000 x 10000") << rle << false << "286.1 MiB";
        QTest::newRow("the same with --allow-large") << rle << true << "";
    }
    void aTinyFileDeclaringAHugePictureIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, allowed);
        QFETCH(QString, told);
        const fixture::Folder folder;
        const QString input = folder.write(QStringLiteral("declares.bmp"), bytes);
        QStringList arguments{"-c", input};
        if (allowed)
            arguments.prepend(QStringLiteral("--allow-large"));
        // Run by hand, so that its own peak memory is known (wait4).
        std::vector<QByteArray> kept{QByteArray(VANTREL_BATCH)};
        // `kept` owns the bytes that argv points into and has to live until execv. Both are filled
        // before the fork, so the child does not need to build them.
        for (const QString& a : arguments)
            kept.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& a : kept)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int err[2];
        QCOMPARE(::pipe(err), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(err[1], STDERR_FILENO);
            ::dup2(err[1], STDOUT_FILENO);
            ::setenv("LANG", "C", 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_MESSAGES");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        QByteArray message;
        char buffer[4096];
        // The read ends when the last writing end is closed, which is why the parent closes its
        // own first. Reading comes before waiting: a child with more to say than the pipe holds
        // would otherwise be stuck, and so would the test.
        for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, int(got));
        ::close(err[0]);
        int status = 0;
        rusage usage {};
        // wait4 gives the resources used by this one child; getrusage would lump together all the
        // children the test has waited for.
        QCOMPARE(::wait4(child, &status, 0, &usage), child);
        QVERIFY(WIFEXITED(status));
        if (allowed) {
            QCOMPARE(WEXITSTATUS(status), 0);
            return;
        }
        QCOMPARE(WEXITSTATUS(status), 1);
        QVERIFY2(message.contains("declares.bmp") && message.contains(told.toLatin1()) && message.contains("--allow-large"),
                 message.constData());
        // The limit of 200 MiB lies below the smallest of the declared pictures, 286.1 MiB, so a
        // tool that filled memory for the picture before refusing it would go over.
        QVERIFY2(usage.ru_maxrss < 200 * 1024, qPrintable(QString::number(usage.ru_maxrss))); // in KiB
    }

    // Each failure names the user's file and its true reason, in the
    // locale's language.
    void eachMessageNamesTheFileAndTheTrueReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unsafeTemporaryFolder");
        QTest::addColumn<QString>("told");
        // An uncompressed TGA starts as an icon directory of no images.
        QByteArray tga("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x02\x00\x18\x00", 18);
        tga += QByteArray(12, '\x40');
        QTest::newRow("a TGA named .bmp") << tga << false << "in.bmp: this file is not a picture the program knows";
        QTest::newRow("an XBM declaring 30000 x 30000")
            << QByteArray("#define x_width 30000\n#define x_height 30000\nstatic char x_bits[] = {0x00};\n") << false
            << "in.bmp: a small file declaring a picture that would take 2574.9 MiB";
        QTest::newRow("an XPM declaring 30000 x 30000")
            << QByteArray("/* XPM */\nstatic char *x[] = {\n\"30000 30000 1 1\",\n\"a c #ff0000\",\n};\n") << false
            << "in.bmp: a small file declaring a picture that would take 2574.9 MiB";
        QTest::newRow("a temporary folder others can write in")
            << fixture::solid24(2, 2, kRed) << true << "other users can write in this folder";
    }
    void eachMessageNamesTheFileAndTheTrueReason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unsafeTemporaryFolder);
        QFETCH(QString, told);
        const fixture::Folder folder;
        folder.write(QStringLiteral("in.bmp"), bytes);
        const QString open = folder.path(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(open));
        // Qt's permission bits for owner, user, group and others, all set, without the sticky bit.
        // A temporary folder may be writable by others only if it is sticky, so this one has to be
        // refused.
        QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
        // The tool takes its folders from the environment it is given.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), temporary = qgetenv("TMPDIR");
        // The runtime folder is preferred over the temporary one, so it is unset here to make the
        // tool judge the temporary folder.
        if (unsafeTemporaryFolder) {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(open));
        }
        const Run run = runTool({"-c", "in.bmp"}, folder.path(QString()));
        // The variables are put back before the first check, because a failing QCOMPARE leaves the
        // function and later tests would inherit the open folder.
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temporary);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        // The range is the Unicode block of Arabic letters. The run is in the C locale, so no
        // piece of the other language may slip into the message.
        for (const QChar c : run.err) // in English, the reason too
            QVERIFY2(c.unicode() < 0x0600 || c.unicode() > 0x06FF, qPrintable(run.err));
    }

    // The system's reason for a failure is told in the user's language too.
    void theSystemsReasonIsInTheUsersLanguage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("folderOnInput");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        const QString missing = QString::fromUtf8("الملف أو المجلد غير موجود.");
        QTest::newRow("a list that is not there") << QStringList{"--files-from", "no-list", "-c"} << false << 2 << missing;
        QTest::newRow("a folder under a file") << QStringList{"-i", "-d", "a.bmp/sub", "a.bmp"} << false << 1 << missing;
        QTest::newRow("standard input a folder") << QStringList{"-c", "-"} << true << 1
                                                 << QString::fromUtf8("هذا مجلد وليس ملفاً.");
    }
    void theSystemsReasonIsInTheUsersLanguage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, folderOnInput);
        QFETCH(int, status);
        QFETCH(QString, told);
        folder_.write(QStringLiteral("a.bmp"), fixture::solid24(2, 2, kRed));
        // A folder can be opened for reading but not read, so the tool's first read from standard
        // input fails. The hook puts it over the pipe that QProcess prepared.
        const Run run = runTool(arguments, dir(), QStringLiteral("ar_EG.UTF-8"), QString(), QByteArray(), [folderOnInput] {
            if (!folderOnInput)
                return;
            const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
            ::dup2(folder, STDIN_FILENO);
            ::close(folder);
        });
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        // These are words of the system's own English messages. They would show if the reason were
        // passed on untranslated.
        QVERIFY2(!run.err.contains(QStringLiteral("directory")) && !run.err.contains(QStringLiteral("No such")), qPrintable(run.err));
    }

    void aDryRunWritesNothing()
    {
        write(QStringLiteral("dry.bmp"), picture(width_, height_, palette_, 4));
        QDir(dir()).mkpath(QStringLiteral("dry"));
        const Run run = runTool({"-n", "-i", "-d", "dry", "dry.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(QStringLiteral("dry/dry.bmp")), qPrintable(run.out));
        QVERIFY(QDir(folder_.path(QStringLiteral("dry"))).isEmpty());
        // One colour is one colour, with a tolerance too.
        folder_.write(QStringLiteral("red.bmp"), fixture::solid24(5, 3, kRed));
        const Run one = runTool({"-n", "--fuzz", "5", "-r", "red=blue", "red.bmp"}, dir());
        QCOMPARE(one.status, 0);
        // The word "colour" is in the singular for one; aToleranceTakesEachPixelToItsNearestColour
        // checks the plural.
        QVERIFY2(one.out.contains(QStringLiteral("(15 pixels in 1 colour replaced)")), qPrintable(one.out));
    }

    void speaksTheLocalesLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("Arabic LANG") << "ar_EG.UTF-8" << QString() << true;
        // LC_MESSAGES decides the language of messages when it is set, and LANG counts only
        // without it. The next row shows the same the other way round.
        QTest::newRow("Arabic LC_MESSAGES") << "en_GB.UTF-8" << "ar_SA.UTF-8" << true;
        QTest::newRow("English LC_MESSAGES") << "ar_EG.UTF-8" << "C" << false;
        QTest::newRow("English") << "en_US.UTF-8" << QString() << false;
        // "arn" is another language whose code starts with the same two letters, so the code has
        // to be compared up to the underscore.
        QTest::newRow("not Arabic, though it starts so") << "arn_CL.UTF-8" << QString() << false;
    }
    void speaksTheLocalesLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, messages);
        QFETCH(bool, arabic);
        folder_.write(QStringLiteral("bad.bmp"), "BM not really");
        const Run usage = runTool({"-q"}, dir(), lang, messages);
        QCOMPARE(usage.status, 2);
        QCOMPARE(usage.err.contains(QStringLiteral("الاستعمال")), arabic);
        QCOMPARE(usage.err.contains(QStringLiteral("Usage")), !arabic);
        const Run failure = runTool({"-c", "bad.bmp"}, dir(), lang, messages);
        QCOMPARE(failure.status, 1);
        QVERIFY(failure.err.contains(QStringLiteral("bad.bmp")));
        QCOMPARE(failure.err.contains(QStringLiteral("تعذّر فتح الصورة")), arabic);
        QCOMPARE(failure.err.contains(QStringLiteral("Cannot open the picture")), !arabic);
    }

    void ctrlCStopsWithTheUnfinishedTargetsAsTheyWere()
    {
        // Many files, one at a time: Ctrl+C comes once the first is written.
        constexpr int kFiles = 3000;
        const QByteArray picture = fixture::bitmap24(width_, height_, std::vector<Bgr>(std::size_t(width_ * height_), kRed));
        QDir(dir()).mkpath(QStringLiteral("many"));
        QDir(dir()).mkpath(QStringLiteral("stopped"));
        QStringList arguments{"-j", "1", "-i", "-d", "stopped"};
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("many/%1.bmp").arg(i);
            folder_.write(name, picture);
            // Each target exists beforehand with a content no picture has, so a file the tool did
            // not reach can be told from one it finished.
            folder_.write(QStringLiteral("stopped/%1.bmp").arg(i), "keep me");
            arguments << name;
        }
        const QString last = folder_.path(QStringLiteral("stopped/%1.bmp").arg(kFiles - 1));
        const QString first = folder_.path(QStringLiteral("stopped/0.bmp"));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir());
        process.start(QStringLiteral(VANTREL_BATCH), arguments);
        QVERIFY(process.waitForStarted());
        // The signal has to come in the middle of the run. The change of the first target shows
        // that work has begun, and with one job most of the 3000 files are still to come.
        QTRY_VERIFY_WITH_TIMEOUT(fixture::readFile(first) != "keep me", 20000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // 128 + 2, the status a shell gives for SIGINT. The normal exit above shows that the tool
        // ended by itself after the signal and was not killed by it.
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("interrupted")));

        // Each target is the whole inverted picture or as it was; the last
        // ones were never reached; nothing half written is left beside them.
        const QImage inverted = fixture::pictureOf(fixture::bitmap24(width_, height_,
                                                                     std::vector<Bgr>(std::size_t(width_ * height_), kBlue)));
        int written = 0;
        const QStringList left = QDir(folder_.path(QStringLiteral("stopped"))).entryList(QDir::Files);
        // All the targets existed before, so the number must neither grow nor shrink.
        QCOMPARE(left.size(), kFiles);
        for (const QString& name : left) {
            const QByteArray bytes = fixture::readFile(folder_.path(QStringLiteral("stopped/") + name));
            if (bytes == "keep me")
                continue;
            QCOMPARE(fixture::pictureOf(bytes), inverted);
            ++written;
        }
        QVERIFY(written >= 1);
        QCOMPARE(fixture::readFile(last), QByteArray("keep me"));
    }

    // SIGTERM and SIGHUP stop the run as Ctrl+C does (128 + the signal), a
    // second signal ends it at once by that signal, and none leaves a
    // working copy behind. The output is a FIFO whose reader does not
    // read, so that the signal comes while the file is being written.
    void aStopSignalLeavesNoWorkingCopy_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("times");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 1;
        QTest::newRow("Ctrl+C") << int(SIGINT) << 1;
        QTest::newRow("Ctrl+C twice") << int(SIGINT) << 2;
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2;
    }
    void aStopSignalLeavesNoWorkingCopy()
    {
        QFETCH(int, signal);
        QFETCH(int, times);
        // 200 * 200 * 3 = 120000 bytes of pixels, against the 65536 a pipe usually holds on Linux.
        folder_.write(QStringLiteral("in.bmp"), noise(200, 200, 21)); // more than a pipe holds
        const QByteArray fifo = QFile::encodeName(folder_.path(QStringLiteral("out.fifo")));
        ::unlink(fifo.constData());
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QString base = folder_.freshPrivate();
        QProcess process;
        process.setProcessEnvironment(toolEnvironment(QStringLiteral("C"), QString(), base));
        process.setWorkingDirectory(dir());
        process.start(QStringLiteral(VANTREL_BATCH), {"-i", "-o", "out.fifo", "in.bmp"});
        QVERIFY(process.waitForStarted());
        // Opening the reading end without blocking succeeds whether or not the tool has opened its
        // end yet; a blocking open would wait for the writer.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        // The capacity is asked of the system, as it can differ from the usual one. Once that many
        // bytes are unread, the writer can go no further until someone reads.
        const int holds = ::fcntl(reader, F_GETPIPE_SZ);
        const auto waiting = [&] {
            int in = 0;
            return ::ioctl(reader, FIONREAD, &in) == 0 && in >= holds;
        };
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 20000); // the writer is held
        // Makes sure there is a working folder at this moment. Without this the check at the end
        // that none is left would prove nothing.
        QVERIFY(!QDir(base).isEmpty());
        for (int i = 0; i < times; ++i) {
            // Each taken before the next, which would otherwise merge with it.
            QTRY_COMPARE(signalsPending(process.processId()) & (quint64(1) << (signal - 1)), quint64(0));
            ::kill(pid_t(process.processId()), signal);
        }
        // After one signal the write still has to come to an end. Closing the reader makes it
        // fail, and it is closed only once the signal has been taken, so that the stop request is
        // in before the write error.
        if (times == 1) {
            // The file being written finishes: here it fails, its reader gone.
            QTRY_COMPARE(signalsPending(process.processId()) & (quint64(1) << (signal - 1)), quint64(0));
            ::close(reader);
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            // 143 for SIGTERM, 129 for SIGHUP and 130 for Ctrl+C.
            QCOMPARE(process.exitCode(), 128 + signal);
            const QString told = QString::fromUtf8(process.readAllStandardError());
            QVERIFY2(told.contains(QStringLiteral("the program reading the pipe has closed it.")), qPrintable(told));
        } else {
            // The reader is still open here, so the blocked write cannot have ended the run; the
            // second signal did. Closing the reader first would hide a tool that ignores it.
            QVERIFY(process.waitForFinished(20000));
            ::close(reader);
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        ::unlink(fifo.constData());
    }

    // Ctrl+C is acted on in the long waits too: a listing stops after the
    // piece being written (here to a pipe that is not read until then),
    // and a picture awaited on standard input is no longer awaited.
    void ctrlCStopsALongListingAndAWaitForInput_data()
    {
        QTest::addColumn<bool>("listing");
        QTest::newRow("a listing") << true;
        QTest::newRow("a wait for standard input") << false;
    }
    void ctrlCStopsALongListingAndAWaitForInput()
    {
        QFETCH(bool, listing);
        folder_.write(QStringLiteral("noise.bmp"), noise(700, 700, 22));
        const QString base = folder_.freshPrivate();
        int pipe[2];
        // Close-on-exec keeps both ends out of the tool except for the copy that dup2 makes as its
        // standard output. A stray writing end there would not matter, but one in the test would,
        // so the test closes its own after the start.
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        QProcess process;
        process.setProcessEnvironment(toolEnvironment(QStringLiteral("C"), QString(), base));
        process.setWorkingDirectory(dir());
        const int out = pipe[1];
        process.setChildProcessModifier([out] { ::dup2(out, STDOUT_FILENO); });
        process.start(QStringLiteral(VANTREL_BATCH), listing ? QStringList{"--list", "noise.bmp"} : QStringList{"-c", "-"});
        QVERIFY(process.waitForStarted());
        ::close(pipe[1]);
        if (listing) {
            // A full pipe means that the listing has begun and cannot go on, so the signal meets
            // the tool in the middle of it.
            const int holds = ::fcntl(pipe[0], F_GETPIPE_SZ);
            const auto full = [&] {
                int in = 0;
                return ::ioctl(pipe[0], FIONREAD, &in) == 0 && in >= holds;
            };
            QTRY_VERIFY_WITH_TIMEOUT(full(), 20000);
        } else {
            // Standard input stays open, with nothing on it.
            const auto waiting = [&] {
                // The picture from standard input is gathered in a file named stdin in the working
                // folder. Its presence shows that the tool has come as far as waiting for input.
                const QStringList folders = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                return !folders.isEmpty() && QFileInfo::exists(base + QLatin1Char('/') + folders.front() + QStringLiteral("/stdin"));
            };
            QTRY_VERIFY_WITH_TIMEOUT(waiting(), 20000);
        }
        ::kill(pid_t(process.processId()), SIGINT);
        qint64 got = 0;
        char buffer[1 << 16];
        // Taking the bytes out lets the blocked write finish. The loop ends when the tool exits,
        // because it then holds the last writing end.
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            got += n;
        ::close(pipe[0]);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        // The whole listing is some 7 MB: only what was on its way came.
        QVERIFY2(got < 1 << 20, qPrintable(QString::number(got)));
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void aTerminalShowsOneProgressLineClearedAtTheEnd()
    {
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (bsdutils) gives the terminal; it is missing");
        // Enough files for the line to be drawn a few times.
        constexpr int kFiles = 1500;
        const QByteArray picture = fixture::solid24(4, 4, kRed);
        QDir(dir()).mkpath(QStringLiteral("tty"));
        QDir(dir()).mkpath(QStringLiteral("tty-out"));
        // One job and names relative to the working folder keep the command short enough and the
        // order of the files fixed.
        QString command = QStringLiteral("%1 -j 1 -i -d tty-out").arg(QStringLiteral(VANTREL_BATCH));
        for (int i = 0; i < kFiles; ++i)
            command += QLatin1Char(' ') + QFileInfo(folder_.write(QStringLiteral("tty/%1.bmp").arg(i), picture)).fileName().prepend(QStringLiteral("tty/"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir());
        process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString screen = QString::fromUtf8(process.readAllStandardOutput());
        // CR followed by the erase sequence goes back to the start of the line and empties it,
        // which is how the line is redrawn in place.
        QVERIFY2(screen.contains(QStringLiteral("\r\033[K")) && screen.contains(QStringLiteral(" of 1500 files, ")),
                 qPrintable(screen.left(200)));
        QVERIFY(!screen.contains(QLatin1Char('\n'))); // rewritten in place
        QVERIFY(screen.endsWith(QStringLiteral("\r\033[K")));
        QCOMPARE(QDir(folder_.path(QStringLiteral("tty-out"))).entryList(QDir::Files).size(), kFiles);
    }

    void aKillDuringInPlaceLeavesEachInputOldOrNew()
    {
        constexpr int kFiles = 2000;
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 10);
        std::vector<Bgr> flipped = pixels;
        for (Bgr& p : flipped)
            p = inverted(p);
        // The old state is compared by bytes and the new one as a decoded picture: a file not
        // reached must be untouched, while the writer is free in how it lays out its header.
        const QByteArray before = fixture::bitmap24(width_, height_, pixels);
        const QImage after = pictureOf(flipped);
        // The folder is removed first so that it holds this run's files alone.
        QDir(folder_.path(QStringLiteral("killed"))).removeRecursively();
        QDir(dir()).mkpath(QStringLiteral("killed"));
        QStringList arguments{"-j", "2", "-i", "--in-place"};
        for (int i = 0; i < kFiles; ++i)
            arguments << QFileInfo(folder_.write(QStringLiteral("killed/%1.bmp").arg(i), before)).filePath();

        QProcess process;
        // The working folder a kill leaves goes with the test's own.
        process.setProcessEnvironment(toolEnvironment(QStringLiteral("C"), QString(), folder_.freshPrivate()));
        process.setWorkingDirectory(dir());
        process.start(QStringLiteral(VANTREL_BATCH), arguments);
        QVERIFY(process.waitForStarted());
        // Waits for the first replacement to be visible. SIGKILL cannot be caught, so whatever
        // state the files are in at that moment is what stays.
        QTRY_VERIFY_WITH_TIMEOUT(fixture::readFile(folder_.path(QStringLiteral("killed/0.bmp"))) != before, 20000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit); // killed half-way, not done

        int old = 0, replaced = 0;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray bytes = fixture::readFile(folder_.path(QStringLiteral("killed/%1.bmp").arg(i)));
            if (bytes == before) {
                ++old;
                continue;
            }
            QVERIFY2(fixture::pictureOf(bytes) == after, qPrintable(QStringLiteral("killed/%1.bmp is neither").arg(i)));
            ++replaced;
        }
        // Both kinds have to occur, or the kill came too early or too late and the test says
        // nothing about files replaced half-way.
        QVERIFY(replaced >= 1);
        QVERIFY(old >= 1);
    }

    // On a small disk, every file that fits one at a time is done. In
    // place, the replacements held back for their sync are settled once
    // they would leave no room for the next working copy; jobs that start
    // at once in a working folder with room for one picture take turns.
    // The disk is a small tmpfs mounted for the tool alone (which takes
    // root), its working folders in it.
    void aSmallDiskDoesEveryFileThatFits_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("room"); // the disk's bytes
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("told"); // for a run that fails
        // A tmpfs hands out whole pages. A file of 30054 bytes takes 8 pages of 4096, or 32768
        // bytes, so the disk of 311296 holds nine of them, six inputs and three more copies, with
        // 16384 bytes to spare.
        QTest::newRow("in place, room for the files and three more copies of one") // 30054 bytes a file
            << 6 << 100 << 311296
            << "cp small-in/*.bmp \"$XDG_RUNTIME_DIR\"/ && \"$VANTREL\" -j 1 -i --in-place \"$XDG_RUNTIME_DIR\"/*.bmp "
               "&& cp \"$XDG_RUNTIME_DIR\"/*.bmp small-out/"
            << QString();
        // A working copy is 600 * 3 * 600 + 54 = 1080054 bytes and the disk has 1572864, so a
        // second one cannot be made until the first is gone.
        QTest::newRow("four jobs at once, room for one working copy and a half") // 1080054 bytes a copy
            << 4 << 600 << 1572864 << "\"$VANTREL\" -j 4 -i -d small-out small-in/*.bmp" << QString();
        // Even alone there is no room: each file fails, none waits for ever.
        QTest::newRow("two jobs, room for no working copy")
            << 2 << 100 << 16384 << "\"$VANTREL\" -j 2 -i -d small-out small-in/*.bmp"
            << "there is no room for the picture's working copy: it needs 30 KiB.";
    }
    void aSmallDiskDoesEveryFileThatFits()
    {
        QFETCH(int, files);
        QFETCH(int, side);
        QFETCH(int, room);
        QFETCH(QString, command);
        QFETCH(QString, told);
        if (::geteuid() != 0)
            QSKIP("a file system of the test's own needs root");
        const std::vector<Bgr> pixels = picture(side, side, palette_, 23);
        std::vector<Bgr> flipped = pixels;
        for (Bgr& p : flipped)
            p = inverted(p);
        for (const char* name : {"small-in", "small-out"}) {
            QDir(folder_.path(QString::fromLatin1(name))).removeRecursively();
            QDir(dir()).mkpath(QString::fromLatin1(name));
        }
        for (int i = 0; i < files; ++i)
            folder_.write(QStringLiteral("small-in/%1.bmp").arg(i), fixture::bitmap24(side, side, pixels));
        const QString disk = folder_.makePrivate(QStringLiteral("small-disk"));
        // The disk exists only in the mount namespace of this shell. A row that works on files in
        // it therefore copies them in and out within its own command, and the test looks at
        // small-out afterwards.
        const Run run = inShell(command, dir(), disk, ownSmallDisk(disk, room));
        if (run.status == 97)
            QSKIP("no file system of the test's own here");
        if (!told.isEmpty()) {
            QCOMPARE(run.status, 1);
            // The message appears once for each file: none is left without a result, and none is
            // told twice.
            QCOMPARE(run.err.count(told), files);
            return;
        }
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        for (int i = 0; i < files; ++i)
            QCOMPARE(pictureIn(folder_.path(QStringLiteral("small-out/%1.bmp").arg(i))),
                     fixture::pictureOf(fixture::bitmap24(side, side, flipped)));
    }

    void theReadmesParallelLineRunsAsItSays()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
            QSKIP("GNU parallel is missing (tools/ensure-packages installs it)");
        // The line as the README gives it, on this machine alone.
        QString line;
        for (const QString& readme : QString::fromUtf8(fixture::readFile(QStringLiteral(VANTREL_README))).split(QLatin1Char('\n')))
            if (readme.contains(QStringLiteral("| parallel ")))
                line = readme.trimmed();
        // If the README no longer held this text, the replacement below would do nothing and the
        // line would try to reach other machines.
        QVERIFY2(line.contains(QStringLiteral("--sshlogin host1,host2")), qPrintable(line));
        // GNU parallel takes ":" for the local machine, without ssh.
        line.replace(QStringLiteral("--sshlogin host1,host2"), QStringLiteral("--sshlogin :"));

        const QString work = folder_.path(QStringLiteral("cluster"));
        QDir(work).removeRecursively();
        QDir().mkpath(work + QStringLiteral("/tiles"));
        QDir().mkpath(work + QStringLiteral("/home/.parallel"));
        // This file in the home folder keeps GNU parallel from printing its citation notice. HOME
        // is pointed there below, so the user's own settings stay out of the test.
        fixture::writeFile(work + QStringLiteral("/home/.parallel/will-cite"), QByteArray());
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 11);
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected)
            p = inverted(p);
        constexpr int kTiles = 5;
        for (int i = 0; i < kTiles; ++i)
            fixture::writeFile(work + QStringLiteral("/tiles/%1.bmp").arg(i), fixture::bitmap24(width_, height_, pixels));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
        // The README calls the tool by its bare name, so the folder of the executable under test
        // goes first in PATH, ahead of one that may be installed.
        env.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(VANTREL_BATCH)).absolutePath() + QLatin1Char(':')
                                               + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        QCOMPARE(QDir(work + QStringLiteral("/done")).entryList(QDir::Files).size(), kTiles);
        for (int i = 0; i < kTiles; ++i)
            QCOMPARE(pictureIn(work + QStringLiteral("/done/%1.bmp").arg(i)), pictureOf(expected));
    }

    void aLargeFileShowsItsOwnProgressOnATerminal()
    {
        // Over 64 MiB of pixels, counted ten times over, one at a time: its
        // progress shows while it is read and counted.
        const int width = 4800, height = 4700;
        const QString big = folder_.path(QStringLiteral("big.bmp"));
        {
            // The header is taken from a picture of one row and corrected for the real height, and
            // the rows are then written one at a time, so the test does not need the whole picture
            // in memory.
            QByteArray header = fixture::solid24(width, 1, kGrey).left(54);
            const int stride = (width * 3 + 3) / 4 * 4;
            // Offset 22 holds the height, 2 the size of the file and 34 the size of the pixel
            // data. A row is 14400 bytes, so the pixels come to 14400 * 4700 = 67,680,000 bytes,
            // just above 64 MiB = 67,108,864.
            fixture::putInt32(header, 22, height);
            fixture::putInt32(header, 2, 54 + stride * height);
            fixture::putInt32(header, 34, stride * height);
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(header);
            const QByteArray row = fixture::solid24(width, 1, kGrey).mid(54);
            for (int y = 0; y < height; ++y)
                file.write(row);
        }
        QString command = QStringLiteral("%1 -j 1 -c").arg(QStringLiteral(VANTREL_BATCH));
        for (int i = 0; i < 10; ++i)
            command += QStringLiteral(" big.bmp");
        const QString screen = onTerminal(command, dir());
        if (screen.isNull())
            QSKIP("script (bsdutils) gives the terminal; it is missing");
        // Either stage will do, because which of them is caught by a redraw depends on the speed
        // of the machine.
        QVERIFY2(screen.contains(QRegularExpression(QStringLiteral("big\\.bmp: (reading|counting) [0-9]+%"))),
                 qPrintable(screen.left(400)));
        // Cleared at the end: the last thing written after the counts.
        QVERIFY(screen.endsWith(QStringLiteral("\r\033[K")));
        QCOMPARE(screen.count(QStringLiteral("big.bmp\t1")), 10);
        // On a narrow terminal the line is cut to fit, the file's stage and
        // how far it is kept: a wrapped line would leave a trail.
        const QString narrow = onTerminal(QStringLiteral("stty cols 40; ") + command, dir());
        QVERIFY2(narrow.contains(QRegularExpression(QStringLiteral("(reading|counting) [0-9]+%"))), qPrintable(narrow.left(400)));
        // Splitting at the clearing sequence leaves one drawing of the line in each piece. The
        // counts, which stay on the screen, are taken out before the length is measured.
        for (QString line : narrow.split(QStringLiteral("\r\033[K"))) {
            line.remove(QRegularExpression(QStringLiteral("big\\.bmp\t1\r?\n")));
            // One column less than the 40 of the terminal, as a character in the last column can
            // make the cursor wrap.
            QVERIFY2(line.size() <= 39, qPrintable(line));
        }
        // Quiet: none of it.
        const QString quiet = onTerminal(QStringLiteral("%1 -q -c big.bmp").arg(QStringLiteral(VANTREL_BATCH)), dir());
        // The picture has one colour, so the bare count is all that may be on the screen.
        QCOMPARE(quiet.trimmed(), QStringLiteral("1"));
        QFile::remove(big);
    }

    void helpAndVersionGoToStdout()
    {
        const Run help = runTool({"--help"}, dir());
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains(QStringLiteral("--replace FROM=TO")));
        QVERIFY(help.out.contains(QStringLiteral("after the replacements")));
        const Run version = runTool({"-V"}, dir());
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith(QStringLiteral("vantrel-batch ")));
    }

    void linksNoWidgets()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(VANTREL_BATCH)});
        QVERIFY(ldd.waitForFinished(30000));
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        // Looked at first to show that ldd did list the libraries. With an empty answer the check
        // for Widgets would pass without meaning anything.
        QVERIFY2(linked.contains(QStringLiteral("Qt6Core")), qPrintable(linked));
        QVERIFY2(!linked.contains(QStringLiteral("Widgets")), qPrintable(linked));
    }
};

// A main with QCoreApplication, so the tests run without a display, as the tool does. Since the
// class is declared in this source file, the moc output has to be included after it.
QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
