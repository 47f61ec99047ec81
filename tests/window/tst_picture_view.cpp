// The picture area: exactly what the working copy holds, one picture pixel
// to a screen pixel, scrolled by its bars, the wheel and the keys when the
// picture is larger than the window, and picked through the scroll. Run
// also with the screen scaled 2 x.

#include "../support/WindowFixture.h"

#include <QScrollBar>
#include <QWheelEvent>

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

void wheel(QWidget* widget, QPoint angle, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF at(5, 5);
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
        QCOMPARE(view(*w)->viewport()->pos(), QPoint(1, 1)); // in a 1-pixel border
        QVERIFY(!view(*w)->horizontalScrollBar()->isVisible());
        QVERIFY(!view(*w)->verticalScrollBar()->isVisible());
        QCOMPARE(w->shown().size(), QSize(width, 3));
        QCOMPARE(w->shown(), fixture::pictureOf(w->workingCopy()));
        // Beside and below it, the window's colour.
        const QImage area = view(*w)->viewport()->grab().toImage();
        const QRgb window = w->form.palette().color(QPalette::Window).rgb();
        QCOMPARE(area.pixel(width + 1, 1), window);
        QCOMPARE(area.pixel(1, 4), window);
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
        QTest::keyClick(v, Qt::Key_End);
        const QPoint at = v->scrollPosition();
        const QSize seen = v->viewport()->size() * scale(*w);
        QCOMPARE(at + QPoint(seen.width(), seen.height()), QPoint(3000, 2500)); // the last pixel is in view
        // The table lists only the first 1001 colours, so the bottom-right
        // pixel's colour has no swatch; it is picked all the same.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(seen.width() - 1, seen.height() - 1);
        QCOMPARE(w->platform.calls.last(),
                 QStringLiteral("colour %1").arg(messages::hexOf(colourAt(2999, 2499, 2500)).toLower()));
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

    void theWheelAndTheKeysScroll()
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

        v->setFocus();
        QTest::keyClick(v, Qt::Key_Right);
        QVERIFY(v->scrollPosition().x() > 0);
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(v->scrollPosition().y(), down + v->verticalScrollBar()->pageStep());
        QTest::keyClick(v, Qt::Key_Home);
        QCOMPARE(v->scrollPosition(), QPoint(0, 0));
        QCOMPARE(w->shown(), w->workingCopyShown());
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
