// Broken, lying and foreign files, and a working copy or working folder
// spoiled behind the program's back, through the real window. A file either
// opens with the colours Qt decodes from it, or is refused with one Arabic
// message naming it and nothing on the screen or in the working copy
// changes; the opened file is never written.

#include "../support/HostileBitmaps.h"
#include "../support/WindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

enum class Setup { Contents, Folder, Fifo, Unreadable, DeletedAfterDialog };

} // namespace

Q_DECLARE_METATYPE(Setup)

namespace {

// Opened before each hostile file: colours that none of them has.
QByteArray firstPicture() { return fixture::bitmap24(2, 1, {{1, 2, 3}, {4, 5, 6}}); }

// What the user sees, and the working copy; a refusal keeps all of it.
struct Snapshot {
    QImage shown;
    QList<ColourValue> table;
    QList<ColourValue> swatches;
    QByteArray workingCopy;
    std::string source;

    explicit Snapshot(const Window& w)
        : shown(w.form.image1()->picture()), table(w.tableColours()), swatches(w.visibleSwatchColours()),
          workingCopy(w.workingCopy()), source(w.state().SrcName)
    {
    }
};

void verifyUnchanged(const Window& w, const Snapshot& before)
{
    QCOMPARE(w.form.image1()->picture(), before.shown);
    QCOMPARE(w.tableColours(), before.table);
    QCOMPARE(w.visibleSwatchColours(), before.swatches);
    QCOMPARE(w.workingCopy(), before.workingCopy);
    QCOMPARE(w.state().SrcName, before.source);
    QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again
}

// Exactly one message, an Arabic sentence with `path` on a line of its own.
void verifyOneMessageNaming(const Window& w, const QString& path)
{
    QCOMPARE(w.platform.errors.size(), 1);
    const QStringList lines = w.platform.errors[0].split(QLatin1Char('\n'));
    QVERIFY2(fixture::hasArabicLetters(lines[0]), qPrintable(w.platform.errors[0]));
    QVERIFY2(lines.contains(QDir::toNativeSeparators(path)), qPrintable(w.platform.errors[0]));
}

// The picture in a file as Qt's decoders read it, in the window's form.
QImage decodedByQt(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read().convertToFormat(QImage::Format_BGR888);
}

// `table` after a scan of `picture`: its new colours in the order of the
// walk, bottom row first.
QList<ColourValue> withColoursOf(QList<ColourValue> table, const QImage& picture)
{
    for (int y = picture.height() - 1; y >= 0; --y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const ColourValue colour = makeColour(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
            if (!table.contains(colour))
                table.append(colour);
        }
    return table;
}

// The 24-bit bitmap of `picture`: bottom-up rows, zero fill bytes.
QByteArray bitmapOf(const QImage& picture)
{
    std::vector<Bgr> pixels;
    for (int y = picture.height() - 1; y >= 0; --y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            pixels.push_back({std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c))});
        }
    return fixture::bitmap24(picture.width(), picture.height(), pixels, '\0');
}

// The working copy holds `picture`: header fields up to the pixel bytes'
// count, and every row.
void verifyWorkingCopyHolds(const Window& w, const QImage& picture)
{
    const QByteArray copy = w.workingCopy();
    const QByteArray expected = bitmapOf(picture);
    QCOMPARE(copy.size(), expected.size());
    QCOMPARE(copy.left(38), expected.left(38));
    QCOMPARE(copy.mid(54), expected.mid(54));
}

// Sets an environment variable for one scope and puts it back after.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Working folders of this program directly in `folder`.
QStringList workingFoldersIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("vantrel-*")}, QDir::Dirs | QDir::Hidden);
}

// What the replacement and the invert make of a pixel of the sound
// picture: the first colour walked (swatch 0) becomes kNew; greys are
// inverted and red and blue trade places.
const Bgr kNew{200, 100, 0};
QImage replacedFirstColour(QImage picture)
{
    const QRgb first = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == first)
                picture.setPixel(x, y, qRgb(kNew.r, kNew.g, kNew.b));
    return picture;
}
QImage inverted(QImage picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const bool grey = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
            picture.setPixel(x, y, grey ? qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c))
                                        : qRgb(qBlue(c), qGreen(c), qRed(c)));
        }
    return picture;
}

} // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    // A window with `first` opened and nothing reported.
    std::unique_ptr<Window> openedWith(const QString& first)
    {
        auto w = std::make_unique<Window>();
        w->open(first);
        if (!w->platform.errors.isEmpty())
            qFatal("the first picture did not open: %s", qPrintable(w->platform.errors.join('\n')));
        return w;
    }

    static void runCommand(Window& w, const QString& command)
    {
        if (command == "replace") {
            w.platform.answerColour(rgb(kNew));
            w.clickSwatch(0);
        } else {
            Window::click(w.form.imgRe());
        }
    }

private slots:
    void eachFileOpensTrulyOrIsRefusedByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("opens");
        for (const auto& c : fixture::hostile::cases())
            QTest::newRow(c.name) << "hostile.bmp" << c.bytes << Setup::Contents << c.opens;

        const QByteArray sound = fixture::hostile::sound();
        QTest::newRow("a folder named x.bmp") << "x.bmp" << QByteArray() << Setup::Folder << false;
        QTest::newRow("a FIFO under a .bmp name, with no writer") << "fifo.bmp" << QByteArray() << Setup::Fifo << false;
        QTest::newRow("no read permission") << "locked.bmp" << sound << Setup::Unreadable << false;
        QTest::newRow("Arabic letters and spaces") << "صورة البحر الأزرق.bmp" << sound << Setup::Contents << true;
        QTest::newRow("Arabic name, cut short") << "صورة مقطوعة.bmp" << sound.left(70) << Setup::Contents << false;
        QTest::newRow("deleted between the dialog and the load")
            << "gone.bmp" << sound << Setup::DeletedAfterDialog << false;
    }
    void eachFileOpensTrulyOrIsRefusedByName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Setup, setup);
        QFETCH(bool, opens);
        if (setup == Setup::Unreadable && ::geteuid() == 0)
            QSKIP("root reads every file");

        auto w = openedWith(folder_.write("first.bmp", firstPicture()));
        const Snapshot before(*w);
        const QString path = folder_.path(name);
        if (setup == Setup::Folder) {
            QVERIFY(QDir().mkpath(path));
        } else if (setup == Setup::Fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); // a read of it would wait forever
        } else {
            folder_.write(name, bytes);
            if (setup == Setup::Unreadable)
                QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
            if (setup == Setup::DeletedAfterDialog)
                w->platform.afterOpenDialog = [](const QString& chosen) { QFile::remove(chosen); };
        }
        // What Qt shows of the file; read before the program gets it.
        const QImage decoded = opens ? decodedByQt(path) : QImage();

        w->open(path);

        if (opens) {
            QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
            QVERIFY(!decoded.isNull());
            QCOMPARE(w->form.image1()->picture(), decoded);
            QCOMPARE(w->tableColours(), withColoursOf(before.table, decoded));
            QCOMPARE(w->visibleSwatchColours(), w->tableColours());
            verifyWorkingCopyHolds(*w, decoded);
            QCOMPARE(w->state().SrcName, QFile::encodeName(path).toStdString());
        } else {
            verifyOneMessageNaming(*w, path);
            if (QTest::currentTestFailed())
                return;
            verifyUnchanged(*w, before);
        }

        switch (setup) {
        case Setup::Contents:
        case Setup::Unreadable:
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(fixture::readFile(path), bytes);
            break;
        case Setup::Folder:
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(entriesOf(path).isEmpty());
            break;
        case Setup::Fifo: {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY(S_ISFIFO(info.st_mode));
            break;
        }
        case Setup::DeletedAfterDialog:
            QVERIFY(!QFileInfo::exists(path));
            break;
        }
    }

    void aSpoiledWorkingCopyIsReportedAndKept_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("damage");
        // Replacement on a deleted, cut or folder working copy, and Invert
        // on a cut one, are covered beside their commands.
        QTest::newRow("invert, deleted") << "invert" << "deleted";
        QTest::newRow("invert, replaced by a folder") << "invert" << "folder";
        QTest::newRow("invert, cut inside the rows") << "invert" << "cut inside the rows";
        QTest::newRow("replace, cut inside the rows") << "replace" << "cut inside the rows";
        QTest::newRow("invert, working folder removed") << "invert" << "working folder removed";
        QTest::newRow("replace, working folder removed") << "replace" << "working folder removed";
    }
    void aSpoiledWorkingCopyIsReportedAndKept()
    {
        QFETCH(QString, command);
        QFETCH(QString, damage);
        const QByteArray sourceBytes = fixture::hostile::sound();
        const QString source = folder_.write("sound.bmp", sourceBytes);
        auto w = openedWith(source);
        const QString work = w->workPath();
        const QString workFolder = QFileInfo(work).path();
        const Snapshot before(*w);

        if (damage == "deleted") {
            QVERIFY(QFile::remove(work));
        } else if (damage == "folder") {
            QVERIFY(QFile::remove(work));
            QVERIFY(QDir().mkdir(work));
        } else if (damage == "cut inside the rows") {
            QVERIFY(QFile::resize(work, 70)); // header and part of the first row
        } else {
            QVERIFY(QDir(workFolder).removeRecursively());
        }
        const QByteArray spoiled = fixture::readFile(work);
        const QStringList entries = entriesOf(workFolder);

        runCommand(*w, command);

        verifyOneMessageNaming(*w, work);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->form.image1()->picture(), before.shown);
        QCOMPARE(w->tableColours(), before.table);
        QCOMPARE(w->visibleSwatchColours(), before.swatches);
        QVERIFY(!w->state().Reopening);
        // Nothing written but what was there: no new file, no byte changed.
        QCOMPARE(fixture::readFile(work), spoiled);
        QCOMPARE(entriesOf(workFolder), entries);
        QCOMPARE(QFileInfo(work).isDir(), damage == "folder");
        QCOMPARE(QFileInfo::exists(workFolder), damage != "working folder removed");
        if (damage == "folder")
            QVERIFY(entriesOf(work).isEmpty());

        // The next Open brings everything back, and the command then works.
        w->platform.errors.clear();
        w->open(source);
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        const QImage picture = decodedByQt(source);
        verifyWorkingCopyHolds(*w, picture);
        runCommand(*w, command);
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        verifyWorkingCopyHolds(*w, command == "replace" ? replacedFirstColour(picture) : inverted(picture));
        QCOMPARE(w->form.image1()->picture(), decodedByQt(w->workPath()));
        QCOMPARE(fixture::readFile(source), sourceBytes);
    }

    void aRemovedWorkingFolderIsMadeAgainByTheNextOpen()
    {
        const QString source = folder_.write("sound.bmp", fixture::hostile::sound());
        auto w = openedWith(folder_.write("first.bmp", firstPicture()));
        const QString oldFolder = QFileInfo(w->workPath()).path();
        QVERIFY(QDir(oldFolder).removeRecursively());

        w->open(source);
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        const QString folder = QFileInfo(w->workPath()).path();
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(!QFileInfo::exists(oldFolder));
        verifyWorkingCopyHolds(*w, decodedByQt(source));
        QCOMPARE(w->state().ColorCount, 6); // two from the first picture, four new
    }

    void withNowhereToMakeAWorkingFolderTheOpenSaysWhere()
    {
        const QString source = folder_.write("sound.bmp", fixture::hostile::sound());
        auto w = openedWith(folder_.write("first.bmp", firstPicture()));
        QVERIFY(QDir(QFileInfo(w->workPath()).path()).removeRecursively());
        const Snapshot before(*w);
        const QString missing = folder_.path("missing/tmp");
        const QStringList atTheRoot = workingFoldersIn(QStringLiteral("/"));
        {
            const EnvironmentOverride tmp("TMPDIR", QFile::encodeName(missing));
            const EnvironmentOverride runtime("XDG_RUNTIME_DIR", QFile::encodeName(folder_.path("missing/run")));
            w->open(source);
        }
        verifyOneMessageNaming(*w, missing);
        if (QTest::currentTestFailed())
            return;
        const QStringList lines = w->platform.errors[0].split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // the sentence, the place, and why
        QVERIFY2(fixture::hasArabicLetters(lines[2]), qPrintable(lines[2]));
        verifyUnchanged(*w, before);
        QVERIFY(!QFileInfo::exists(folder_.path("missing")));
        QCOMPARE(workingFoldersIn(QStringLiteral("/")), atTheRoot); // nowhere else either

        // With the temporary folder back, Open works again.
        w->platform.errors.clear();
        w->open(source);
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        verifyWorkingCopyHolds(*w, decodedByQt(source));
    }
};

QTEST_MAIN(HostileFilesTest)
#include "tst_hostile_files.moc"
