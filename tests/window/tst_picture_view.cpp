// The picture area: exactly what the working copy holds, one picture pixel
// to a screen pixel, scrolled by its bars, the wheel and the keyboard's
// cursor when the picture is larger than the window, and picked through
// the scroll, by the mouse or by the cursor. Run also with the screen
// scaled 2 x.

#include "../support/WindowFixture.h"

#include "BitmapLayout.h"
#include "Messages.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// A picture whose every pixel tells where it is: red and green from the
// column, blue from the row.
std::vector<Bgr> whereEachPixelIs(int width, int height)
{
    std::vector<Bgr> pixels;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            pixels.push_back({std::uint8_t(row), std::uint8_t(x >> 8), std::uint8_t(x)});
    return pixels;
}

// The colour of the picture's pixel (x, y), y counted from the top.
ColourValue colourAt(int x, int y, int height)
{
    return makeColour(std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(height - 1 - y));
}

void wheel(QWidget* widget, QPoint angle, Qt::KeyboardModifiers modifiers = {}, QPointF at = QPointF(5, 5))
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class PictureViewTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    // A window of `room` with a width x height picture open.
    std::unique_ptr<Window> showing(int width, int height, QSize room = QSize(400, 300))
    {
        auto w = std::make_unique<Window>();
        w->form.resize(room);
        w->openGood(folder_.write("picture.bmp", fixture::bitmap24(width, height, whereEachPixelIs(width, height))));
        return w;
    }
    static PictureView* view(Window& w) { return w.form.image1(); }
    static qreal scale(Window& w) { return view(w)->devicePixelRatioF(); }
    // The grey around the picture: the palette's, never the window's white.
    static QRgb surround(Window& w)
    {
        const QColor grey = w.form.palette().color(QPalette::Mid);
        if (grey.rgb() == w.form.palette().color(QPalette::Window).rgb() || grey.saturation() != 0)
            QTest::qFail("the palette has no neutral grey apart from the window's colour", __FILE__, __LINE__);
        return grey.rgb();
    }
    static ColourValue colourOf(QRgb p) { return makeColour(std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p))); }
    // Where the picture point `point` (in picture pixels) stands on the
    // screen, in device pixels of the viewport.
    static QPointF onScreen(Window& w, QPointF point)
    {
        return point * view(w)->zoom().factor() - QPointF(view(w)->scrollPosition());
    }

    // The colour of the picture pixel that device pixel `at` of the
    // viewport shows at zoom num / den, worked out plainly; nothing when
    // it lies beside the picture.
    static std::optional<ColourValue> expectedAt(Window& w, QPoint at, int num, int den, QSize picture)
    {
        const QPoint scrolled = view(w)->scrollPosition();
        const qint64 dx = qint64(at.x()) + scrolled.x(), dy = qint64(at.y()) + scrolled.y();
        const Zoom zoom{num, den};
        if (dx >= zoom.extent(picture.width()) || dy >= zoom.extent(picture.height()))
            return std::nullopt;
        // The pixel under the device pixel's centre, or the last.
        const qint64 x = std::min<qint64>((2 * dx + 1) * den / (2 * num), picture.width() - 1);
        const qint64 y = std::min<qint64>((2 * dy + 1) * den / (2 * num), picture.height() - 1);
        return colourAt(int(x), int(y), picture.height());
    }
    // What the viewport shows at device pixel `at`.
    static ColourValue paintedAt(Window& w, QPoint at)
    {
        const QRgb p = view(w)->viewport()->grab().toImage().pixel(at);
        return makeColour(std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p)));
    }
    // A press at device pixel `at` asks for a new colour for the pixel
    // there; the dialog is cancelled.
    static QString pickedAt(Window& w, QPoint at)
    {
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w.pressPicture(at.x(), at.y());
        return w.platform.calls.last();
    }

private slots:
    void aPictureThatFitsIsShownWholeInItsBorder_data()
    {
        QTest::addColumn<int>("width");
        for (int width = 1; width <= 5; ++width) // row fill of 1, 2, 3, 0 and 1 bytes
            QTest::addRow("width %d", width) << width;
    }
    void aPictureThatFitsIsShownWholeInItsBorder()
    {
        QFETCH(int, width);
        auto w = showing(width, 3);
        QCOMPARE(view(*w)->pos(), QPoint(0, 0));
        QCOMPARE(view(*w)->viewport()->pos(), QPoint(4, 4)); // in a border that holds the focus mark
        QVERIFY(!view(*w)->horizontalScrollBar()->isVisible());
        QVERIFY(!view(*w)->verticalScrollBar()->isVisible());
        QCOMPARE(w->shown().size(), QSize(width, 3));
        QCOMPARE(w->shown(), fixture::pictureOf(w->workingCopy()));
        // Beside and below it, the surround.
        const QImage area = view(*w)->viewport()->grab().toImage();
        QCOMPARE(area.pixel(width + 1, 1), surround(*w));
        QCOMPARE(area.pixel(1, 4), surround(*w));
    }

    void aLargerPictureScrollsAndShowsExactlyTheWorkingCopy_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("scrolledTo");
        QTest::newRow("the top left") << 2001 << QPoint(0, 0);
        QTest::newRow("somewhere inside, fill 1") << 2001 << QPoint(333, 77);
        QTest::newRow("somewhere inside, fill 2") << 2002 << QPoint(101, 201);
        QTest::newRow("somewhere inside, fill 3") << 2003 << QPoint(7, 300);
        QTest::newRow("far end, no fill") << 2004 << QPoint(100000, 100000);
    }
    void aLargerPictureScrollsAndShowsExactlyTheWorkingCopy()
    {
        QFETCH(int, width);
        QFETCH(QPoint, scrolledTo);
        auto w = showing(width, 1400);
        PictureView* v = view(*w);
        // The area spans the window above the controls.
        QCOMPARE(v->geometry(), QRect(0, 0, w->form.visibleArea().width(), w->form.imgOpen()->y()));
        QVERIFY(v->horizontalScrollBar()->isVisible());
        QVERIFY(v->verticalScrollBar()->isVisible());
        v->scrollTo(scrolledTo);
        const QPoint at = v->scrollPosition();
        QCOMPARE(at, QPoint(std::min(scrolledTo.x(), v->horizontalScrollBar()->maximum()),
                            std::min(scrolledTo.y(), v->verticalScrollBar()->maximum())));
        const QImage shown = w->shown();
        QCOMPARE(shown.size(), v->viewport()->size() * scale(*w));
        QCOMPARE(shown, w->workingCopyShown());
        QCOMPARE(QColor(shown.pixel(0, 0)).rgb() & 0xFFFFFF, QColor(fixture::pictureOf(w->workingCopy()).pixel(at)).rgb() & 0xFFFFFF);
    }

    void everyPixelCanBeReachedAndPicked()
    {
        auto w = showing(3000, 2500);
        PictureView* v = view(*w);
        v->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        const QPoint at = v->scrollPosition();
        const QSize seen = v->viewport()->size() * scale(*w);
        QCOMPARE(at + QPoint(seen.width(), seen.height()), QPoint(3000, 2500)); // the last pixel is in view
        // The table lists only the first 1001 colours, so the bottom-right
        // pixel's colour has no swatch; it is picked all the same.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(seen.width() - 1, seen.height() - 1);
        const QString picked = QStringLiteral("colour %1").arg(messages::hexOf(colourAt(2999, 2499, 2500)).toLower());
        QCOMPARE(w->platform.calls.last(), picked);
        // And from the keyboard, by the cursor there.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(w->platform.calls.size(), 3);
        QCOMPARE(w->platform.calls.last(), picked);
    }

    void aPickActsOnThePixelUnderTheMouse()
    {
        // Few colours, so each has a swatch: columns in stripes of 20.
        std::vector<Bgr> pixels;
        for (int row = 0; row < 500; ++row)
            for (int x = 0; x < 4000; ++x)
                pixels.push_back({std::uint8_t(x / 20), 0, 0});
        Window w;
        w.form.resize(400, 300);
        w.openGood(folder_.write("stripes.bmp", fixture::bitmap24(4000, 500, pixels)));
        view(w)->scrollTo(QPoint(600, 100));
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w.pressPicture(55, 20); // picture column 655: stripe 32
        QCOMPARE(w.platform.calls.last(), QStringLiteral("colour #000020"));
    }

    void theWheelScrolls()
    {
        auto w = showing(2000, 3000);
        PictureView* v = view(*w);
        wheel(v->viewport(), QPoint(0, -120)); // a notch down
        const int down = v->scrollPosition().y();
        QVERIFY(down > 0);
        QCOMPARE(v->scrollPosition().x(), 0);
        wheel(v->viewport(), QPoint(0, -120), Qt::ShiftModifier); // sideways
        QVERIFY(v->scrollPosition().x() > 0);
        QCOMPARE(v->scrollPosition().y(), down);
        wheel(v->viewport(), QPoint(120, 0)); // a horizontal wheel, back to the left
        QCOMPARE(v->scrollPosition().x(), 0);
        QCOMPARE(w->shown(), w->workingCopyShown());
    }

    // From (10, 10) of a 50 x 40 picture.
    void theKeyboardCursorMovesByTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        const QPoint mid(10, 10);
        QTest::newRow("right") << int(Qt::Key_Right) << none << mid << QPoint(11, 10);
        QTest::newRow("left") << int(Qt::Key_Left) << none << mid << QPoint(9, 10);
        QTest::newRow("up") << int(Qt::Key_Up) << none << mid << QPoint(10, 9);
        QTest::newRow("down") << int(Qt::Key_Down) << none << mid << QPoint(10, 11);
        QTest::newRow("the keypad's down") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << mid << QPoint(10, 11);
        QTest::newRow("Shift+right") << int(Qt::Key_Right) << shift << mid << QPoint(20, 10);
        QTest::newRow("Shift+down") << int(Qt::Key_Down) << shift << mid << QPoint(10, 20);
        QTest::newRow("Shift+left to the edge") << int(Qt::Key_Left) << shift << QPoint(4, 10) << QPoint(0, 10);
        QTest::newRow("Shift+down to the edge") << int(Qt::Key_Down) << shift << QPoint(3, 35) << QPoint(3, 39);
        QTest::newRow("left at the edge") << int(Qt::Key_Left) << none << QPoint(0, 7) << QPoint(0, 7);
        QTest::newRow("right at the edge") << int(Qt::Key_Right) << none << QPoint(49, 7) << QPoint(49, 7);
        QTest::newRow("up at the edge") << int(Qt::Key_Up) << none << QPoint(4, 0) << QPoint(4, 0);
        QTest::newRow("Home") << int(Qt::Key_Home) << none << mid << QPoint(0, 10);
        QTest::newRow("End") << int(Qt::Key_End) << none << mid << QPoint(49, 10);
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << mid << QPoint(10, 0);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << mid << QPoint(10, 39);
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << mid << QPoint(0, 0);
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << mid << QPoint(49, 39);
        QTest::newRow("Ctrl+right moves nothing") << int(Qt::Key_Right) << ctrl << mid << mid;
    }
    void theKeyboardCursorMovesByTheKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        auto w = showing(50, 40);
        PictureView* v = view(*w);
        QCOMPARE(v->keyboardCursor(), QPoint(0, 0)); // the top-left pixel after an Open
        v->setFocus(Qt::TabFocusReason);
        v->setKeyboardCursor(from);
        QTest::keyClick(v, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v->keyboardCursor(), to);
        // The status line tells the pixel, its colour and its count (past
        // the table: counted once the cursor rests), as for the pointer;
        // so does the area's description.
        const QString status = messages::pointerStatus(to.x(), to.y(), colourAt(to.x(), to.y(), 40), 1);
        QTRY_VERIFY2(w->form.statusLine()->texts().contains(status), qPrintable(w->form.statusLine()->texts().join('|')));
        QVERIFY(v->accessibleDescription().endsWith(status));
        QVERIFY(w->platform.calls.size() == 1); // only the open dialog
    }

    // The cursor stays in sight as it moves, at 1:1 and zoomed in: its
    // pixel and its frame within the viewport.
    void theViewScrollsToKeepTheCursorInSight_data()
    {
        QTest::addColumn<int>("num");
        QTest::newRow("1:1") << 1;
        QTest::newRow("4x") << 4;
    }
    void theViewScrollsToKeepTheCursorInSight()
    {
        QFETCH(int, num);
        auto w = showing(3000, 2500);
        PictureView* v = view(*w);
        v->setZoom(Zoom{num, 1});
        v->scrollTo(QPoint(0, 0));
        v->setFocus(Qt::TabFocusReason);
        const QSize room = v->viewport()->size() * scale(*w);
        const auto inSight = [&] {
            const QPoint p = *v->keyboardCursor();
            const QRect shown(v->scrollPosition(), room);
            return shown.contains(QRect(p * num, QSize(num, num)));
        };
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int times = 1) {
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(v, key, modifiers);
                if (!inSight())
                    return false;
            }
            return true;
        };
        QVERIFY(press(Qt::Key_Right, Qt::ShiftModifier, room.width() / num / 10 + 3));
        QVERIFY(v->scrollPosition().x() > 0);
        QCOMPARE(v->scrollPosition().y(), 0);
        QVERIFY(press(Qt::Key_Down, Qt::NoModifier, room.height() / num + 3));
        QVERIFY(v->scrollPosition().y() > 0);
        QVERIFY(press(Qt::Key_End, Qt::ControlModifier));
        QCOMPARE(v->scrollPosition(), QPoint(v->horizontalScrollBar()->maximum(), v->verticalScrollBar()->maximum()));
        QVERIFY(press(Qt::Key_Up, Qt::ShiftModifier, room.height() / num / 10 + 3));
        QVERIFY(press(Qt::Key_Home, Qt::ControlModifier));
        QCOMPARE(v->scrollPosition(), QPoint(0, 0));
        QCOMPARE(w->shown().isNull(), false);
    }

    // Enter, Return or Space on the area picks the pixel under the cursor
    // as a click on it does: the same colour asked about, the same
    // replacement, also for a colour past the first 384 (which has no
    // swatch) and zoomed in.
    void aKeyPicksThePixelUnderTheCursorAsAClickDoes_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("key");
        QTest::newRow("1:1, Return") << 1 << int(Qt::Key_Return);
        QTest::newRow("1:1, Space") << 1 << int(Qt::Key_Space);
        QTest::newRow("4x, Enter") << 4 << int(Qt::Key_Enter);
    }
    void aKeyPicksThePixelUnderTheCursorAsAClickDoes()
    {
        QFETCH(int, num);
        QFETCH(int, key);
        auto w = showing(2001, 250); // every pixel's colour its own
        PictureView* v = view(*w);
        v->setZoom(Zoom{num, 1});
        const QPoint target(700, 3);
        const ColourValue old = colourAt(target.x(), target.y(), 250);
        QVERIFY(!w->state().Listed.contains(old)); // past the table, so without a swatch

        // By a click on the pixel: the colour dialog asks about it.
        v->scrollTo(target * num);
        const QPoint at = target * num - v->scrollPosition();
        const auto calls = w->platform.calls.size();
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(at.x() + num / 2, at.y() + num / 2);
        QCOMPARE(w->platform.calls.size(), calls + 1);
        const QString byClick = w->platform.calls.last();
        QCOMPARE(byClick, QStringLiteral("colour %1").arg(messages::hexOf(old).toLower()));
        QCOMPARE(v->keyboardCursor(), target); // the click put the cursor there

        // From the keyboard, elsewhere first, then back by the keys.
        v->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(v, Qt::Key_Down, Qt::NoModifier);
        QTest::keyClick(v, Qt::Key_Down, Qt::NoModifier);
        QTest::keyClick(v, Qt::Key_Down, Qt::NoModifier);
        for (int i = 0; i < 70; ++i)
            QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(v->keyboardCursor(), target);
        const ColourValue now = makeColour(1, 2, 3);
        w->platform.answerColour(now);
        QTest::keyPress(v, Qt::Key(key));
        QCOMPARE(w->platform.calls.size(), calls + 1); // on the release
        QTest::keyRelease(v, Qt::Key(key));
        QCOMPARE(w->platform.calls.size(), calls + 2);
        QCOMPARE(w->platform.calls.last(), byClick);
        // Every pixel of the colour (here, that one) is replaced.
        const QImage picture = fixture::pictureOf(w->workingCopy());
        QCOMPARE(picture.pixel(target) & 0xFFFFFF, QColor(1, 2, 3).rgb() & 0xFFFFFF);
        QCOMPARE(v->colourAt(target), now);
    }

    // The cursor's frame: the pixel's own colour inside a white ring and a
    // black one, at every zoom; shown from the keyboard, not after a
    // click, and gone with the focus.
    void theCursorIsFramedAtEveryZoom_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::newRow("1/3") << 1 << 3;
        QTest::newRow("1:1") << 1 << 1;
        QTest::newRow("4x") << 4 << 1;
        QTest::newRow("32x") << 32 << 1;
    }
    void theCursorIsFramedAtEveryZoom()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        auto w = showing(300, 200);
        PictureView* v = view(*w);
        v->setZoom(Zoom{num, den});
        v->scrollTo(QPoint(0, 0));
        // Far enough from the top-left corner for the whole frame.
        const QPoint pixel((8 * den + num - 1) / num, (6 * den + num - 1) / num);
        v->setKeyboardCursor(pixel);
        v->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(v->hasFocus());
        const Zoom zoom{num, den};
        const QRect square(int(zoom.toDevice(pixel.x())), int(zoom.toDevice(pixel.y())), std::max(1, num / den),
                           std::max(1, num / den));
        const QImage framed = v->viewport()->grab().toImage();
        const auto at = [&](int x, int y) { return framed.pixel(x, y) & 0xFFFFFF; };
        const int mid = square.top() + square.height() / 2;
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(at(square.right() + i, mid), 0xFFFFFFu);
            QCOMPARE(at(square.left() - i, mid), 0xFFFFFFu);
            QCOMPARE(at(square.right() + 2 + i, mid), 0u);
            QCOMPARE(at(square.left() - 2 - i, mid), 0u);
        }
        // Inside, the pixel the square shows (zoomed out, a sample).
        const QPoint sample(int(zoom.pixelAt(square.left(), 300)), int(zoom.pixelAt(square.top(), 200)));
        const ColourValue inside = *v->colourAt(sample);
        QCOMPARE(at(square.left(), square.top()),
                 QColor(redOf(inside), greenOf(inside), blueOf(inside)).rgb() & 0xFFFFFF);

        // A click shows no frame; neither does the area without the focus.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(square.left(), square.top());
        v->setZoom(Zoom{});
        v->scrollTo(QPoint(0, 0));
        QCOMPARE(w->shown(), w->workingCopyShown());
        v->setFocus(Qt::TabFocusReason);
        w->form.imgOpen()->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->shown(), w->workingCopyShown());
    }

    void eachZoomShowsAndPicksThePixelUnderThePointer_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<QPoint>("scrolledTo"); // device pixels of the zoomed picture
        QTest::addColumn<QSize>("picture");
        const QSize wide(2001, 250); // every pixel's colour its own
        QTest::newRow("1/16") << 1 << 16 << QPoint(0, 0) << wide;
        QTest::newRow("1/3") << 1 << 3 << QPoint(20, 7) << wide;
        QTest::newRow("2/3") << 2 << 3 << QPoint(333, 41) << wide;
        QTest::newRow("1:1") << 1 << 1 << QPoint(1001, 50) << wide;
        QTest::newRow("2") << 2 << 1 << QPoint(77, 123) << wide;
        QTest::newRow("3") << 3 << 1 << QPoint(3001, 299) << wide;
        QTest::newRow("32, far end") << 32 << 1 << QPoint(1 << 30, 1 << 30) << wide;
        QTest::newRow("a picture smaller than a sample of 1/16") << 1 << 16 << QPoint(0, 0) << QSize(3, 2);
    }
    void eachZoomShowsAndPicksThePixelUnderThePointer()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(QPoint, scrolledTo);
        QFETCH(QSize, picture);
        auto w = showing(picture.width(), picture.height());
        PictureView* v = view(*w);
        v->setZoom(Zoom{num, den});
        QCOMPARE(v->zoom(), (Zoom{num, den}));
        v->scrollTo(scrolledTo);
        const QSize seen = v->viewport()->size() * scale(*w);
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 0), QPoint(31, 33), QPoint(32, 32),
                                QPoint(seen.width() / 2, seen.height() / 3), QPoint(seen.width() - 1, seen.height() - 1)}) {
            const auto expected = expectedAt(*w, at, num, den, picture);
            if (!expected) {
                const auto calls = w->platform.calls.size();
                w->pressPicture(at.x(), at.y()); // beside the picture: nothing
                QCOMPARE(w->platform.calls.size(), calls);
                QCOMPARE(paintedAt(*w, at), colourOf(surround(*w)));
                continue;
            }
            QCOMPARE(paintedAt(*w, at), *expected);
            QCOMPARE(pickedAt(*w, at), QStringLiteral("colour %1").arg(messages::hexOf(*expected).toLower()));
        }
    }

    void fitShowsTheWholePictureAndFollowsTheArea()
    {
        for (const QSize picture : {QSize(3000, 2000), QSize(20, 10)}) {
            auto w = showing(picture.width(), picture.height());
            PictureView* v = view(*w);
            QTest::keyClick(&w->form, Qt::Key_9, Qt::ControlModifier);
            QVERIFY(v->isFitting());
            const Zoom fit = v->zoom();
            QSize seen = v->viewport()->size() * scale(*w);
            QVERIFY(fit.extent(picture.width()) <= seen.width() && fit.extent(picture.height()) <= seen.height());
            // Not much room left over on the tighter side.
            QVERIFY(fit.extent(picture.width()) * 10 > seen.width() * 9 || fit.extent(picture.height()) * 10 > seen.height() * 9
                    || fit == (Zoom{32, 1}));
            QVERIFY(!v->horizontalScrollBar()->isVisible() && !v->verticalScrollBar()->isVisible());
            // The bottom-right corner is in view, and picked.
            const QPoint last(int(fit.extent(picture.width())) - 1, int(fit.extent(picture.height())) - 1);
            const auto corner = expectedAt(*w, last, int(fit.num), int(fit.den), picture);
            QVERIFY(corner);
            QCOMPARE(pickedAt(*w, last), QStringLiteral("colour %1").arg(messages::hexOf(*corner).toLower()));
            // A taller window: fitted again.
            w->form.resize(w->form.width(), w->form.height() + 300);
            seen = v->viewport()->size() * scale(*w);
            QVERIFY(v->isFitting());
            QVERIFY(v->zoom().extent(picture.width()) <= seen.width() && v->zoom().extent(picture.height()) <= seen.height());
            QVERIFY(!(v->zoom() < fit));
        }
    }

    void theZoomKeysActAlsoByTheKeysPosition_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("keyCode"); // 0: the key as a Latin layout sends it
        QTest::addColumn<QString>("zoom");    // num/den after the key, from 1:1
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << 0u << "2/1";
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << 0u << "2/1";
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << 0u << "2/3";
        QTest::newRow("Ctrl+9, fit") << int(Qt::Key_9) << 0u << "fit";
        QTest::newRow("Arabic Ctrl+9, fit") << 0x0669 << 18u << "fit";
        QTest::newRow("Arabic Ctrl+0, 1:1") << 0x0660 << 19u << "1/1";
    }
    void theZoomKeysActAlsoByTheKeysPosition()
    {
        QFETCH(int, key);
        QFETCH(quint32, keyCode);
        QFETCH(QString, zoom);
        auto w = showing(3000, 2000);
        PictureView* v = view(*w);
        if (zoom == "1/1")
            v->setZoom(Zoom{4, 1});
        if (keyCode) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, keyCode, 0, 0, QString(QChar(key)));
            QApplication::sendEvent(&w->form, &press);
        } else {
            QTest::keyClick(&w->form, Qt::Key(key), Qt::ControlModifier);
        }
        if (zoom == "fit") {
            QVERIFY(v->isFitting());
            QVERIFY(v->zoom() < (Zoom{}));
        } else {
            QCOMPARE(QStringLiteral("%1/%2").arg(v->zoom().num).arg(v->zoom().den), zoom);
        }
        QVERIFY(w->form.statusLine()->texts().join('|').contains(messages::zoomStatus(v->zoom().factor())));
    }

    void theWheelWithCtrlZoomsAroundThePointer()
    {
        auto w = showing(3000, 2000);
        PictureView* v = view(*w);
        v->scrollTo(QPoint(500, 40));
        QCOMPARE(v->scrollPosition(), QPoint(500, 40));
        const QPointF pointer = QPointF(101.5, 60.5) / scale(*w);
        const auto under = v->pixelAt(pointer);
        QVERIFY(under);
        wheel(v->viewport(), QPoint(0, 120), Qt::ControlModifier, pointer); // in
        QCOMPARE(v->zoom(), (Zoom{2, 1}));
        QCOMPARE(v->pixelAt(pointer), under);
        wheel(v->viewport(), QPoint(0, 120), Qt::ControlModifier, pointer);
        QCOMPARE(v->zoom(), (Zoom{3, 1}));
        QCOMPARE(v->pixelAt(pointer), under);
        wheel(v->viewport(), QPoint(0, -120), Qt::ControlModifier, pointer); // out
        wheel(v->viewport(), QPoint(0, -120), Qt::ControlModifier, pointer);
        QCOMPARE(v->zoom(), Zoom{});
        QCOMPARE(v->pixelAt(pointer), under);
        QCOMPARE(v->scrollPosition(), QPoint(500, 40));
    }

    void aWhitePictureShowsItsEdgesAgainstTheSurround_data()
    {
        QTest::addColumn<QList<int>>("keys"); // pressed with Ctrl, after the Open
        QTest::newRow("fit") << QList<int>{Qt::Key_9};
        QTest::newRow("1:1") << QList<int>{Qt::Key_Plus, Qt::Key_0};
        QTest::newRow("4") << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus};
    }
    void aWhitePictureShowsItsEdgesAgainstTheSurround()
    {
        QFETCH(QList<int>, keys);
        Window w;
        w.form.resize(800, 600);
        w.openGood(folder_.write("white.bmp", fixture::bitmap24(60, 40, std::vector<Bgr>(60 * 40, Bgr{255, 255, 255}))));
        PictureView* v = view(w);
        for (const int key : keys)
            QTest::keyClick(&w.form, Qt::Key(key), Qt::ControlModifier);
        if (keys.last() == Qt::Key_Plus)
            QCOMPARE(v->zoom(), (Zoom{4, 1}));
        // The first pixel at the area's top-left corner, and the grey
        // right beside the last column and below the last row.
        QCOMPARE(v->scrollPosition(), QPoint(0, 0));
        const int right = int(v->zoom().extent(60)), bottom = int(v->zoom().extent(40));
        const QImage area = v->viewport()->grab().toImage();
        QVERIFY(right < area.width() && bottom < area.height());
        const QRgb white = qRgb(255, 255, 255);
        QCOMPARE(area.pixel(0, 0), white);
        QCOMPARE(area.pixel(right - 1, bottom - 1), white);
        QCOMPARE(area.pixel(right, 0), surround(w));
        QCOMPARE(area.pixel(0, bottom), surround(w));
        QCOMPARE(area.pixel(area.width() - 1, area.height() - 1), surround(w));
    }

    void ctrlWheelKeepsThePointUnderThePointerAtEveryStep_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QPoint>("scrolledTo");
        QTest::addColumn<QPoint>("pointer"); // a device pixel of the viewport
        QTest::newRow("a picture that fits") << QSize(400, 300) << QSize(1200, 900) << QPoint(0, 0) << QPoint(77, 150);
        QTest::newRow("a picture that fits, near its far corner") << QSize(400, 300) << QSize(1200, 900) << QPoint(0, 0)
                                                                  << QPoint(390, 290);
        QTest::newRow("a larger picture, scrolled") << QSize(3000, 2000) << QSize(400, 300) << QPoint(500, 40)
                                                    << QPoint(101, 60);
    }
    void ctrlWheelKeepsThePointUnderThePointerAtEveryStep()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, room);
        QFETCH(QPoint, scrolledTo);
        QFETCH(QPoint, pointer);
        auto w = showing(picture.width(), picture.height(), room);
        PictureView* v = view(*w);
        v->scrollTo(scrolledTo);
        QCOMPARE(v->scrollPosition(), scrolledTo);
        const QPointF device = QPointF(pointer) + QPointF(0.5, 0.5);
        const QPointF at = device / scale(*w);
        // The point under the pointer, and the pixel it lies in.
        const QPointF point = device + QPointF(scrolledTo);
        const auto pixel = v->pixelAt(at);
        QVERIFY(pixel);
        // In to 6, out to 1/4, and in again to 1:1.
        QList<int> turns(5, 120);
        turns += QList<int>(9, -120);
        turns += QList<int>(4, 120);
        for (const int turn : turns) {
            wheel(v->viewport(), QPoint(0, turn), Qt::ControlModifier, at);
            const QPointF moved = onScreen(*w, point) - device;
            const QString step = QStringLiteral("at %1/%2 the point moved by %3, %4")
                                     .arg(v->zoom().num).arg(v->zoom().den).arg(moved.x()).arg(moved.y());
            QVERIFY2(std::abs(moved.x()) <= 1 && std::abs(moved.y()) <= 1, qPrintable(step));
            if (!(v->zoom() < Zoom{}))
                QVERIFY2(v->pixelAt(at) == pixel, qPrintable(step));
        }
        QCOMPARE(v->zoom(), Zoom{});
        QCOMPARE(v->scrollPosition(), scrolledTo);
    }

    void aZoomAroundThePointerLeavesTheSurroundBesideThePicture()
    {
        // Zoomed out around a point far in: the picture stands in from
        // the area's edges, with the grey around it, and a press there picks
        // nothing; the keys then keep its top-left place, and Ctrl+0 puts
        // it back at the corner.
        auto w = showing(200, 100, QSize(800, 600));
        PictureView* v = view(*w);
        const QPointF at = QPointF(150.5, 80.5) / scale(*w);
        wheel(v->viewport(), QPoint(0, -120), Qt::ControlModifier, at);
        QCOMPARE(v->zoom(), (Zoom{2, 3}));
        const QPoint in = -v->scrollPosition();
        QVERIFY2(in.x() > 10 && in.y() > 10, qPrintable(QStringLiteral("%1, %2").arg(in.x()).arg(in.y())));
        QVERIFY(!v->horizontalScrollBar()->isVisible() && !v->verticalScrollBar()->isVisible()); // it lies whole
        QCOMPARE(paintedAt(*w, QPoint(in.x() - 1, in.y())), colourOf(surround(*w)));
        QCOMPARE(paintedAt(*w, in), colourAt(0, 0, 100));
        const auto calls = w->platform.calls.size();
        w->pressPicture(in.x() / 2, in.y() / 2);
        QCOMPARE(w->platform.calls.size(), calls);

        QTest::keyClick(&w->form, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(v->zoom(), Zoom{});
        QCOMPARE(-v->scrollPosition(), in);
        QTest::keyClick(&w->form, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(v->scrollPosition(), QPoint(0, 0));
    }

    void aZoomInPastTheAreaKeepsAWayBack()
    {
        // Zoomed in around a point near the far corner of a picture that
        // fits: its top-left part passes the area's edges and a gap opens
        // beyond it; the bars reach from there back to the picture's start.
        auto w = showing(100, 100, QSize(400, 300));
        PictureView* v = view(*w);
        const QPointF at = QPointF(95.5, 95.5) / scale(*w);
        for (int step = 0; step < 3; ++step)
            wheel(v->viewport(), QPoint(0, 120), Qt::ControlModifier, at);
        QCOMPARE(v->zoom(), (Zoom{4, 1}));
        const QPoint past = v->scrollPosition();
        QVERIFY(past.x() > 0 && past.y() > 0);
        QScrollBar* across = v->horizontalScrollBar();
        QVERIFY(across->isVisible());
        QCOMPARE(across->value(), past.x());
        QCOMPARE(across->minimum(), 0);
        // Ctrl+End, the keyboard's cursor to the last pixel: down, where
        // the picture is taller than the area, its last row at the area's
        // bottom; across, where it fits, whole from the area's edge, the
        // gap gone.
        v->setFocus();
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        const QSize seen = v->viewport()->size() * scale(*w);
        QVERIFY(v->zoom().extent(100) > seen.height() && v->zoom().extent(100) < seen.width());
        QCOMPARE(v->scrollPosition(), QPoint(0, int(v->zoom().extent(100)) - seen.height()));
        // Ctrl+Home: back to the start, where the picture lies whole again,
        // and the bar goes.
        QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v->scrollPosition(), QPoint(0, 0));
        QVERIFY(!across->isVisible());
        QCOMPARE(paintedAt(*w, QPoint(0, 0)), colourAt(0, 0, 100));
    }

    void theKeysZoomAroundTheMiddleOfALargerPicture()
    {
        auto w = showing(3000, 2000);
        PictureView* v = view(*w);
        v->scrollTo(QPoint(500, 400));
        const QSize seen = v->viewport()->size() * scale(*w);
        const QPointF middle(seen.width() / 2.0, seen.height() / 2.0);
        const QPointF point = (middle + QPointF(v->scrollPosition())) / v->zoom().factor();
        for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus}) {
            QTest::keyClick(&w->form, key, Qt::ControlModifier);
            const QPointF moved = onScreen(*w, point) - middle;
            QVERIFY2(std::abs(moved.x()) <= 1 && std::abs(moved.y()) <= 1,
                     qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
        }
        QCOMPARE(v->zoom(), (Zoom{2, 3}));
    }

    void theStatusLineFollowsAZoomAndAScrollWithoutAMouseMove()
    {
        auto w = showing(3000, 2000);
        PictureView* v = view(*w);
        const StatusLine* status = w->form.statusLine();
        const QPointF at = QPointF(120.5, 70.5) / scale(*w);
        QMouseEvent move(QEvent::MouseMove, at, v->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &move);
        // What the line tells of the pixel now under the resting pointer.
        const auto tellsOfPixelUnder = [&](QPointF pointer) {
            const auto pixel = v->pixelAt(pointer);
            if (!pixel)
                return false;
            const QString position = QChar(0x2066) + QStringLiteral("%1, %2").arg(pixel->x()).arg(pixel->y()) + QChar(0x2069);
            const QString colour = messages::hexOf(colourAt(pixel->x(), pixel->y(), 2000));
            return status->part(3)->text().contains(position) && status->part(3)->text().contains(colour);
        };
        QVERIFY(tellsOfPixelUnder(at));
        const auto before = v->pixelAt(at);
        QTest::keyClick(&w->form, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(v->pixelAt(at) != before);
        QVERIFY(tellsOfPixelUnder(at));
        // By the bars (the keys move the keyboard's cursor, which the line
        // tells of then).
        v->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        v->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY(tellsOfPixelUnder(at));
        wheel(v->viewport(), QPoint(0, -120), {}, at);
        QVERIFY(tellsOfPixelUnder(at));
        // Zoomed with the pointer come to another place.
        wheel(v->viewport(), QPoint(0, -120), Qt::ControlModifier, QPointF(3, 3));
        QVERIFY(tellsOfPixelUnder(QPointF(3, 3)));
    }

    void fitOfAHugePictureReadsOnlyTheRowsItShows()
    {
        // A 32768 x 16384 picture (1.5 GiB) whose file has no page in
        // memory yet: a sparse file. Painting it fitted must bring in only
        // the pages of the rows it samples.
        constexpr std::int32_t kWidth = 32768, kHeight = 16384;
        const qint64 bytes = bmp::canonicalStride(kWidth) * kHeight;
        const QString path = folder_.path("huge.pixels");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, bytes) == 0);
        void* mapped = ::mmap(nullptr, std::size_t(bytes), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        QVERIFY(mapped != MAP_FAILED);
        // No read-around, which on some kernels brings in megabytes a fault.
        QVERIFY(::madvise(mapped, std::size_t(bytes), MADV_RANDOM) == 0);
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t pages = std::size_t((bytes + page - 1) / page);
        const auto resident = [&] {
            std::vector<unsigned char> in(pages);
            if (::mincore(mapped, std::size_t(bytes), in.data()) != 0)
                return pages;
            return std::size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
        };
        QCOMPARE(resident(), std::size_t(0));
        {
            PictureView v(nullptr);
            v.resize(1200, 700);
            v.show();
            QVERIFY(QTest::qWaitForWindowExposed(&v));
            v.setPicture(CanonicalPixels{static_cast<std::uint8_t*>(mapped), kWidth, kHeight});
            v.zoomToFit();
            v.viewport()->grab();
            const int rowsShown = int(v.zoom().extent(kHeight));
            QVERIFY(rowsShown > 100);
            // Each sampled row brings in the pages it lies on; the whole
            // picture would be every page.
            const std::size_t pagesPerRow = std::size_t(bmp::canonicalStride(kWidth) / page + 1);
            QVERIFY2(resident() <= std::size_t(rowsShown) * pagesPerRow && resident() < pages / 4,
                     qPrintable(QStringLiteral("%1 of %2 pages").arg(resident()).arg(pages)));
        }
        ::munmap(mapped, std::size_t(bytes));
        QFile::remove(path);
    }

    void aReplacementAndAnInvertRepaintThePixels()
    {
        auto w = showing(3000, 900);
        view(*w)->scrollTo(QPoint(150, 120));
        const QPoint at = view(*w)->scrollPosition();
        QVERIFY(at.x() > 0 && at.y() > 0);
        const int shown = std::min<int>(w->state().ColorCount, kSwatchCount);
        QVERIFY(shown > 0);
        w->replace(0, makeColour(1, 2, 3));
        QCOMPARE(w->shown(), w->workingCopyShown());
        Window::click(w->form.imgRe());
        QCOMPARE(w->shown(), w->workingCopyShown());
        QCOMPARE(view(*w)->scrollPosition(), at); // an edit keeps the view where it was
    }
};

QTEST_MAIN(PictureViewTest)
#include "tst_picture_view.moc"
