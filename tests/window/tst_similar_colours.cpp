// Similar colours from the window: the tolerance beside the buttons, set
// from the keyboard; a pick with a tolerance marks on the picture, at any
// zoom, the pixels that will change and says how many in how many colours
// while the colour dialog is open; a cancel leaves everything as it was,
// a chosen colour applies one edit that undo takes back pixel for pixel.

#include "../support/WindowFixture.h"

#include "PictureView.h"
#include "StatusLine.h"

#include <QCheckBox>
#include <QSpinBox>

#include <cmath>
#include <set>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;
using fixture::hasArabicLetters;

namespace {

constexpr int kWidth = 40, kHeight = 30;

// A shaded picture of 1200 colours around #639DBF, in file order.
std::vector<Bgr> shadedPixels()
{
    std::vector<Bgr> pixels;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back({std::uint8_t(0xBF - 20 + x), std::uint8_t(0x9D - 45 + 3 * row), std::uint8_t(0x63)});
    return pixels;
}

// The pixel at (x, y) counted from the top, as the view shows it.
Bgr at(const std::vector<Bgr>& pixels, int x, int y) { return pixels[std::size_t((kHeight - 1 - y) * kWidth + x)]; }

bool within(Bgr p, Bgr from, double percent)
{
    const double d = std::hypot(double(p.r - from.r), double(p.g - from.g), double(p.b - from.b));
    return d <= percent / 100 * std::sqrt(3.0) * 255;
}

QString progressText(const Window& w) { return w.form.statusLine()->part(4)->text(); }

} // namespace

class SimilarColoursTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void theControlsAreReachedFromTheKeyboardAndNamed()
    {
        Window w;
        QSpinBox* tolerance = w.form.toleranceControl();
        QCheckBox* shading = w.form.keepShadingControl();
        QCOMPARE(tolerance->value(), 0);
        QCOMPARE(tolerance->minimum(), 0);
        QCOMPARE(tolerance->maximum(), 100);
        QVERIFY(!shading->isChecked());
        QVERIFY(hasArabicLetters(tolerance->accessibleName()) && hasArabicLetters(shading->accessibleName()));
        QVERIFY(hasArabicLetters(shading->text()));
        // Tab from the picture reaches them, in turn.
        w.form.image1()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tolerance);
        QTest::keyClick(tolerance, Qt::Key_Up);
        QCOMPARE(tolerance->value(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shading);
        QTest::keyClick(shading, Qt::Key_Space);
        QVERIFY(shading->isChecked());
        // Inside the grid's width, on the buttons' row.
        QVERIFY(tolerance->mapTo(&w.form, QPoint(0, 0)).y() >= w.form.imgRedo()->mapTo(&w.form, QPoint(0, 0)).y());
        QVERIFY(tolerance->mapTo(&w.form, QPoint(0, 0)).x() > w.form.imgRedo()->mapTo(&w.form, QPoint(0, 0)).x());
    }

    void aPickWithAToleranceShowsWhatWillChangeAndACancelLeavesAll_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("1:1") << 1;
        QTest::newRow("zoomed in 3 times") << 3;
    }
    void aPickWithAToleranceShowsWhatWillChangeAndACancelLeavesAll()
    {
        QFETCH(int, zoom);
        const std::vector<Bgr> pixels = shadedPixels();
        Window w;
        w.openGood(folder_.write("shaded.bmp", fixture::bitmap24(kWidth, kHeight, pixels)));
        w.form.toleranceControl()->setValue(10);
        w.form.image1()->setZoom(Zoom{zoom, 1});
        const QImage plain = w.shown();
        const fixture::Snapshot before(w);

        // The pixel picked and what lies within 10 % of it.
        const int px = 20, py = 15;
        const Bgr picked = at(pixels, px, py);
        std::int64_t reached = 0;
        std::set<ColourValue> colours;
        for (const Bgr& p : pixels)
            if (within(p, picked, 10)) {
                ++reached;
                colours.insert(p.colour());
            }
        QVERIFY(reached > 100 && reached < std::int64_t(pixels.size()));

        QString said;
        QImage marked;
        w.platform.whileChoosingColour = [&] {
            said = progressText(w);
            marked = w.shown();
        };
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w.pressPicture(px * zoom + zoom / 2, py * zoom + zoom / 2);
        QCOMPARE(w.platform.calls.last(), QStringLiteral("colour %1").arg(fixture::ScriptedPlatform::hex(rgb(picked))));
        QVERIFY2(said.contains(QLocale().toString(qlonglong(reached))) && said.contains(QLocale().toString(qlonglong(colours.size()))),
                 qPrintable(said));
        // Marked are the pixels within reach, every device pixel of them
        // in view.
        QCOMPARE(marked.size(), plain.size());
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                QCOMPARE(marked.pixel(x, y) != plain.pixel(x, y), within(at(pixels, x / zoom, y / zoom), picked, 10));

        // Cancelled: no mark, no word, nothing changed.
        before.verifyUnchanged(w);
        QCOMPARE(progressText(w), QString());
        QVERIFY(!w.form.image1()->hasMarks());
        QVERIFY(!w.form.imgUndo()->isEnabled());
        QVERIFY(!w.form.document().hasUnsavedChanges());
    }

    void aChosenColourAppliesOneEditThatUndoTakesBack_data()
    {
        QTest::addColumn<bool>("keepShading");
        QTest::newRow("flat") << false;
        QTest::newRow("keeping the shading") << true;
    }
    void aChosenColourAppliesOneEditThatUndoTakesBack()
    {
        QFETCH(bool, keepShading);
        const std::vector<Bgr> pixels = shadedPixels();
        const QByteArray original = fixture::bitmap24(kWidth, kHeight, pixels);
        Window w;
        w.openGood(folder_.write("shaded.bmp", original));
        w.form.toleranceControl()->setValue(15);
        w.form.keepShadingControl()->setChecked(keepShading);
        const QByteArray opened = w.workingCopy();

        // Swatch 0 is the first stored pixel's colour.
        const Bgr from = pixels[0], to{0, 0, 250};
        std::vector<Bgr> expected = pixels;
        for (Bgr& p : expected)
            if (within(p, from, 15))
                p = keepShading ? Bgr{std::uint8_t(std::clamp(p.b + to.b - from.b, 0, 255)),
                                      std::uint8_t(std::clamp(p.g + to.g - from.g, 0, 255)),
                                      std::uint8_t(std::clamp(p.r + to.r - from.r, 0, 255))}
                                : to;
        w.replace(0, rgb(to));
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.shown(), fixture::pictureOf(fixture::bitmap24(kWidth, kHeight, expected)));
        QVERIFY(!w.form.image1()->hasMarks());
        QVERIFY(w.form.document().hasUnsavedChanges());
        QCOMPARE(w.form.document().history().size(), 1u);
        // The swatches list the result's colours as a fresh Open would.
        QCOMPARE(w.tableColours().first(), rgb(expected[0]));

        Window::click(w.form.imgUndo());
        QCOMPARE(w.workingCopy(), opened);
        QCOMPARE(w.shown(), fixture::pictureOf(original));
        QCOMPARE(w.tableColours().first(), rgb(from));
        Window::click(w.form.imgRedo());
        QCOMPARE(w.shown(), fixture::pictureOf(fixture::bitmap24(kWidth, kHeight, expected)));
    }
};

QTEST_MAIN(SimilarColoursTest)
#include "tst_similar_colours.moc"
