// Broken, lying and foreign files, a working copy or working folder spoiled
// behind the program's back, working folders others could steer, and a
// file size limit. A file either opens with its true colours, or is
// refused with one Arabic message that names it and says what is wrong,
// and nothing on the screen or in the working copy changes; the opened file
// is never written, and nothing is ever written outside the program's own
// folder.

#include "../support/FileSizeLimit.h"
#include "../support/HostileBitmaps.h"
#include "../support/WindowFixture.h"

#include "Messages.h"
#include "ProcessSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Snapshot;
using fixture::Window;

namespace {

enum class Setup { Contents, Folder, Fifo, Unreadable, DeletedAfterDialog };
enum class Damage { Deleted, Folder, CutInsideTheRows, LinkPlanted, FolderRemoved, FolderReplaced };

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Damage)

namespace {

// Opened before each hostile file: colours that none of them has.
QByteArray firstPicture() { return fixture::bitmap24(2, 1, {{1, 2, 3}, {4, 5, 6}}); }

// The picture in a file as Qt's decoders read it.
QImage decodedByQt(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// `table` after a scan of `picture`: its new colours in the order of the
// walk, bottom row first.
QList<ColourValue> coloursOf(const QImage& picture)
{
    QList<ColourValue> table;
    for (int y = picture.height() - 1; y >= 0; --y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const ColourValue colour = makeColour(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
            if (!table.contains(colour))
                table.append(colour);
        }
    return table;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// What the commands make of the sound picture: the first colour walked
// (swatch 0) becomes kNew; the invert turns greys and swaps red and blue.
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

// Names the picture the test's own program, started again, opens under a
// file size limit.
constexpr const char* kOpenUnderSizeLimit = "VANTREL_TEST_OPEN_UNDER_SIZE_LIMIT";

// A file of the user's elsewhere, which a planted link points at.
const QByteArray kVictim("a document of the user's, which no one may overwrite\n");

// Folders another user could write into, made so for a test and back to
// owner-only afterwards.
class OpenToOthers {
public:
    explicit OpenToOthers(const QString& folder, mode_t mode) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        ::chmod(folder_.constData(), mode);
    }
    ~OpenToOthers() { ::chmod(folder_.constData(), 0700); }

private:
    QByteArray folder_;
};

} // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    static std::unique_ptr<Window> openedWith(const QString& first) { return fixture::windowShowing(first); }

    // The command under test, on swatch 0 or the Invert button; undo and
    // redo first make a step to take back.
    static void prepare(Window& w, const QString& command)
    {
        if (command == "undo" || command == "redo")
            w.replace(0, rgb({9, 9, 9}));
        if (command == "redo")
            Window::click(w.form.imgUndo());
        w.platform.calls.clear();
    }
    static void runCommand(Window& w, const QString& command)
    {
        if (command == "replace")
            w.replace(0, rgb(kNew));
        else if (command == "invert")
            Window::click(w.form.imgRe());
        else if (command == "undo")
            Window::click(w.form.imgUndo());
        else
            Window::click(w.form.imgRedo());
    }

private slots:
    void eachFileOpensTrulyOrIsRefusedByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("refusedBecause");
        for (const auto& c : fixture::hostile::cases())
            QTest::newRow(c.name) << "hostile.bmp" << c.bytes << Setup::Contents << c.refusedBecause;

        // The other formats that open, named .bmp.
        for (const char* format : {"GIF", "ICO", "PPM", "PGM", "PBM", "XBM", "XPM", "JPEG"})
            if (QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
                QTest::addRow("%s renamed .bmp", format) << "foreign.bmp" << fixture::hostile::png(format)
                                                         << Setup::Contents << QString();

        // A GIF of a few bytes whose frame declares 65535 x 65534: refused by
        // its size, the message naming the user's file, not the working copy.
        QTest::newRow("GIF declaring 65535 x 65534")
            << "huge.gif" << QByteArray::fromBase64("R0lGODlhAAAAAAAAACz///4AAAAh+QQBAAAAACwAAAAAAQABAAACAkQBADs=")
            << Setup::Contents << fixture::hostile::kTooLarge;
        if (QImageWriter::supportedImageFormats().contains("jpeg")) {
            // Its data ends half-way: Qt would hand on the picture with its
            // lower part grey.
            QImage photo(64, 64, QImage::Format_RGB32);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    photo.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "JPEG", 90);
            QTest::newRow("JPEG cut short") << "photo.bmp" << bytes.left(bytes.size() / 2) << Setup::Contents
                                            << QStringLiteral("بيانات الصورة في هذا الملف تالفة.");
        }
        {
            // Decoded at 8 bytes a pixel: far more than the same picture at 4.
            QImage deep(700, 400, QImage::Format_RGBA64);
            deep.fill(QColor::fromRgba64(1000, 30000, 65535));
            deep.setPixelColor(5, 5, QColor::fromRgba64(65535, 0, 0));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            deep.save(&buffer, "PNG");
            QTest::newRow("PNG of 16 bits a channel") << "deep.bmp" << bytes << Setup::Contents << QString();
        }

        const QByteArray sound = fixture::hostile::sound();
        QTest::newRow("a folder named x.bmp") << "x.bmp" << QByteArray() << Setup::Folder
                                              << QStringLiteral("هذا مجلد وليس ملفاً.");
        QTest::newRow("a FIFO under a .bmp name, with no writer")
            << "fifo.bmp" << QByteArray() << Setup::Fifo << QStringLiteral("هذا ليس ملفاً عادياً.");
        QTest::newRow("no read permission") << "locked.bmp" << sound << Setup::Unreadable
                                            << QStringLiteral("لا تملك الإذن بالوصول إلى هذا الملف.");
        QTest::newRow("Arabic letters and spaces") << "صورة البحر الأزرق.bmp" << sound << Setup::Contents << QString();
        QTest::newRow("Arabic name, cut short") << "صورة مقطوعة.bmp" << sound.left(70) << Setup::Contents
                                                << fixture::hostile::kCutShort;
        QTest::newRow("deleted between the dialog and the load")
            << "gone.bmp" << sound << Setup::DeletedAfterDialog << QStringLiteral("الملف أو المجلد غير موجود.");
    }
    void eachFileOpensTrulyOrIsRefusedByName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Setup, setup);
        QFETCH(QString, refusedBecause);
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
        const bool opens = refusedBecause.isEmpty();
        // What Qt shows of the file, read before the program gets it.
        const QImage decoded = opens ? decodedByQt(path) : QImage();

        w->open(path);

        if (opens) {
            QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
            const QImage& truth = decoded;
            QVERIFY(!truth.isNull());
            QCOMPARE(fixture::pictureOf(w->workingCopy()), truth);
            // The part in view: the picture area may be smaller than it.
            const QImage shown = w->shown();
            QVERIFY(!shown.isNull());
            QCOMPARE(shown, truth.copy(QRect(QPoint(0, 0), shown.size())));
            QCOMPARE(w->tableColours(), coloursOf(truth));
            QCOMPARE(w->state().SrcName, QFile::encodeName(path).toStdString());
        } else {
            fixture::verifyOneMessageNaming(*w, path);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(w->platform.errors[0].contains(":\n" + refusedBecause), qPrintable(w->platform.errors[0]));
            before.verifyUnchanged(*w);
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

    void aRunLengthPictureThatEndsEarlyShowsPaletteEntryZero()
    {
        // One blue pixel, then the end of the picture: the rest takes
        // palette entry 0, red, the same on every Open. (Qt's reader leaves
        // them to whatever its memory held.)
        const QString path = folder_.write("early.bmp", fixture::hostile::rle8(QByteArray("\x01\x01\x00\x01", 4)));
        auto w = openedWith(path);
        const QByteArray first = w->workingCopy();
        QCOMPARE(first.mid(54), fixture::bitmap24(2, 2, {{255, 0, 0}, {0, 0, 255}, {0, 0, 255}, {0, 0, 255}}, '\0').mid(54));
        w->openGood(path);
        QCOMPARE(w->workingCopy(), first);
    }

    void aFileSwappedForAFifoNeverHoldsTheOpen()
    {
        // Another program swaps the picture's name with a FIFO's, over and
        // over, while the user opens it: each Open shows the picture that
        // was checked, or says it is not a regular file; none waits for a
        // writer that never comes.
        const QString path = folder_.write("swapped.bmp", fixture::hostile::png());
        const QString fifo = folder_.path("swapped.fifo");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QImage truth = decodedByQt(path);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const QByteArray a = QFile::encodeName(path), b = QFile::encodeName(fifo);
            while (!stop)
                ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        });
        int opened = 0, refused = 0;
        for (int i = 0; i < 60; ++i) {
            Window w;
            w.open(path);
            if (w.platform.errors.isEmpty()) {
                ++opened;
                QCOMPARE(w.shown(), truth);
            } else {
                ++refused;
                QVERIFY2(w.platform.errors.size() == 1 && w.platform.errors[0].contains(":\nهذا ليس ملفاً عادياً."),
                         qPrintable(w.platform.errors.join('|')));
            }
        }
        stop = true;
        swapper.join();
        QCOMPARE(opened + refused, 60);
    }

    void aTinyFileDeclaringAHugePictureAsksFirst_data()
    {
        using fixture::hostile::with32;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        // 64 bytes of run-length codes declaring 10000 x 10000: a working
        // copy of 300 MB.
        const QByteArray rle = with32(with32(fixture::hostile::rle8(QByteArray("\x00\x01", 2)), fixture::hostile::kWidth, 10000),
                                      fixture::hostile::kHeight, 10000);
        QTest::newRow("run-length codes declaring 10000 x 10000, No") << rle << true << false;
        QTest::newRow("run-length codes declaring 10000 x 10000, Yes") << rle << true << true;
        // A JPEG of a few hundred bytes declaring 30000 x 30000: asked
        // before anything is decoded.
        QByteArray jpeg = fixture::hostile::png("JPEG");
        const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
        QVERIFY(frame > 0);
        for (int at : {5, 7}) {
            jpeg[frame + at] = char(30000 >> 8);
            jpeg[frame + at + 1] = char(30000 & 0xff);
        }
        QTest::newRow("JPEG declaring 30000 x 30000, No") << jpeg << true << false;
        // 12.5 MB of one bit a pixel: as large a working copy, but only 24
        // times the file.
        const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
        QTest::newRow("1 bit a pixel, 10000 x 10000")
            << fixture::otherBitmap(10000, 10000, 1, palette, QByteArray(1250 * 10000, '\x5a')) << false << true;
    }
    void aTinyFileDeclaringAHugePictureAsksFirst()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        const QString path = folder_.write("declares.bmp", bytes);
        auto w = openedWith(folder_.write("first.bmp", firstPicture()));
        const Snapshot before(*w);
        const QStringList files = entriesOf(QFileInfo(w->workPath()).path());
        w->platform.calls.clear();
        w->platform.answerOpen(path);
        if (asked)
            w->platform.answerYesNo(yes);
        Window::click(w->form.imgOpen());
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        const QStringList questions = w->platform.calls.filter(QStringLiteral("yesno"));
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            const QString& question = questions[0];
            QVERIFY2(question.startsWith("yesno ?") && fixture::hasArabicLetters(question), qPrintable(question));
            // One Return by habit must not make gigabytes.
            QVERIFY(w->platform.lastByReturn == Platform::ByReturn::No);
            QVERIFY2(question.contains(QChar(0x2066) + path + QChar(0x2069)), qPrintable(question));
            QVERIFY2(question.contains(QLocale().toString(300000054 / 1048576.0, 'f', 1))
                         || question.contains(QLocale().toString((54 + 30000.0 * 90000) / 1048576.0, 'f', 1)),
                     qPrintable(question));
        }
        if (yes) {
            QCOMPARE(w->state().SrcName, QFile::encodeName(path).toStdString());
            QCOMPARE(w->workingCopy().size(), 54 + 10000 * 30000);
        } else {
            before.verifyUnchanged(*w);
            QCOMPARE(entriesOf(QFileInfo(w->workPath()).path()), files);
        }
    }

    void aSpoiledWorkingCopyIsReportedAndKept_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Damage>("damage");
        const std::pair<Damage, const char*> damages[] = {{Damage::Deleted, "deleted"},
                                                          {Damage::Folder, "replaced by a folder"},
                                                          {Damage::CutInsideTheRows, "cut inside the rows"},
                                                          {Damage::LinkPlanted, "a link planted at its name"}};
        for (const char* command : {"replace", "invert", "undo", "redo"})
            for (const auto& [damage, name] : damages)
                QTest::addRow("%s, %s", command, name) << QString(command) << damage;
    }
    void aSpoiledWorkingCopyIsReportedAndKept()
    {
        QFETCH(QString, command);
        QFETCH(Damage, damage);
        const QByteArray sourceBytes = fixture::hostile::sound();
        const QString source = folder_.write("sound.bmp", sourceBytes);
        const QString victim = folder_.write("victim.txt", kVictim);
        auto w = openedWith(source);
        prepare(*w, command);
        const QString work = w->workPath();
        const QString workFolder = QFileInfo(work).path();
        const Snapshot before(*w);

        if (damage == Damage::CutInsideTheRows) {
            QVERIFY(QFile::resize(work, 70)); // header and part of the first row
        } else {
            QVERIFY(QFile::remove(work));
            if (damage == Damage::Folder)
                QVERIFY(QDir().mkdir(work));
            if (damage == Damage::LinkPlanted)
                QVERIFY(QFile::link(victim, work));
        }
        const QByteArray spoiled = fixture::readFile(work);
        const QStringList entries = entriesOf(workFolder);

        runCommand(*w, command);

        fixture::verifyOneMessageNaming(*w, work);
        if (QTest::currentTestFailed())
            return;
        // (Of a working copy cut short, the rows that are gone show grey.)
        if (damage != Damage::CutInsideTheRows)
            QCOMPARE(w->shown(), before.shown);
        QCOMPARE(w->tableColours(), before.table);
        QCOMPARE(w->visibleSwatchColours(), before.swatches);
        // Nothing written but what was there: no new file, no byte changed.
        QCOMPARE(fixture::readFile(work), spoiled);
        QCOMPARE(entriesOf(workFolder), entries);
        QCOMPARE(fixture::readFile(victim), kVictim);

        // The next Open brings everything back, and the command then works.
        w->platform.errors.clear();
        if (w->form.document().hasUnsavedChanges()) // the spoiled edits are let go
            w->platform.answerSaveChanges(Platform::SaveChoice::Discard);
        w->openGood(source);
        const QImage picture = decodedByQt(source);
        prepare(*w, command);
        runCommand(*w, command);
        QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
        const QImage expected = command == "replace"                     ? replacedFirstColour(picture)
                                : command == "invert"                    ? inverted(picture)
                                : command == "undo"                      ? picture
                                                                         : fixture::pictureOf(w->workingCopy());
        QCOMPARE(fixture::pictureOf(w->workingCopy()), expected);
        QCOMPARE(w->shown(), expected);
        QCOMPARE(fixture::readFile(source), sourceBytes);
        QCOMPARE(fixture::readFile(victim), kVictim);
    }

    void aReplacedWorkingFolderIsGivenUpAndTheCommandGoesOn_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Damage>("damage");
        for (const char* command : {"replace", "invert", "undo"}) {
            QTest::addRow("%s, folder removed", command) << QString(command) << Damage::FolderRemoved;
            QTest::addRow("%s, folder replaced with a planted link", command) << QString(command) << Damage::FolderReplaced;
        }
    }
    void aReplacedWorkingFolderIsGivenUpAndTheCommandGoesOn()
    {
        QFETCH(QString, command);
        QFETCH(Damage, damage);
        const QString source = folder_.write("sound.bmp", fixture::hostile::sound());
        const QString victim = folder_.write("victim.txt", kVictim);
        auto w = openedWith(source);
        prepare(*w, command);
        const QImage picture = fixture::pictureOf(w->workingCopy());
        const QString oldFolder = QFileInfo(w->workPath()).path();
        QVERIFY(QDir(oldFolder).removeRecursively());
        if (damage == Damage::FolderReplaced) {
            // Someone else makes a folder of the same name, with a link
            // where the working copy was.
            QVERIFY(QDir().mkdir(oldFolder));
            QVERIFY(QFile::link(victim, QDir(oldFolder).filePath("Q.rgn")));
        }
        const QStringList planted = entriesOf(oldFolder);

        runCommand(*w, command);

        // The user is told, once; the picture moves to a fresh folder and
        // the command is done there.
        QCOMPARE(w->platform.errors.size(), 1);
        QVERIFY(fixture::hasArabicLetters(w->platform.errors[0]));
        const QString newFolder = QFileInfo(w->workPath()).path();
        QVERIFY(newFolder != oldFolder);
        QVERIFY2(w->platform.errors[0].contains(newFolder), qPrintable(w->platform.errors[0]));
        // It says that nothing was lost, and does not send the user to open
        // the picture again, which would drop the edits.
        QVERIFY2(w->platform.errors[0].contains(QStringLiteral("لم يضع شيء")), qPrintable(w->platform.errors[0]));
        QVERIFY2(!w->platform.errors[0].contains(QStringLiteral("افتح")), qPrintable(w->platform.errors[0]));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(newFolder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        const QImage expected = command == "replace" ? replacedFirstColour(picture)
                                : command == "invert" ? inverted(picture)
                                                      : fixture::pictureOf(fixture::hostile::sound());
        QCOMPARE(fixture::pictureOf(w->workingCopy()), expected);
        QCOMPARE(w->shown(), expected);
        QCOMPARE(fixture::readFile(victim), kVictim);
        QCOMPARE(entriesOf(oldFolder), planted);
        QCOMPARE(QFileInfo::exists(oldFolder), damage == Damage::FolderReplaced);
        if (damage == Damage::FolderReplaced)
            QVERIFY(QDir(oldFolder).removeRecursively());
    }

    void workingFoldersOthersCouldSteerAreNeverUsed_data()
    {
        QTest::addColumn<mode_t>("runtimeMode");
        QTest::addColumn<mode_t>("tempMode");
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<QString>("because");
        const QString writable = QStringLiteral("يستطيع مستخدمون آخرون الكتابة في هذا المجلد");
        QTest::newRow("both writable by all, not sticky") << mode_t(0777) << mode_t(0777) << uid_t(-1) << writable;
        QTest::newRow("runtime folder readable by others, temporary writable by its group")
            << mode_t(0755) << mode_t(0770) << uid_t(-1) << writable;
        if (::geteuid() == 0) // a folder of someone else's: a throwaway user owns it
            QTest::newRow("both owned by another user") << mode_t(0700) << mode_t(0700) << uid_t(54321)
                                                       << QStringLiteral("يملك هذا المجلد مستخدم آخر");
    }
    void workingFoldersOthersCouldSteerAreNeverUsed()
    {
        QFETCH(mode_t, runtimeMode);
        QFETCH(mode_t, tempMode);
        QFETCH(uid_t, owner);
        QFETCH(QString, because);
        const QString runtime = folder_.path("run"), temp = folder_.path("tmp");
        const OpenToOthers openRuntime(runtime, runtimeMode), openTemp(temp, tempMode);
        if (owner != uid_t(-1)) {
            QCOMPARE(::chown(QFile::encodeName(runtime).constData(), owner, owner), 0);
            QCOMPARE(::chown(QFile::encodeName(temp).constData(), owner, owner), 0);
        }
        const QString source = folder_.write("sound.bmp", fixture::hostile::sound());
        fixture::ScriptedPlatform platform;
        Form1 form(platform, std::make_unique<WorkingFiles>(QFile::encodeName(runtime).toStdString(),
                                                            QFile::encodeName(temp).toStdString()));
        platform.answerOpen(source);
        Window::click(form.imgOpen());
        QCOMPARE(platform.errors.size(), 1);
        QVERIFY2(platform.errors[0].contains(QChar(0x2066) + temp + QChar(0x2069)), qPrintable(platform.errors[0]));
        QVERIFY2(platform.errors[0].contains(because), qPrintable(platform.errors[0]));
        QCOMPARE(form.state().ColorCount, 0);
        QVERIFY(entriesOf(runtime).isEmpty());
        QVERIFY(entriesOf(temp).isEmpty());
        if (owner != uid_t(-1)) {
            QCOMPARE(::chown(QFile::encodeName(runtime).constData(), ::geteuid(), ::getegid()), 0);
            QCOMPARE(::chown(QFile::encodeName(temp).constData(), ::geteuid(), ::getegid()), 0);
        }
    }

    void aFileSizeLimitIsAMessageNotTheEnd()
    {
        // In a process of its own with the signal's default action, as a
        // user's session has it: a working copy past the limit must not
        // end the program.
        const QString source = folder_.write("big.bmp", fixture::solid24(200, 200, {1, 2, 3}));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kOpenUnderSizeLimit), source);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the program was ended by a signal");
        QCOMPARE(child.exitCode(), 0);
    }
};

// The child of aFileSizeLimitIsAMessageNotTheEnd(): opens the picture the
// variable names under a file size limit smaller than its working copy.
// 0 when it was told, with nothing opened.
int openUnderSizeLimit(const QString& source)
{
    std::signal(SIGXFSZ, SIG_DFL);
    prepareProcess();
    const rlimit limit{10000, 10000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Window w;
    w.open(source);
    // Told about the user's picture and the limit, not the working copy.
    const bool told = w.platform.errors.size() == 1 && w.platform.errors[0].contains(vantrel::messages::isolated(source))
        && w.platform.errors[0].contains(vantrel::messages::cause(EFBIG)) && !w.platform.errors[0].contains("Q.rgn");
    return told && w.state().ColorCount == 0 && !QTest::currentTestFailed() ? 0 : 1;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kOpenUnderSizeLimit))
        return openUnderSizeLimit(qEnvironmentVariable(kOpenUnderSizeLimit));
    HostileFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_files.moc"
