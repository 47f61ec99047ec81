// The Invert command through the real window.

#include "../support/WindowFixture.h"

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// What the pass makes of one stored pixel: greys inverted, the bytes of
// every pixel written back in reversed order.
const QList<QPair<Bgr, Bgr>> kCases = {
    {{0, 0, 0}, {255, 255, 255}}, // black becomes white
    {{255, 255, 255}, {0, 0, 0}}, // and white black
    {{7, 7, 7}, {248, 248, 248}}, // a grey
    {{0, 0, 255}, {255, 0, 0}},   // pure red becomes pure blue
    {{1, 2, 3}, {3, 2, 1}},       // red and blue trade places
    {{9, 9, 10}, {10, 9, 9}},     // nearly grey is not grey
};

std::vector<Bgr> column(bool after)
{
    std::vector<Bgr> pixels;
    for (const auto& c : kCases)
        pixels.push_back(after ? c.second : c.first);
    return pixels;
}

} // namespace

class InvertCommandTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QString write(const QString& name, const QByteArray& bytes) { return folder_.write(name, bytes); }
    static void invert(Window& w) { Window::click(w.form.imgRe()); }

private slots:
    void invertsGreysAndSwapsRedAndBlue()
    {
        Window w;
        // One pixel a row, so each row carries three fill bytes.
        const QByteArray original = fixture::bitmap24(1, int(kCases.size()), column(false));
        const QString path = write("cases.bmp", original);
        w.openGood(path);
        invert(w);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(1, int(kCases.size()), column(true), '\0').mid(54));
        QCOMPARE(w.shown(), fixture::pictureOf(w.workingCopy()));
        QCOMPARE(fixture::readFile(path), original);
        // The file being edited is still the one the user opened.
        QCOMPARE(w.state().SrcName, path.toStdString());
        QVERIFY(w.form.imgUndo()->isEnabled());
    }

    void twiceRestoresEveryByteAndRebuildsTheTable()
    {
        Window w;
        const Bgr a{1, 2, 3}, b{5, 5, 5}, c{0, 0, 250};
        w.openGood(write("three.bmp", fixture::bitmap24(3, 3, {a, b, c, c, b, a, a, a, a})));
        const QByteArray before = w.workingCopy();
        invert(w);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb({3, 2, 1}), rgb({250, 250, 250}), rgb({250, 0, 0})}));
        QCOMPARE(w.visibleSwatchColours(), w.tableColours());
        // The colours and their counts follow, without a count of their own.
        const PictureColours& present = w.state().Present;
        QCOMPARE(present.distinct(), 3);
        QVERIFY(present.contains(rgb({3, 2, 1})) && present.contains(rgb({250, 250, 250})) && present.contains(rgb({250, 0, 0})));
        QVERIFY(!present.contains(rgb(a)) && !present.contains(rgb(b)));
        QCOMPARE(w.state().Listed.pixels(rgb({3, 2, 1})), 5);
        QCOMPARE(w.state().Listed.pixels(rgb({250, 0, 0})), 2);
        invert(w);
        QCOMPARE(w.workingCopy(), before);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(a), rgb(b), rgb(c)}));
        QVERIFY(w.state().Present.contains(rgb(a)) && w.state().Present.contains(rgb(b)) && w.state().Present.contains(rgb(c)));
        QCOMPARE(w.state().Present.distinct(), 3);
        QCOMPARE(w.visibleSwatches(), 3);
    }

    void theTableListsOnlyThePictureAsItIsNow()
    {
        Window w;
        const Bgr a{10, 20, 30}, b{40, 50, 60}, c{1, 1, 1};
        w.openGood(write("three.bmp", fixture::bitmap24(3, 1, {a, b, c})));
        w.replace(0, rgb(b)); // two swatches of b
        invert(w);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb({60, 50, 40}), rgb({254, 254, 254})}));
        QCOMPARE(w.visibleSwatches(), 2);
    }

    void withNothingOpenNothingHappens()
    {
        Window w;
        invert(w);
        QVERIFY(w.platform.calls.isEmpty());
        QCOMPARE(w.state().ColorCount, 0);
    }
};

QTEST_MAIN(InvertCommandTest)
#include "tst_invert_command.moc"
