// vantrel-batch as its users run it: the real executable, with no display,
// on small bitmaps, its files and output checked against plain models.

#include "../support/BitmapFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <map>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

using fixture::Bgr;

namespace {

const Bgr kRed{0, 0, 0xFF}, kBlue{0xFF, 0, 0}, kGreen{0, 0xFF, 0}, kGrey{0x40, 0x40, 0x40};

struct Run {
    int status = -1;
    QString out, err;
};

// The tool with no display and the locale given (LANG, then LC_MESSAGES
// when `messages` is set).
Run runTool(const QStringList& arguments, const QString& workingFolder, const QString& lang = QStringLiteral("C"),
            const QString& messages = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    if (!messages.isEmpty())
        env.insert(QStringLiteral("LC_MESSAGES"), messages);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(VANTREL_BATCH), arguments);
    if (!process.waitForFinished(60000))
        qFatal("vantrel-batch did not finish");
    Run run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs of colours of random length, crossing rows.
std::vector<Bgr> picture(int width, int height, const std::vector<Bgr>& palette, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    const std::size_t count = std::size_t(width * height);
    while (pixels.size() < count) {
        const Bgr c = palette[random.bounded(quint32(palette.size()))];
        pixels.insert(pixels.end(), std::min<std::size_t>(1 + random.bounded(9u), count - pixels.size()), c);
    }
    return pixels;
}

std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

QString hexOf(Bgr c) { return QStringLiteral("#%1").arg(c.r << 16 | c.g << 8 | c.b, 6, 16, QLatin1Char('0')).toUpper(); }

// The window's Invert, one pixel at a time.
Bgr inverted(Bgr c)
{
    if (c.b == c.g && c.g == c.r)
        return {std::uint8_t(255 - c.b), std::uint8_t(255 - c.g), std::uint8_t(255 - c.r)};
    return {c.r, c.g, c.b};
}

// #RRGGBB<TAB>count lines in first-met order, plain.
QString plainListing(const std::vector<Bgr>& pixels)
{
    std::vector<Bgr> order;
    std::map<std::uint32_t, std::int64_t> counts;
    for (const Bgr& p : pixels)
        if (counts[keyOf(p)]++ == 0)
            order.push_back(p);
    QString text;
    for (const Bgr& c : order)
        text += QStringLiteral("%1\t%2\n").arg(hexOf(c)).arg(counts[keyOf(c)]);
    return text;
}

} // namespace

class BatchTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    const std::vector<Bgr> palette_{kRed, kBlue, kGreen, kGrey, {0x10, 0x20, 0x30}};
    const int width_ = 37, height_ = 11; // a row fill of 1 byte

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
        QTest::newRow("swap") << QStringList{"-r", "#FF0000=#0000ff", "--replace=#0000FF=#ff0000"} << false
                              << pairs({kRed, kBlue, kBlue, kRed});
        QTest::newRow("cycle") << QStringList{"-r#ff0000=#0000ff", "-r", "#0000ff=#00ff00", "-r", "#00ff00=#ff0000"}
                               << false << pairs({kRed, kBlue, kBlue, kGreen, kGreen, kRed});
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
        QFile::remove(folder_.path(QStringLiteral("out.bmp")));

        std::map<std::uint32_t, Bgr> map;
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            const std::uint32_t to = pairs[i + 1].toUInt();
            map[pairs[i].toUInt()] = {std::uint8_t(to), std::uint8_t(to >> 8), std::uint8_t(to >> 16)};
        }
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected) {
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
        QTest::newRow("output is an input") << QStringList{"-i", "-o", "./a.bmp", "a.bmp"};
        QTest::newRow("two inputs, one target") << QStringList{"-i", "-d", "out", "a.bmp", "sub/a.bmp"};
        QTest::newRow("one file twice in place") << QStringList{"-i", "--in-place", "a.bmp", "./a.bmp"};
        QTest::newRow("jobs 0") << QStringList{"-j", "0", "-c", "a.bmp"};
        QTest::newRow("jobs not a number") << QStringList{"--jobs=many", "-c", "a.bmp"};
        QTest::newRow("a flag with a value") << QStringList{"--invert=yes", "-o", "x.bmp", "a.bmp"};
        QTest::newRow("-o a folder") << QStringList{"-i", "-o", "out", "a.bmp"};
        QTest::newRow("-o a link to a folder") << QStringList{"-i", "-o", "to-out", "a.bmp"};
        QTest::newRow("-o - with a listing") << QStringList{"-i", "-c", "-o", "-", "a.bmp"};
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
        QFile::link(QStringLiteral("out"), folder_.path(QStringLiteral("to-out")));
        const Run run = runTool(arguments, dir());
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("Usage: vantrel-batch")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(folder_.path(QStringLiteral("x.bmp"))));
        QVERIFY(QDir(folder_.path(QStringLiteral("out"))).isEmpty());
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("a.bmp"))), a);
    }

    void aFailingFileLeavesItsTargetAndTheOthersAreDone()
    {
        const std::vector<Bgr> pixels = picture(width_, height_, palette_, 2);
        write(QStringLiteral("one.bmp"), pixels);
        write(QStringLiteral("three.bmp"), pixels);
        QByteArray cut = fixture::bitmap24(width_, height_, pixels);
        cut.chop(40);
        folder_.write(QStringLiteral("two.bmp"), cut);
        QDir(dir()).mkpath(QStringLiteral("done"));
        folder_.write(QStringLiteral("done/two.bmp"), "keep me");

        const Run run = runTool({"-j", "2", "-r", "#ff0000=#00ff00", "-d", "done", "one.bmp", "two.bmp", "missing.bmp",
                                 "three.bmp"},
                                dir());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("two.bmp")) && run.err.contains(QStringLiteral("cut short")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("missing.bmp")), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 2);
        std::vector<Bgr> expected = pixels;
        std::replace(expected.begin(), expected.end(), kRed, kGreen);
        for (const char* name : {"done/one.bmp", "done/three.bmp"})
            QCOMPARE(pictureIn(folder_.path(QString::fromLatin1(name))), pictureOf(expected));
        QCOMPARE(fixture::readFile(folder_.path(QStringLiteral("done/two.bmp"))), QByteArray("keep me"));
        QCOMPARE(QDir(folder_.path(QStringLiteral("done"))).entryList(QDir::Files).size(), 3); // no temporary left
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
        process.setArguments({"-c", QStringLiteral("exec \"$0\" -r '#ff0000=#0000ff' -o out.bmp \"$(printf 'bad\\377.bmp')\""),
                              QStringLiteral(VANTREL_BATCH)});
        process.start();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(pictureIn(folder_.path(QStringLiteral("out.bmp"))), fixture::pictureOf(fixture::solid24(3, 2, kBlue)));
        QCOMPARE(fixture::readFile(twin), green);

        // A failure names the file with its byte escaped, not as U+FFFD.
        std::remove(badPath.constData());
        process.start();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("bad\\xFF.bmp"), Qt::CaseInsensitive),
                 "the message names the file with its byte escaped");
    }

    void listsAndCountsAsAPlainCountDoes()
    {
        const std::vector<Bgr> first = picture(width_, height_, palette_, 3);
        std::vector<Bgr> many;
        for (int i = 0; i < width_ * height_; ++i)
            many.push_back({std::uint8_t(i), std::uint8_t(i / 7), std::uint8_t(i % 5)});
        write(QStringLiteral("first.bmp"), first);
        write(QStringLiteral("many.bmp"), many);

        Run run = runTool({"--list", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, plainListing(first));
        run = runTool({"-c", "many.bmp"}, dir());
        QCOMPARE(run.out, QStringLiteral("%1\n").arg(plainListing(many).count(QLatin1Char('\n'))));

        // Many files: each block under its file's name, in their order.
        run = runTool({"-j", "3", "-lc", "first.bmp", "many.bmp", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString()); // no progress line on a pipe
        const auto block = [](const QString& name, const QString& listing) {
            return name + QLatin1Char('\n') + listing + QString::number(listing.count(QLatin1Char('\n'))) + QLatin1Char('\n');
        };
        QCOMPARE(run.out, block(QStringLiteral("first.bmp"), plainListing(first))
                              + block(QStringLiteral("many.bmp"), plainListing(many))
                              + block(QStringLiteral("first.bmp"), plainListing(first)));

        // After a swap, the picture written is the one listed.
        std::vector<Bgr> swapped = first;
        for (Bgr& p : swapped)
            p = p == kRed ? kBlue : p == kBlue ? kRed : p;
        run = runTool({"-l", "-r", "#ff0000=#0000ff", "-r", "#0000ff=#ff0000", "-n", "-o", "new.bmp", "first.bmp"}, dir());
        QCOMPARE(run.status, 0);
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
        if (kind == "device" && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            kind = "fifo"; // a device node of one's own takes root
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            // Its reader open first; the picture fits in the pipe's buffer.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
        const auto modeOfTarget = [&] {
            struct stat st {};
            return ::lstat(name.constData(), &st) == 0 ? st.st_mode : mode_t(0);
        };
        const mode_t before = modeOfTarget();
        const QStringList entriesBefore = QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const QString output = kind == "stdout" ? QStringLiteral("-") : QStringLiteral("target");
        const QStringList arguments{"-r", "#ff0000=#0000ff", "-o", output, "in.bmp"};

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
    }

    void aDryRunWritesNothing()
    {
        write(QStringLiteral("dry.bmp"), picture(width_, height_, palette_, 4));
        QDir(dir()).mkpath(QStringLiteral("dry"));
        const Run run = runTool({"-n", "-i", "-d", "dry", "dry.bmp"}, dir());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(QStringLiteral("dry/dry.bmp")), qPrintable(run.out));
        QVERIFY(QDir(folder_.path(QStringLiteral("dry"))).isEmpty());
    }

    void speaksTheLocalesLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("Arabic LANG") << "ar_EG.UTF-8" << QString() << true;
        QTest::newRow("Arabic LC_MESSAGES") << "en_GB.UTF-8" << "ar_SA.UTF-8" << true;
        QTest::newRow("English LC_MESSAGES") << "ar_EG.UTF-8" << "C" << false;
        QTest::newRow("English") << "en_US.UTF-8" << QString() << false;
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
        QTRY_VERIFY_WITH_TIMEOUT(fixture::readFile(first) != "keep me", 20000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("interrupted")));

        // Each target is the whole inverted picture or as it was; the last
        // ones were never reached; nothing half written is left beside them.
        const QImage inverted = fixture::pictureOf(fixture::bitmap24(width_, height_,
                                                                     std::vector<Bgr>(std::size_t(width_ * height_), kBlue)));
        int written = 0;
        const QStringList left = QDir(folder_.path(QStringLiteral("stopped"))).entryList(QDir::Files);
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
        QVERIFY2(screen.contains(QStringLiteral("\r\033[K")) && screen.contains(QStringLiteral(" of 1500 files, ")),
                 qPrintable(screen.left(200)));
        QVERIFY(!screen.contains(QLatin1Char('\n'))); // rewritten in place
        QVERIFY(screen.endsWith(QStringLiteral("\r\033[K")));
        QCOMPARE(QDir(folder_.path(QStringLiteral("tty-out"))).entryList(QDir::Files).size(), kFiles);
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
        QVERIFY2(linked.contains(QStringLiteral("Qt6Core")), qPrintable(linked));
        QVERIFY2(!linked.contains(QStringLiteral("Widgets")), qPrintable(linked));
    }
};

QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
