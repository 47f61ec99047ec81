// The Invert command through the real window.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// What the pass makes of one stored pixel: greys inverted, the bytes of
// every pixel written back in reversed order.
const QList<QPair<Bgr, Bgr>> kCases = {
    {{0, 0, 0}, {255, 255, 255}},       // black becomes white
    {{255, 255, 255}, {0, 0, 0}},       // and white black
    {{7, 7, 7}, {248, 248, 248}},       // a grey
    {{0, 0, 255}, {255, 0, 0}},         // pure red becomes pure blue
    {{1, 2, 3}, {3, 2, 1}},             // red and blue trade places
    {{9, 9, 10}, {10, 9, 9}},           // nearly grey is not grey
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
        w.open(path);
        invert(w);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(1, int(kCases.size()), column(true), '\0').mid(54));
        QCOMPARE(w.form.image1()->picture(), fixture::ScriptedPlatform().loadPicture(w.workPath()));
        QCOMPARE(fixture::readFile(path), original);
        QCOMPARE(w.state().SrcName, w.state().WorkPath);
        QVERIFY(!w.state().Reopening);
    }

    void twiceRestoresEveryByteAndRebuildsTheTable()
    {
        Window w;
        const Bgr a{1, 2, 3}, b{5, 5, 5}, c{0, 0, 250};
        w.open(write("three.bmp", fixture::bitmap24(3, 3, {a, b, c, c, b, a, a, a, a})));
        const QByteArray before = w.workingCopy();
        invert(w);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb({3, 2, 1}), rgb({250, 250, 250}), rgb({250, 0, 0})}));
        QCOMPARE(w.visibleSwatchColours(), w.tableColours());
        invert(w);
        QCOMPARE(w.workingCopy(), before);
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb(a), rgb(b), rgb(c)}));
        QCOMPARE(w.visibleSwatches(), 3);
    }

    void forgetsTheColoursOfEarlierImages()
    {
        Window w;
        w.open(write("first.bmp", fixture::solid24(2, 2, {10, 20, 30})));
        w.open(write("second.bmp", fixture::solid24(2, 2, {1, 1, 1})));
        QCOMPARE(w.state().ColorCount, 2);
        invert(w);
        QCOMPARE(w.tableColours(), QList<ColourValue>{rgb({254, 254, 254})});
        QCOMPARE(w.visibleSwatches(), 1);
    }

    void withNothingOpenNothingHappens()
    {
        Window w;
        invert(w);
        QVERIFY(w.platform.calls.isEmpty());
        QCOMPARE(w.state().ColorCount, 0);
    }

    void aFailedReloadPutsTheWorkingCopyBack()
    {
        Window w;
        w.open(write("picture.bmp", fixture::bitmap24(20, 20, std::vector<Bgr>(400, {1, 2, 3}))));
        const QByteArray before = w.workingCopy();
        {
            // The pass rewrites the file in place; writing the reloaded
            // picture as a new working copy then fails.
            const fixture::FileSizeLimit diskFull(100);
            invert(w);
        }
        QCOMPARE(w.platform.errors.size(), 1);
        QCOMPARE(w.workingCopy(), before);
        QCOMPARE(w.tableColours(), QList<ColourValue>{rgb({1, 2, 3})});
        QCOMPARE(w.visibleSwatches(), 1);
        QVERIFY(!w.state().Reopening);
        QCOMPARE(w.state().SrcName, folder_.path("picture.bmp").toStdString());
    }

    void aBrokenWorkingCopyChangesNothingElse()
    {
        Window w;
        w.open(write("three.bmp", fixture::bitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})));
        const auto table = w.tableColours();
        const QImage shown = w.form.image1()->picture();
        QVERIFY(fixture::writeFile(w.workPath(), QByteArray(10, 'x')));
        invert(w);
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY(w.platform.errors[0].contains(w.workPath()));
        QVERIFY(!w.state().Reopening);
        QCOMPARE(w.tableColours(), table);
        QCOMPARE(w.visibleSwatches(), 3);
        QCOMPARE(w.form.image1()->picture(), shown);
        QCOMPARE(w.workingCopy(), QByteArray(10, 'x'));
        // The next Open asks for a file again.
        w.platform.cancelOpen();
        Window::click(w.form.imgOpen());
        QCOMPARE(w.platform.calls.last(), QStringLiteral("open"));
    }
};

QTEST_MAIN(InvertCommandTest)
#include "tst_invert_command.moc"
