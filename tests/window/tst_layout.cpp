// The window's layout at the sizes a maximised window has on common
// screens, and at its least size: no control cut, the status line whole,
// the picture area at least half the window, and every swatch reachable
// in a grid that scrolls where it does not fit. Run at the scales 1, 1.5
// and 2, on a 1920 x 1080 screen.

#include "../support/WindowFixture.h"

#include "StatusLine.h"
#include "SwatchArea.h"
#include "SwatchGrid.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>

using namespace vantrel;
using fixture::Window;

namespace {

// The height a window manager's title bar and borders take, in screen
// pixels.
constexpr int kTitleBar = 32;

QRect placed(const QWidget& form, const QWidget* control)
{
    return QRect(control->mapTo(&form, QPoint(0, 0)), control->size());
}

void wheel(QWidget* widget, QPoint angle, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    // A window with a picture of 400 colours open, so that every swatch shows.
    std::unique_ptr<Window> showingEverySwatch()
    {
        std::vector<fixture::Bgr> pixels;
        for (int i = 0; i < 400; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 7});
        return fixture::windowShowing(folder_.write("400 colours.bmp", fixture::bitmap24(20, 20, pixels)));
    }

    // Whether swatch `index` lies whole in the grid's part in view.
    static bool inView(Window& w, int index)
    {
        QWidget* seen = w.form.swatchArea()->viewport();
        const QRect swatch(w.form.swatch(index)->mapTo(seen, QPoint(0, 0)), w.form.swatch(index)->size());
        return seen->rect().contains(swatch);
    }

private slots:
    void theWindowFitsItsRoom_data()
    {
        QTest::addColumn<QSize>("screen"); // in screen pixels; empty: the least size
        QTest::newRow("1366 x 768, maximised") << QSize(1366, 768);
        QTest::newRow("1920 x 1080, maximised") << QSize(1920, 1080);
        QTest::newRow("the least size") << QSize();
    }
    void theWindowFitsItsRoom()
    {
        QFETCH(QSize, screen);
        auto w = showingEverySwatch();
        Form1& form = w->form;
        const qreal scale = form.devicePixelRatioF();
        // The room a maximised window has under a window manager.
        const QSize room = screen.isEmpty() ? QSize(1, 1)
                                            : QSize(int(screen.width() / scale), int((screen.height() - kTitleBar) / scale));
        form.resize(room);
        if (!screen.isEmpty())
            QCOMPARE(form.size(), room);
        const int status = form.statusLine()->height();
        const QRect above(0, 0, form.width(), form.height() - status);

        // No scroll bar around the whole window, the status line whole.
        QCOMPARE(form.visibleArea(), above);
        QCOMPARE(placed(form, form.statusLine()), QRect(0, above.height(), form.width(), status));
        QCOMPARE(status, form.statusLine()->lineHeight());
        // The picture area at least half the window, and never less than
        // 200 x 150.
        const QRect picture = placed(form, form.image1());
        QCOMPARE(picture.topLeft(), QPoint(0, 0));
        QVERIFY2(picture.height() >= std::max(150, (form.height() + 1) / 2) && picture.width() >= 200,
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4").arg(picture.width()).arg(picture.height())
                                .arg(form.width()).arg(form.height())));
        // Every button whole, below the picture area and above the grid.
        const QRect grid = placed(form, form.swatchArea());
        const QList<ImageButton*> buttons{form.imgOpen(), form.imgSave(), form.imgRe(),
                                          form.imgEnd(),  form.imgUndo(), form.imgRedo()};
        for (ImageButton* button : buttons) {
            const QRect at = placed(form, button);
            QVERIFY2(above.contains(at) && at.top() >= picture.bottom() + 1 && at.bottom() < grid.top(),
                     qPrintable(button->objectName()));
        }
        // The tolerance and the choice of keeping the shading whole too,
        // below the picture area, on neither a button nor the grid.
        for (const QWidget* control : {static_cast<QWidget*>(form.toleranceControl()),
                                       static_cast<QWidget*>(form.keepShadingControl())}) {
            const QRect at = placed(form, control);
            bool clear = above.contains(at) && at.top() > picture.bottom() && !at.intersects(grid);
            for (const ImageButton* button : buttons)
                clear = clear && !at.intersects(placed(form, button));
            QVERIFY2(clear, qPrintable(control->objectName()));
        }
        // The grid in the window, in whole swatches, at least two rows.
        QVERIFY(above.contains(grid));
        const QSize seen = form.swatchArea()->viewport()->size();
        const QSize swatch = form.swatch(0)->size();
        // Row 0 runs right to left.
        const QSize step(form.swatch(0)->x() - form.swatch(1)->x(), form.swatch(32)->y() - form.swatch(0)->y());
        QCOMPARE((seen.width() - swatch.width()) % step.width(), 0);
        QCOMPARE((seen.height() - swatch.height()) % step.height(), 0);
        QVERIFY(seen.height() >= swatch.height() + step.height());
        // Bars exactly where part of the grid is out of view, reaching all of it.
        const QSize whole = form.swatchArea()->grid()->size();
        QScrollBar* across = form.swatchArea()->horizontalScrollBar();
        QScrollBar* down = form.swatchArea()->verticalScrollBar();
        QCOMPARE(across->isVisible(), seen.width() < whole.width());
        QCOMPARE(down->isVisible(), seen.height() < whole.height());
        QCOMPARE(across->maximum(), whole.width() - seen.width());
        QCOMPARE(down->maximum(), whole.height() - seen.height());
        // After an Open the first swatches are in view.
        QVERIFY(inView(*w, 0));

        // With a change unsaved and the pointer on the picture, every part
        // of the status line has a text. Where they do not all fit, the
        // picture's part gives way from its name on and the pointer's from
        // its end; the colours and the zoom stay whole.
        Window::click(form.imgRe());
        QWidget* viewport = form.image1()->viewport();
        const QPointF at(3.5 / viewport->devicePixelRatioF(), 3.5 / viewport->devicePixelRatioF());
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QApplication::processEvents(); // the line laid out for its new texts, as before a paint
        const StatusLine* line = form.statusLine();
        // What a reader sees of a text: its letters, not its marks of direction.
        const auto visible = [](QString text) {
            text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
            return text;
        };
        const auto text = [&](int part) { return visible(line->part(part)->text()); };
        for (int part : {0, 1, 2, 3})
            QVERIFY(!text(part).isEmpty());
        for (int part : {1, 2})
            QCOMPARE(visible(line->paintedText(part)), text(part));
        const QString painted = visible(line->paintedText(0));
        if (form.width() >= 1000) // room for all
            QCOMPARE(painted, text(0));
        QVERIFY2(painted == text(0) || (painted.startsWith(QChar(0x2026)) && text(0).endsWith(painted.mid(1))),
                 qPrintable(painted));
    }

    void everySwatchIsReachedByTheKeysAndTheWheel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the least size") << QSize(1, 1);
        QTest::newRow("1366 x 768 at 2x") << QSize(683, 368);
        QTest::newRow("the design size") << QSize();
    }
    void everySwatchIsReachedByTheKeysAndTheWheel()
    {
        QFETCH(QSize, size);
        auto w = showingEverySwatch();
        w->form.resize(size.isEmpty() ? w->form.designSize() : size);
        // The keys: the focus moves to each swatch in turn, which comes
        // into view whole.
        w->form.swatch(0)->setFocus(Qt::TabFocusReason);
        QVERIFY(inView(*w, 0));
        QSet<int> reached;
        for (int row = 0; row < kGridRows; ++row) {
            reached.insert(static_cast<Swatch*>(QApplication::focusWidget())->index());
            for (int step = 0; step < kGridColumns - 1; ++step) {
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused, row % 2 == 0 ? Qt::Key_Left : Qt::Key_Right);
                const int at = static_cast<Swatch*>(QApplication::focusWidget())->index();
                QVERIFY2(inView(*w, at), qPrintable(QString::number(at)));
                reached.insert(at);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        QCOMPARE(reached.size(), kSwatchCount);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QVERIFY(inView(*w, 0));

        // The wheel (as it comes to the area from the swatch under the
        // pointer): down to the last row, then sideways to its far end.
        SwatchArea* area = w->form.swatchArea();
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
        for (int notch = 0; notch < kGridRows; ++notch)
            wheel(area->viewport(), QPoint(0, -120));
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        for (int notch = 0; notch < kGridColumns; ++notch)
            wheel(area->viewport(), QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(area->horizontalScrollBar()->value(), area->horizontalScrollBar()->maximum());
        QVERIFY(inView(*w, 383));
        // With every row in view, the wheel alone turns sideways.
        if (area->verticalScrollBar()->maximum() == 0 && area->horizontalScrollBar()->maximum() > 0) {
            wheel(area->viewport(), QPoint(0, 120));
            QVERIFY(area->horizontalScrollBar()->value() < area->horizontalScrollBar()->maximum());
        }
    }

    void aFewColoursLeaveNoEmptyRowsToScrollTo()
    {
        // Four colours at the least size: one row in use, in view from the
        // start, with no bar down; the grid still scrolls sideways.
        const std::vector<fixture::Bgr> four{{0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {9, 9, 9}};
        auto w = fixture::windowShowing(folder_.write("four.bmp", fixture::bitmap24(2, 2, four)));
        w->form.resize(1, 1);
        SwatchArea* area = w->form.swatchArea();
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY(area->horizontalScrollBar()->isVisible());
        for (int i = 0; i < 4; ++i)
            QVERIFY(inView(*w, i));
        // Every swatch shown again: the bar down reaches the last row.
        std::vector<fixture::Bgr> pixels;
        for (int i = 0; i < 400; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 7});
        w->openGood(folder_.write("400 colours.bmp", fixture::bitmap24(20, 20, pixels)));
        QVERIFY(area->verticalScrollBar()->isVisible());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(inView(*w, 383));
    }

    void theLeastSizeFitsSmallScreensAtEveryScale()
    {
        // Two rows of swatches, the buttons' row and a small picture area:
        // less than a 1366 x 768 screen at 2x gives a maximised window.
        Window w;
        const QSize least = w.form.minimumSize();
        QVERIFY2(least.width() <= 683 && least.height() <= (768 - kTitleBar) / 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
        // The first size, for a desktop that does not maximise: the
        // design's, or the screen's height where that is less.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(w.form.width(), w.form.designSize().width());
        QVERIFY(w.form.height() == w.form.designSize().height() || w.form.height() < screen.height());
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
