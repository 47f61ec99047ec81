// The Open command through the real window: what it shows, what it lists,
// the working copy it writes, and what it refuses.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

const Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

// n distinct colours along one row.
QByteArray manyColours(int n)
{
    std::vector<Bgr> pixels;
    for (int i = 0; i < n; ++i)
        pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 77});
    return fixture::bitmap24(n, 1, pixels);
}

// A 3 x 2 picture of three colours; file order is bottom row first.
QByteArray threeColours() { return fixture::bitmap24(3, 2, {kRed, kGreen, kRed, kBlue, kBlue, kGreen}); }

} // namespace

class OpenCommandTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QString write(const QString& name, const QByteArray& bytes) { return folder_.write(name, bytes); }

private slots:
    void listsTheColoursOnTheSwatches()
    {
        Window w;
        const QByteArray original = threeColours();
        const QString path = write("three.bmp", original);
        w.open(path);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.platform.lastFilter, QStringLiteral("\" (*.bmp *.BMP)"));
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kRed), rgb(kGreen), rgb(kBlue)}));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(w.form.swatch(i)->isVisible());
            QCOMPARE(w.form.swatch(i)->colour(), entryColour(w.state(), i));
        }
        QCOMPARE(w.visibleSwatches(), 3);
        QCOMPARE(w.state().SrcName, path.toStdString());
        QCOMPARE(w.form.image1()->picture().size(), QSize(3, 2));
        QCOMPARE(w.form.image1()->size(), QSize(5, 4)); // the picture inside a 1-pixel border
        QCOMPARE(fixture::readFile(path), original);     // the opened file is only read
    }

    void theWorkingCopyIsA24BitBitmapOfThePicture()
    {
        Window w;
        const QByteArray original = fixture::bitmap24(3, 2, {kRed, kGreen, kRed, kBlue, kBlue, kGreen}, '\0');
        w.open(write("three.bmp", original));
        const QByteArray copy = w.workingCopy();
        QCOMPARE(QFileInfo(w.workPath()).fileName(), QStringLiteral("Q.rgn"));
        QCOMPARE(copy.size(), original.size());
        QCOMPARE(copy.left(2), QByteArray("BM"));
        QCOMPARE(copy.mid(10, 4), original.mid(10, 4)); // pixels from offset 54
        QCOMPARE(copy.mid(18, 12), original.mid(18, 12)); // width, height, planes, 24 bits
        QCOMPARE(copy.mid(54), original.mid(54));          // rows bottom-up, zero fill
        QCOMPARE(w.state().RowBytes, 9);
        QCOMPARE(w.state().RowPad, 3);
        QCOMPARE(w.state().ImgHeight, 2);
    }

    void swatchesStopAtTheLastOne_data()
    {
        QTest::addColumn<int>("colours");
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
        w.open(write("many.bmp", manyColours(colours)));
        QCOMPARE(int(w.state().ColorCount), colours);
        QCOMPARE(w.visibleSwatches(), visible);
        QCOMPARE(w.form.swatch(visible - 1)->colour(), entryColour(w.state(), visible - 1));
    }

    void aSecondImageAppendsOnlyItsNewColours()
    {
        Window w;
        w.open(write("three.bmp", threeColours()));
        w.open(write("second.bmp", fixture::bitmap24(2, 2, {kBlue, kBlack, kRed, kWhite})));
        QCOMPARE(w.tableColours(),
                 (QList<ColourValue>{rgb(kRed), rgb(kGreen), rgb(kBlue), rgb(kBlack), rgb(kWhite)}));
        QCOMPARE(w.visibleSwatchColours(), w.tableColours());
        QCOMPARE(w.form.image1()->picture().size(), QSize(2, 2));
    }

    void aCancelOrARefusedFileChangesNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("cancelled dialog") << QString() << QByteArray();
        QTest::newRow("not a picture") << "notes.bmp" << QByteArray("just some text, not a picture\n");
        QTest::newRow("missing file") << "gone.bmp" << QByteArray();
        QTest::newRow("pixels cut short") << "cut.bmp" << fixture::solid24(40, 40, kRed).left(300);
    }
    void aCancelOrARefusedFileChangesNothing()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, contents);
        Window w;
        const QString first = write("three.bmp", threeColours());
        w.open(first);
        const QByteArray copyBefore = w.workingCopy();
        const QImage shownBefore = w.form.image1()->picture();
        const auto tableBefore = w.tableColours();

        QString path;
        if (!answer.isEmpty()) {
            path = folder_.path(answer);
            if (!contents.isEmpty())
                write(answer, contents);
        }
        w.open(path);
        if (path.isEmpty()) {
            QVERIFY(w.platform.errors.isEmpty());
        } else {
            QCOMPARE(w.platform.errors.size(), 1);
            QVERIFY2(w.platform.errors[0].contains(path), qPrintable(w.platform.errors[0]));
        }
        QCOMPARE(w.form.image1()->picture(), shownBefore);
        QCOMPARE(w.tableColours(), tableBefore);
        QCOMPARE(w.visibleSwatches(), 3);
        QCOMPARE(w.workingCopy(), copyBefore);
        QCOMPARE(w.state().SrcName, first.toStdString());
        if (!contents.isEmpty())
            QCOMPARE(fixture::readFile(path), contents);
    }

    void aWorkingCopyThatCannotBeWrittenChangesNothing()
    {
        Window w;
        w.open(write("three.bmp", threeColours()));
        const QByteArray copyBefore = w.workingCopy();
        const QImage shownBefore = w.form.image1()->picture();
        const QString big = write("big.bmp", fixture::solid24(64, 64, kWhite));
        {
            const fixture::FileSizeLimit diskFull(1000);
            w.open(big);
        }
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY2(w.platform.errors[0].contains(w.workPath()), qPrintable(w.platform.errors[0]));
        QCOMPARE(w.workingCopy(), copyBefore);
        QCOMPARE(w.form.image1()->picture(), shownBefore);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kRed), rgb(kGreen), rgb(kBlue)}));
        QCOMPARE(w.visibleSwatches(), 3);
        QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again
    }

    void otherBitmapsOpenWithTheirTrueColours_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Two rows, as the picture shows them: top row red, green; bottom
        // row blue, white. A bottom-up walk lists blue, white, red, green.
        QTest::newRow("32 bits") << fixture::otherBitmap(
            2, 2, 32, {}, QByteArray("\xff\x00\x00\x00\xff\xff\xff\x00\x00\x00\xff\x00\x00\xff\x00\x00", 16));
        const QByteArray palette("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 16);
        QTest::newRow("8-bit palette") << fixture::otherBitmap(2, 2, 8, palette, QByteArray("\x02\x03\x00\x01", 4));
        QTest::newRow("24 bits, top-down") << fixture::otherBitmap(
            2, -2, 24, {}, QByteArray("\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 12));
    }
    void otherBitmapsOpenWithTheirTrueColours()
    {
        QFETCH(QByteArray, bytes);
        Window w;
        const QString path = write("other.bmp", bytes);
        w.open(path);
        QVERIFY2(w.platform.errors.isEmpty(), qPrintable(w.platform.errors.join('\n')));
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(kBlue), rgb(kWhite), rgb(kRed), rgb(kGreen)}));
        // The working copy is the plain 24-bit bottom-up form of the picture.
        const QByteArray copy = w.workingCopy();
        QCOMPARE(copy.mid(54), fixture::bitmap24(2, 2, {kBlue, kWhite, kRed, kGreen}, '\0').mid(54));
        QCOMPARE(w.form.image1()->picture().pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(fixture::readFile(path), bytes);
    }

    void eachWindowHasItsOwnPrivateWorkingCopy()
    {
        Window a, b;
        const QString path = write("three.bmp", threeColours());
        a.open(path);
        b.open(path);
        QVERIFY(a.workPath() != b.workPath());
        for (const Window* w : {&a, &b}) {
            struct stat info {};
            QCOMPARE(::stat(QFileInfo(w->workPath()).path().toLocal8Bit().constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
            QCOMPARE(info.st_uid, ::getuid());
        }
    }

    void theRealOpenDialogReturnsTheChosenFile()
    {
        Window w;
        w.platform.realDialogs = true;
        const QString path = write("CAPITALS.BMP", threeColours());
        QStringList filters;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Window::click(w.form.imgOpen());
        QTRY_COMPARE(w.state().ColorCount, 3);
        QCOMPARE(filters, QStringList{QStringLiteral("\" (*.bmp *.BMP)")});
        QCOMPARE(w.state().SrcName, path.toStdString());
    }
};

QTEST_MAIN(OpenCommandTest)
#include "tst_open_command.moc"
