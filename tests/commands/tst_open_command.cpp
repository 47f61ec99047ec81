// The Open command through the real window: what it shows, what it lists,
// the working copy it writes, and where its dialog starts.

#include "../support/DescriptorsLeft.h"
#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// Members run blue, green, red, the order a 24-bit bitmap stores them in, so {0, 0, 255} is red
// and {255, 0, 0} blue.
const Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

// n distinct colours along one row.
QByteArray manyColours(int n, std::uint8_t red = 77)
{
    std::vector<Bgr> pixels;
    // The index is split over blue (low byte) and green (high byte): i = 300 gives blue 44, green
    // 1. Colours therefore stay distinct up to 65536; beyond that they repeat.
    for (int i = 0; i < n; ++i)
        pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), red});
    return fixture::bitmap24(n, 1, pixels);
}

// A 3 x 2 picture of three colours; file order is bottom row first.
QByteArray threeColours() { return fixture::bitmap24(3, 2, {kRed, kGreen, kRed, kBlue, kBlue, kGreen}); }

// A name, then the patterns, kept in their order by a left-to-right
// isolate (see tst_qt_dialogs).
const QString kFilter = QStringLiteral("صور نقطية ") + QChar(0x2066) + QStringLiteral("(*.bmp *.dib)");

} // namespace

// Each test makes its own Window, while the picture files go into the one folder_. Answers for a
// dialog are set on w.platform before the click that opens it.
class OpenCommandTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QString write(const QString& name, const QByteArray& bytes) { return folder_.write(name, bytes); }

private slots:
    void listsTheColoursOnTheSwatchesAndShowsThePicture()
    {
        Window w;
        const QByteArray original = threeColours();
        const QString path = write("three.bmp", original);
        w.openGood(path);
        QCOMPARE(w.platform.lastFilter, kFilter);
        // Colours are listed in the order the stored pixels first show them, repeats left out:
        // red, green, red, blue, blue, green gives red, green, blue.
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kRed), rgb(kGreen), rgb(kBlue)}));
        QCOMPARE(w.visibleSwatchColours(), w.tableColours());
        QCOMPARE(w.state().SrcName, path.toStdString());
        QCOMPARE(w.form.image1()->pictureSize(), QSize(3, 2));
        QCOMPARE(w.shown(), fixture::pictureOf(w.workingCopy()));
        QCOMPARE(w.shown().pixel(0, 0), qRgb(0, 0, 255)); // the top row is stored last
        QCOMPARE(fixture::readFile(path), original);      // the opened file is only read
        QVERIFY(!w.form.imgUndo()->isEnabled());
    }

    void theWorkingCopyIsA24BitBitmapOfThePicture()
    {
        Window w;
        // Three pixels take 9 bytes and a stored row 12, so each row ends in three fill bytes.
        // They are asked for as zeros because the comparison from offset 54 takes them in.
        const QByteArray original = fixture::bitmap24(3, 2, {kRed, kGreen, kRed, kBlue, kBlue, kGreen}, '\0');
        w.openGood(write("three.bmp", original));
        const QByteArray copy = w.workingCopy();
        QCOMPARE(QFileInfo(w.workPath()).fileName(), QStringLiteral("Q.rgn"));
        QCOMPARE(copy.size(), original.size());
        QCOMPARE(copy.left(2), QByteArray("BM"));
        QCOMPARE(copy.mid(10, 4), original.mid(10, 4)); // pixels from offset 54
        QCOMPARE(copy.mid(18, 12), original.mid(18, 12)); // width, height, planes, 24 bits
        QCOMPARE(copy.mid(54), original.mid(54));          // rows bottom-up, zero fill
        // The 9 is the bytes of a row's pixels, 3 x 3, not the 12 of the stored row.
        QCOMPARE(w.form.document().geometry(), (vantrel::Geometry{9, 2, 3}));
    }

    void swatchesStopAtTheLastOne_data()
    {
        QTest::addColumn<int>("colours");
        // What the swatches can show, which parts from the number of colours past 384: the rows
        // sit one below the limit, on it and well over it.
        QTest::addColumn<int>("visible");
        QTest::newRow("383") << 383 << 383;
        QTest::newRow("exactly 384") << 384 << 384;
        QTest::newRow("500") << 500 << 384;
    }
    void swatchesStopAtTheLastOne()
    {
        QFETCH(int, colours);
        QFETCH(int, visible);
        Window w;
        w.openGood(write("many.bmp", manyColours(colours)));
        // The table goes on counting where the swatches stop: with 500 colours it holds 500 and
        // 384 are visible.
        QCOMPARE(int(w.state().ColorCount), colours);
        QCOMPARE(w.visibleSwatches(), visible);
        // Swatch and table entry share an index. For both 384 and 500 colours this looks at index
        // 383, the last swatch.
        QCOMPARE(w.form.swatch(visible - 1)->colour(), entryColour(w.state(), visible - 1));
    }

    void eachOpenListsTheColoursOfItsOwnPicture_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("after three colours") << threeColours();
        // Far longer than the second picture's table, so entries left over from it would show. Its
        // red of 5 keeps its colours apart from the second picture's four.
        QTest::newRow("after a full table") << manyColours(1100, 5);
    }
    void eachOpenListsTheColoursOfItsOwnPicture()
    {
        QFETCH(QByteArray, first);
        Window w;
        w.openGood(write("first.bmp", first));
        w.openGood(write("second.bmp", fixture::bitmap24(2, 2, {kBlue, kBlack, kRed, kWhite})));
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kBlue), rgb(kBlack), rgb(kRed), rgb(kWhite)}));
        QCOMPARE(w.visibleSwatchColours(), w.tableColours());
        // Entry 4 is the first one past the four colours. After the 1100-colour picture it held a
        // colour, so the mark proves that the old entries were cleared.
        QCOMPARE(w.state().RedTab[4], EmptyMark);
        QCOMPARE(w.shown().size(), QSize(2, 2));
    }

    void aCancelledDialogChangesNothing()
    {
        Window w;
        w.openGood(write("three.bmp", threeColours()));
        // Taken after the picture is open and before the click, so that it holds the state the
        // cancelled dialog must leave.
        const fixture::Snapshot before(w);
        w.platform.cancelOpen();
        Window::click(w.form.imgOpen());
        QVERIFY(w.platform.errors.isEmpty());
        before.verifyUnchanged(w);
    }

    void aWorkingCopyThatCannotBeWrittenChangesNothing_data()
    {
        QTest::addColumn<bool>("blockedName");
        QTest::newRow("the disk full while it is written") << false;
        QTest::newRow("no descriptor left for its file") << true;
    }
    void aWorkingCopyThatCannotBeWrittenChangesNothing()
    {
        QFETCH(bool, blockedName);
        // Only the descriptor row is skipped; the full disk is still tried.
        if (blockedName && !fixture::kDescriptorsLeftToTheProgram)
            QSKIP("the sanitizers need descriptors of their own");
        Window w;
        w.openGood(write("three.bmp", threeColours()));
        const fixture::Snapshot before(w);
        // Written before either limit is set up, since the limit would hit this write too. With 64
        // x 192 pixel bytes after the 54 of the headers it is 12342 bytes long, well over the 1000
        // allowed below.
        const QString big = write("big.bmp", fixture::solid24(64, 64, kWhite));
        if (blockedName) {
            // One descriptor left: the picture's file takes it, and the
            // new copy's file cannot be made.
            const fixture::DescriptorsLeft one(1);
            w.open(big);
        } else {
            // The limit lasts as long as this object, so the block ends before the checks.
            const fixture::FileSizeLimit diskFull(1000);
            w.open(big);
        }
        // Told about the picture the user chose, not the program's own copy.
        fixture::verifyOneMessageNaming(w, big);
        QVERIFY2(!w.platform.errors[0].contains(QStringLiteral("Q.rgn")), qPrintable(w.platform.errors[0]));
        before.verifyUnchanged(w);
        // The pattern has a star on both sides of the suffix so that a half-written copy under a
        // longer or shorter variant of the name would be listed as well.
        QCOMPARE(QDir(QFileInfo(w.workPath()).path()).entryList({"*.rgn*"}, QDir::Files), QStringList{"Q.rgn"});
    }

    void variantsOpenWithTheirTrueColours_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Two rows, as the picture shows them: top row red, green; bottom
        // row blue, white. A bottom-up walk lists blue, white, red, green.
        QTest::newRow("32 bits") << fixture::otherBitmap(
            2, 2, 32, {}, QByteArray("\xff\x00\x00\x00\xff\xff\xff\x00\x00\x00\xff\x00\x00\xff\x00\x00", 16));
        // The length is given because the data holds zero bytes: without it QByteArray would stop
        // at the first one, here the very first byte.
        const QByteArray palette("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 16);
        QTest::newRow("8-bit palette") << fixture::otherBitmap(2, 2, 8, palette, QByteArray("\x02\x03\x00\x01", 4));
        // The negative height marks rows stored top first, so here the top row leads the data.
        QTest::newRow("24 bits, top-down") << fixture::otherBitmap(
            2, -2, 24, {}, QByteArray("\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 12));
    }
    void variantsOpenWithTheirTrueColours()
    {
        QFETCH(QByteArray, bytes);
        Window w;
        const QString path = write("other.bmp", bytes);
        w.openGood(path);
        // One list serves all three rows: the order follows the picture from its bottom row up,
        // however the file stores it.
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kBlue), rgb(kWhite), rgb(kRed), rgb(kGreen)}));
        // The working copy is the plain 24-bit bottom-up form of the picture.
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(2, 2, {kBlue, kWhite, kRed, kGreen}, '\0').mid(54));
        QCOMPARE(w.shown(), fixture::pictureOf(w.workingCopy()));
        QCOMPARE(fixture::readFile(path), bytes);
    }

    void eachWindowHasItsOwnPrivateWorkingCopy()
    {
        // Both windows are alive at once and open the same file, so a shared working copy would
        // show as equal paths.
        Window a, b;
        const QString path = write("three.bmp", threeColours());
        a.openGood(path);
        b.openGood(path);
        QVERIFY(a.workPath() != b.workPath());
        for (const Window* w : {&a, &b}) {
            struct stat info {};
            // The folder is examined, not the copy in it.
            QCOMPARE(::stat(QFile::encodeName(QFileInfo(w->workPath()).path()).constData(), &info), 0);
            // The mask drops the file type bits and leaves the permissions: all for the owner,
            // none for anyone else.
            QCOMPARE(info.st_mode & 0777, 0700u);
            QCOMPARE(info.st_uid, ::getuid());
        }
    }

    void theDialogStartsWhereTheLastPictureWas()
    {
        Window w;
        // Cancelling still records the folder the dialog was given, without opening a picture that
        // would change it.
        w.platform.cancelOpen();
        Window::click(w.form.imgOpen());
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The expected folder depends on the machine: home stands in where there is no pictures
        // folder.
        QCOMPARE(w.platform.lastFolder, QDir(pictures).exists() ? pictures : QDir::homePath());
        const QString path = write("three.bmp", threeColours());
        w.openGood(path);
        w.platform.cancelOpen();
        Window::click(w.form.imgOpen());
        QCOMPARE(w.platform.lastFolder, QFileInfo(path).absolutePath());
    }

    // The file dialogs start in the folder of the last picture opened or
    // saved, in this run or the one before, and list the folders used; a
    // folder that is gone is passed over.
    void theDialogsRememberTheirFoldersAcrossStarts()
    {
        // Made before the first window and kept to the end, so that every start below reads the
        // same settings.
        const fixture::ConfigFolder config;
        const fixture::Folder opened, saved;
        const QString path = opened.write("three.bmp", threeColours());
        const QString openedIn = QFileInfo(path).absolutePath(), savedIn = QFileInfo(saved.path("out.bmp")).absolutePath();
        {
            // The block's end destroys the window, which stands for the end of a run.
            Window first;
            first.openGood(path);
            first.platform.answerYesNo(true);
            first.platform.answerSave(saved.path("out.bmp"));
            Window::click(first.form.imgSave());
            // The save dialog was shown before its answer was known, so it lists only the folder
            // of the opened picture.
            QCOMPARE(first.platform.lastRecent, QStringList{openedIn});
        }
        // Each call is a new start. Its dialog is cancelled, so asking adds no folder to the list.
        const auto openDialog = [] {
            Window w;
            w.platform.cancelOpen();
            Window::click(w.form.imgOpen());
            return std::pair(w.platform.lastFolder, w.platform.lastRecent);
        };
        QCOMPARE(openDialog(), std::pair(savedIn, QStringList{savedIn, openedIn}));
        // With the most recent folder gone, the next start must fall back to the one before it and
        // list that alone.
        QVERIFY(QDir(savedIn).removeRecursively());
        QCOMPARE(openDialog(), std::pair(openedIn, QStringList{openedIn}));
    }

    void theRealOpenDialogReturnsTheChosenFile()
    {
        Window w;
        w.platform.realDialogs = true;
        const QString path = write("CAPITALS.BMP", threeColours());
        QStringList filters;
        // Set up before the click, as the dialog is answered from inside this callback.
        fixture::whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            dialog->selectFile(path);
            // Called by name because accept is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Window::click(w.form.imgOpen());
        // Waits with the event loop running, so the picture need not be open when the click
        // returns.
        QTRY_COMPARE(w.state().ColorCount, 3);
        QCOMPARE(filters, QStringList{kFilter});
        QCOMPARE(w.state().SrcName, path.toStdString());
    }
};

QTEST_MAIN(OpenCommandTest)
#include "tst_open_command.moc"
