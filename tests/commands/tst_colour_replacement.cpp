// Colour replacement: picking by swatch or by the picture, the colour
// dialog, the rewrite of the working copy, and swatches that always stand
// for the pixels they show.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include "Messages.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QTimer>

#include <set>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// Drives a whole window through clicks on swatches and presses on the picture, while a scripted
// platform answers the colour dialog and records each call with the colour the dialog started at.
// After a replacement the tests compare the working copy's pixel bytes, the table and swatch
// colours, and the picture shown, so that the three cannot part ways. Expected pixels come from a
// plain replacement over a vector. The opened source file is compared with its first bytes after
// every test.
const Bgr A{10, 20, 30}, B{40, 50, 60}, C{70, 80, 90}, N{200, 100, 0}, M{1, 1, 2};

// 3 x 2, file order (bottom row first): A B A / C A B. Table: A, B, C.
std::vector<Bgr> picture() { return {A, B, A, C, A, B}; }

// Takes the pixels by value and returns the changed copy, so calls can be nested to model one
// replacement after another.
std::vector<Bgr> replaced(std::vector<Bgr> pixels, Bgr from, Bgr to)
{
    for (Bgr& p : pixels)
        if (p == from)
            p = to;
    return pixels;
}

// The working copy's pixel rows must equal these pixels (fill bytes 0).
QByteArray rowsOf(const std::vector<Bgr>& pixels) { return fixture::bitmap24(3, 2, pixels, '\0').mid(54); }

// Viewport points of the picture's pixels: picture row 0 is the file's
// last row.
const QPoint kPixelB(1, 1), kPixelC(0, 0);

} // namespace

class ColourReplacementTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QString source_;
    // Kept from init, so that cleanup has the original bytes to compare the file with.
    QByteArray sourceBytes_;

    // Each test gets a window of its own, with no history or selection left from another.
    std::unique_ptr<Window> opened() { return fixture::windowShowing(source_); }
    static void verifyShowsWorkingCopy(const Window& w) { QCOMPARE(w.shown(), fixture::pictureOf(w.workingCopy())); }
    // The point is in the picture's pixels counted from the top, while the file stores the bottom
    // row first.
    static void pick(Window& w, QPoint pixel) { w.pressPicture(pixel.x(), pixel.y()); }

private slots:
    void init()
    {
        sourceBytes_ = fixture::bitmap24(3, 2, picture());
        source_ = folder_.write("picture.bmp", sourceBytes_);
    }
    void cleanup() { QCOMPARE(fixture::readFile(source_), sourceBytes_); } // never written

    void aReplacementRewritesThePixelsAndTheSwatchTakesTheColour()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        // The channels are stored blue first, so A, {10, 20, 30}, is red 30, green 20, blue 10:
        // 1e, 14, 0a.
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #1e140a"));
        // The first 54 bytes are the header; only the pixel rows are compared.
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
        // The new colour takes the place of the old one in the table; the other entries do not
        // move.
        QCOMPARE(w->tableColours(), (QList<ColourValue>{rgb(N), rgb(B), rgb(C)}));
        QCOMPARE(w->visibleSwatchColours(), w->tableColours());
        verifyShowsWorkingCopy(*w);
        QVERIFY(w->form.imgUndo()->isEnabled());
    }

    void aSecondReplacementOnTheSameSwatchActsOnTheNewColour()
    {
        auto w = opened();
        w->replace(2, rgb(N));
        w->replace(2, rgb(M));
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #0064c8")); // the dialog starts at N
        // The outcome is as if C had been replaced by M directly, with nothing of N left.
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), C, M)));
        QCOMPARE(w->tableColours(), (QList<ColourValue>{rgb(A), rgb(B), rgb(M)}));
        // And its pixels can be picked.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        pick(*w, kPixelC);
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #020101"));
    }

    void swatchesOfOneColourStandForTheSamePixels()
    {
        auto w = opened();
        w->replace(0, rgb(B)); // A by B, with B present
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, B)));
        // The entries are not merged when they come to the same colour: both stay, each in its
        // place.
        QCOMPARE(w->tableColours(), (QList<ColourValue>{rgb(B), rgb(B), rgb(C)}));
        QCOMPARE(w->visibleSwatchColours(), w->tableColours());

        // A pick on a B pixel asks once, and both swatches take the colour.
        w->platform.calls.clear();
        w->platform.answerColour(rgb(N));
        pick(*w, kPixelB);
        // The whole list is compared, so a second dialog for the second swatch would fail.
        QCOMPARE(w->platform.calls, QStringList{"colour #3c3228"});
        QCOMPARE(w->visibleSwatchColours(), (QList<ColourValue>{rgb(N), rgb(N), rgb(C)}));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(replaced(picture(), A, B), B, N)));

        // So does a click on either of them.
        w->platform.calls.clear();
        w->replace(1, rgb(M));
        QCOMPARE(w->platform.calls, QStringList{"colour #0064c8"});
        QCOMPARE(w->visibleSwatchColours(), (QList<ColourValue>{rgb(M), rgb(M), rgb(C)}));
        // Written out by hand: every A and B has ended as M, and only the one C is left of the
        // first picture.
        QCOMPARE(w->workingCopy().mid(54), rowsOf({M, M, M, C, M, M}));
        verifyShowsWorkingCopy(*w);
    }

    void aColourPastTheFullTableIsCountedWhenASwatchTakesIt()
    {
        // 1100 colours, each twice but the first thrice: the table is full
        // before colour 1050 is met, so that colour has no entry.
        std::vector<Bgr> pixels;
        for (int i = 0; i < 1100; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 9});
        // Pixel 1 of the second row takes colour 0 in place of colour 1. That gives colour 0 three
        // pixels and leaves colour 1 with one.
        for (int i = 0; i < 1100; ++i)
            pixels.push_back(i == 1 ? pixels[0] : pixels[std::size_t(i)]);
        Window w;
        w.openGood(folder_.write("full.bmp", fixture::bitmap24(1100, 2, pixels)));
        const ColourValue first = rgb(pixels[0]), past = rgb(pixels[1050]);
        QVERIFY(!w.state().Listed.contains(past));
        QCOMPARE(w.state().Listed.pixels(first), 3);
        w.replace(0, past);
        // The swatch brings its 3 pixels to the 2 that colour 1050 already had. Those 2 were not
        // in the table, so they have to be counted when the entry takes the colour.
        QCOMPARE(w.state().Listed.pixels(past), 3 + 2);
        // Colour 0 is gone and colour 1050 was there already, so 1100 becomes 1099.
        QCOMPARE(w.state().Present.distinct(), 1099);
        Window::click(w.form.imgUndo());
        QCOMPARE(w.state().Listed.pixels(first), 3);
        // Undo must take the entry away again and not merely lower its count.
        QVERIFY(!w.state().Listed.contains(past));
        QCOMPARE(w.state().Present.distinct(), 1100);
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
        // Taken before the click, so that it holds the state both answers must leave as it was.
        const fixture::Snapshot before(*w);
        w->replace(1, answer);
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #3c3228"));
        before.verifyUnchanged(*w);
        // The pattern would also match a scratch file, so the working copy must be the only one
        // there.
        QCOMPARE(QDir(QFileInfo(w->workPath()).path()).entryList({"*.rgn*"}, QDir::Files), QStringList{"Q.rgn"});
        QVERIFY(!w->form.imgUndo()->isEnabled());
    }

    void theScratchFileIsGoneAfterwards()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        QCOMPARE(QDir(QFileInfo(w->workPath()).path()).entryList({"*.rgn*"}, QDir::Files), QStringList{"Q.rgn"});
    }

    void picksOutsideThePictureDoNothing_data()
    {
        QTest::addColumn<QPointF>("at"); // in Image1's own coordinates
        // The 3 x 2 picture lies inside a border one pixel wide, covering x from 1 to 4 and y from
        // 1 to 3. Each point here misses it on another side.
        QTest::newRow("on the border") << QPointF(0.5, 0.5);
        QTest::newRow("right of the picture") << QPointF(10.5, 1.5);
        QTest::newRow("below the picture") << QPointF(1.5, 3.5);
    }
    void picksOutsideThePictureDoNothing()
    {
        QFETCH(QPointF, at);
        auto w = opened();
        w->form.image1()->resize(30, 30); // room outside the picture
        // The press goes to the child that lies under the point, with the point turned into that
        // child's coordinates, or to Image1 itself where there is none.
        QWidget* under = w->form.image1()->childAt(at.toPoint());
        Window::press(under ? under : w->form.image1(), under ? under->mapFrom(w->form.image1(), at) : at);
        // The call from opening the file is the only one: no colour dialog was asked for.
        QCOMPARE(w->platform.calls, QStringList{"open"});
    }

    void aPickOfAColourWithoutASwatchReplacesAllItsPixelsAndUndoes_data()
    {
        QTest::addColumn<int>("before"); // colours met before the picked one
        QTest::addColumn<int>("to");     // the new colour: -1 a colour not in the picture, else colour i
        // The number of colours met earlier decides whether the picked one has an entry: after 400
        // it has one without a swatch, after 1100 it has none. The target then varies between a
        // colour new to the picture, a listed one and an unlisted one.
        QTest::newRow("past the swatches, in the table") << 400 << -1;
        QTest::newRow("past the table") << 1100 << -1;
        QTest::newRow("past the table, onto a listed colour") << 1100 << 5;
        QTest::newRow("past the table, onto an unlisted colour") << 1100 << 1050;
    }
    void aPickOfAColourWithoutASwatchReplacesAllItsPixelsAndUndoes()
    {
        QFETCH(int, before);
        QFETCH(int, to);
        const auto colour = [](int i) { return Bgr{std::uint8_t(i), std::uint8_t(i >> 8), 7}; };
        // Its red is 99, where the other colours have 7, so it cannot coincide with one of them.
        const Bgr picked{0, 0, 99};
        const Bgr into = to < 0 ? N : colour(to);
        // File order: `before` colours, the picked one twice, the first
        // colour to fill the last row.
        constexpr int kWidth = 64;
        std::vector<Bgr> pixels;
        for (int i = 0; i < before; ++i)
            pixels.push_back(colour(i));
        pixels.insert(pixels.end(), {picked, picked});
        // Rounds up to whole rows. For 400 colours, 402 pixels need 7 rows of 64, and the 46
        // places left over are filled with colour 0.
        const int height = int(pixels.size() + kWidth - 1) / kWidth;
        pixels.resize(std::size_t(kWidth * height), colour(0));
        const QByteArray original = fixture::bitmap24(kWidth, height, pixels);
        Window w;
        w.openGood(folder_.write("many.bmp", original));
        const QList<ColourValue> table = w.tableColours();
        QVERIFY(!w.visibleSwatchColours().contains(rgb(picked)));

        w.platform.answerColour(rgb(into));
        // The first picked pixel has index `before` in file order. For 400 that is column 16 of
        // file row 6, which is picture row 7 - 1 - 6 = 0.
        w.pressPicture(before % kWidth, height - 1 - before / kWidth);
        QCOMPARE(w.platform.calls.last(), QStringLiteral("colour #%1").arg(messages::hexOf(rgb(picked)).mid(1).toLower()));
        const std::vector<Bgr> expected = replaced(pixels, picked, into);
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(kWidth, height, expected).mid(54));
        // The counts against a plain count of the pixels.
        std::set<ColourValue> distinct;
        for (const Bgr& p : expected)
            distinct.insert(rgb(p));
        QCOMPARE(w.state().Present.distinct(), std::int64_t(distinct.size()));
        if (w.state().Listed.contains(rgb(into)))
            QCOMPARE(w.state().Listed.pixels(rgb(into)),
                     std::int64_t(std::count(expected.begin(), expected.end(), into)));
        // If the picked colour had an entry, that entry takes the new colour. If it had none, the
        // new colour is listed only when it was before, which is the case for colour 5.
        QCOMPARE(w.state().Listed.contains(rgb(into)), before < kTableSize || to == 5);
        QVERIFY(!w.state().Listed.contains(rgb(picked)));
        QVERIFY(w.form.statusLine()->texts().join('|').contains(QLocale().toString(qlonglong(distinct.size()))));
        verifyShowsWorkingCopy(w);

        Window::click(w.form.imgUndo());
        QCOMPARE(w.workingCopy().mid(54), original.mid(54));
        QCOMPARE(w.tableColours(), table);
        // The `before` colours and the picked one; the filling pixels add none.
        QCOMPARE(w.state().Present.distinct(), std::int64_t(before + 1));
        QCOMPARE(w.state().Listed.contains(rgb(picked)), before < kTableSize);
        // After undo the new colour is listed only where the original picture had it within the
        // table, so not for N and not for colour 1050.
        QCOMPARE(w.state().Listed.contains(rgb(into)), to == 5 || (to >= 0 && to < kTableSize));
        Window::click(w.form.imgRedo());
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(kWidth, height, expected).mid(54));
        verifyShowsWorkingCopy(w);
    }

    void aSwatchTakingTheFocusSelectsIt()
    {
        auto w = opened();
        w->form.swatch(1)->setFocus(Qt::TabFocusReason);
        // Waits for the selection, as the focus event may come only after setFocus has returned.
        QTRY_COMPARE(w->state().selectedIndex(), 1);
        QCOMPARE(w->platform.calls, QStringList{"open"}); // focus alone replaces nothing
    }

    void aClickAfterAPickActsOnTheClickedSwatch()
    {
        auto w = opened();
        // Cancelling leaves the picture as it is but gives swatch 0 the focus, which the steps
        // below depend on.
        w->replace(0, fixture::ScriptedPlatform::kCancel); // swatch 0 has the focus now
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        pick(*w, kPixelC); // selects swatch 2
        QCOMPARE(w->state().selectedIndex(), 2);
        // Swatch 0 still has the focus while swatch 2 is selected. If only a focus event moved the
        // selection, this click would replace C instead of A.
        w->replace(0, rgb(N)); // no new focus event
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #1e140a"));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
    }

    void aScratchFileThatCannotBeWrittenChangesNothing()
    {
        auto w = opened();
        const fixture::Snapshot before(*w);
        w->platform.answerColour(rgb(N));
        {
            // The limit holds for the click alone, so the checks that follow run without it. A
            // header takes 54 bytes, so not even that fits.
            const fixture::FileSizeLimit diskFull(40); // less than a bitmap's header
            w->clickSwatch(0);
        }
        QCOMPARE(w->platform.errors.size(), 1);
        // The message must name the scratch file, the one that could not be written.
        QVERIFY(w->platform.errors[0].contains(QStringLiteral("Time.rgn")));
        before.verifyUnchanged(*w);
        QCOMPARE(w->form.swatch(0)->colour(), rgb(A));
    }

    void withNothingOpenNothingHappens()
    {
        Window w;
        w.form.image1()->resize(30, 30);
        w.pressPicture(5, 5);
        QVERIFY(w.platform.calls.isEmpty());
    }

    void theRealColourDialogChoosesTheNewColour()
    {
        auto w = opened();
        w->platform.realDialogs = true;
        QColor startedAt;
        // Set up before the click, so that it is in place when the dialog opens and can answer it
        // from within.
        fixture::whenDialogOpens<QColorDialog>([&](QColorDialog* dialog) {
            startedAt = dialog->currentColor();
            dialog->setCurrentColor(QColor(N.r, N.g, N.b));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w->clickSwatch(0);
        // Waits until the swatch has the new colour before the working copy is read.
        QTRY_COMPARE(w->form.swatch(0)->colour(), rgb(N));
        // QColor takes red first, so A, stored as {10, 20, 30}, reads 30, 20, 10 here.
        QCOMPARE(startedAt, QColor(30, 20, 10));
        QCOMPARE(w->workingCopy().mid(54), rowsOf(replaced(picture(), A, N)));
    }
};

// These tests show widgets and so need a full QApplication, which the guiless main does not
// create.
QTEST_MAIN(ColourReplacementTest)
#include "tst_colour_replacement.moc"
