// Colour replacement: picking by swatch or by the picture, the colour
// dialog, and the rewrite of the working copy.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QTimer>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

const Bgr A{10, 20, 30}, B{40, 50, 60}, C{70, 80, 90}, N{200, 100, 0};

// 3 x 2, file order (bottom row first): A B A / C A B. Table: A, B, C.
std::vector<Bgr> picture() { return {A, B, A, C, A, B}; }

std::vector<Bgr> replaced(std::vector<Bgr> pixels, Bgr from, Bgr to)
{
    for (Bgr& p : pixels)
        if (p == from)
            p = to;
    return pixels;
}

// The working copy's pixel rows must equal these pixels (fill bytes 0).
QByteArray rowsOf(const std::vector<Bgr>& pixels) { return fixture::bitmap24(3, 2, pixels, '\0').mid(54); }

} // namespace

class ColourReplacementTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString source_;
    QByteArray sourceBytes_;

    // A window with the test picture open.
    std::unique_ptr<Window> opened()
    {
        auto w = std::make_unique<Window>();
        w->open(source_);
        return w;
    }
    static void verifyDisplayShowsWorkingCopy(const Window& w)
    {
        QCOMPARE(w.form.image1()->picture(), fixture::ScriptedPlatform().loadPicture(w.workPath()));
    }

private slots:
    void init()
    {
        source_ = dir_.filePath("picture.bmp");
        sourceBytes_ = fixture::bitmap24(3, 2, picture());
        QVERIFY(fixture::writeFile(source_, sourceBytes_));
    }
    void cleanup() { QCOMPARE(fixture::readFile(source_), sourceBytes_); } // never written

    void replacingByAPresentColourMergesTheSwatches()
    {
        auto w = opened();
        w->platform.answerColour(rgb(B));
        w->clickSwatch(0);
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #1e140a"));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, B)));
        QCOMPARE(w->tableColours(), (QList<ColourValue>{rgb(A), rgb(B), rgb(C)}));
        QCOMPARE(w->visibleSwatchColours(), (QList<ColourValue>{rgb(B), rgb(B), rgb(C)}));
        verifyDisplayShowsWorkingCopy(*w);

        // A pick on a B pixel now handles both swatches, lower index first.
        w->platform.calls.clear();
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->platform.answerColour(rgb(N));
        w->pressPicture(1, 1); // picture row 1 is the file's first row: B
        QCOMPARE(w->platform.calls, (QStringList{"colour #3c3228", "colour #3c3228"}));
        QCOMPARE(w->visibleSwatchColours(), (QList<ColourValue>{rgb(B), rgb(N), rgb(C)}));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(replaced(picture(), A, B), B, N)));
        QVERIFY(w->platform.allAnswered());
    }

    void aSecondReplacementOnTheSameSwatchRewritesNothing()
    {
        auto w = opened();
        w->platform.answerColour(rgb(N));
        w->clickSwatch(2);
        const QByteArray afterFirst = w->workingCopy();
        w->platform.answerColour(rgb(A));
        w->clickSwatch(2);
        QCOMPARE(w->workingCopy(), afterFirst); // no pixel has C any more
        QCOMPARE(w->form.swatch(2)->colour(), rgb(A));
    }

    void cancelAndTheSameColourWriteNothing_data()
    {
        QTest::addColumn<ColourValue>("answer");
        QTest::newRow("cancel") << fixture::ScriptedPlatform::kCancel;
        QTest::newRow("same colour") << rgb(B);
    }
    void cancelAndTheSameColourWriteNothing()
    {
        QFETCH(ColourValue, answer);
        auto w = opened();
        const QByteArray before = w->workingCopy();
        w->platform.savedFiles.clear();
        w->platform.answerColour(answer);
        w->clickSwatch(1);
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #3c3228"));
        QVERIFY(w->platform.savedFiles.isEmpty()); // no scratch file
        QCOMPARE(w->workingCopy(), before);
        QCOMPARE(w->form.swatch(1)->colour(), rgb(B));
    }

    void theScratchFileLivesBesideTheWorkingCopyAndGoes()
    {
        auto w = opened();
        w->platform.savedFiles.clear();
        w->platform.answerColour(rgb(N));
        w->clickSwatch(0);
        QCOMPARE(w->platform.savedFiles.size(), 1);
        const QFileInfo scratch(w->platform.savedFiles[0]);
        QCOMPARE(scratch.fileName(), QStringLiteral("Time.rgn"));
        QCOMPARE(scratch.path(), QFileInfo(w->workPath()).path());
        QVERIFY(!scratch.exists());
    }

    void picksThatMatchNoSwatchDoNothing_data()
    {
        QTest::addColumn<QPoint>("at"); // in Image1's own coordinates
        QTest::newRow("on the border") << QPoint(0, 0);
        QTest::newRow("right of the picture") << QPoint(10, 1);
    }
    void picksThatMatchNoSwatchDoNothing()
    {
        QFETCH(QPoint, at);
        auto w = opened();
        w->form.image1()->resize(30, 30); // room outside the picture
        QTest::mousePress(w->form.image1(), Qt::LeftButton, {}, at);
        QVERIFY(w->platform.calls == QStringList{"open"});
    }

    void aPickOnAColourNoSwatchShowsDoesNothing()
    {
        auto w = opened();
        const Bgr M{1, 1, 2};
        w->platform.answerColour(rgb(N));
        w->clickSwatch(2); // the C pixel becomes N
        w->platform.answerColour(rgb(M));
        w->clickSwatch(2); // rewrites nothing, but the swatch now shows M
        w->platform.calls.clear();
        w->pressPicture(0, 0); // the N pixel: no swatch shows N
        QVERIFY(w->platform.calls.isEmpty());
        QVERIFY(w->platform.allAnswered());
    }

    void aSwatchTakingTheFocusSelectsIt()
    {
        auto w = opened();
        w->form.swatch(1)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(w->state().selectedIndex(), 1);
        QVERIFY(w->platform.calls == QStringList{"open"}); // focus alone replaces nothing
    }

    void aClickAfterAPickActsOnTheClickedSwatch()
    {
        auto w = opened();
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->clickSwatch(0); // swatch 0 has the focus now
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(0, 0); // C: selects swatch 2
        QCOMPARE(w->state().selectedIndex(), 2);
        w->platform.answerColour(rgb(N));
        w->clickSwatch(0); // no new focus event
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #1e140a"));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
    }

    void aBrokenWorkingCopyIsReportedAndKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("cut to 10 bytes") << "cut";
        QTest::newRow("replaced by a folder") << "folder";
    }
    void aBrokenWorkingCopyIsReportedAndKept()
    {
        QFETCH(QString, damage);
        auto w = opened();
        const QString work = w->workPath();
        QFile::remove(work);
        if (damage == "cut")
            QVERIFY(fixture::writeFile(work, QByteArray(10, 'x')));
        else if (damage == "folder")
            QVERIFY(QDir().mkdir(work));
        const QByteArray damaged = fixture::readFile(work);

        w->platform.answerColour(rgb(N));
        w->clickSwatch(0);
        QCOMPARE(w->platform.errors.size(), 1);
        QVERIFY(w->platform.errors[0].contains(work));
        QCOMPARE(w->form.swatch(0)->colour(), rgb(A)); // its old colour again
        QCOMPARE(fixture::readFile(work), damaged);
        QCOMPARE(QFileInfo(work).exists(), damage != "deleted");
        QDir().rmdir(work);

        // The next Open brings everything back.
        w->open(source_);
        QCOMPARE(w->workingCopy().mid(54), rowsOf(picture()));
        w->platform.answerColour(rgb(N));
        w->clickSwatch(0);
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
    }

    void aScratchFileThatCannotBeWrittenChangesNothing()
    {
        auto w = opened();
        const QByteArray before = w->workingCopy();
        w->platform.answerColour(rgb(N));
        {
            const fixture::FileSizeLimit diskFull(40); // less than a bitmap's header
            w->clickSwatch(0);
        }
        QCOMPARE(w->platform.errors.size(), 1);
        QVERIFY(w->platform.errors[0].contains(QStringLiteral("Time.rgn")));
        QCOMPARE(w->form.swatch(0)->colour(), rgb(A));
        QCOMPARE(w->workingCopy(), before);
    }

    void withNothingOpenNothingHappens()
    {
        Window w;
        w.form.image1()->resize(30, 30);
        QTest::mousePress(w.form.image1(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w.platform.calls.isEmpty());
    }

    void theRealColourDialogChoosesTheNewColour()
    {
        auto w = opened();
        w->platform.realDialogs = true;
        QColor startedAt;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            startedAt = dialog->currentColor();
            dialog->setCurrentColor(QColor(redOf(rgb(N)), greenOf(rgb(N)), blueOf(rgb(N))));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w->clickSwatch(0);
        QTRY_COMPARE(w->form.swatch(0)->colour(), rgb(N));
        QCOMPARE(startedAt, QColor(30, 20, 10));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
    }
};

QTEST_MAIN(ColourReplacementTest)
#include "tst_colour_replacement.moc"
