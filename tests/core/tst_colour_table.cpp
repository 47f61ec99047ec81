// The colour table: reset, find-or-add and the scan pass over real files.

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "ColourTable.h"

#include "../support/BitmapFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantrel;
using fixture::Bgr;

namespace {

// The table's listed colours, as (r, g, b) in entry order.
QList<ColourValue> listed(const EditorState& s)
{
    QList<ColourValue> colours;
    for (int i = 0; i < s.ColorCount; ++i)
        colours.append(entryColour(s, i));
    return colours;
}

ColourValue rgb(Bgr p) { return makeColour(p.r, p.g, p.b); }

} // namespace

class ColourTableTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    int files_ = 0;

    std::string write(const QByteArray& bytes)
    {
        return folder_.write(QString("image%1.bmp").arg(files_++), bytes).toStdString();
    }
    static void scan(const std::string& path, EditorState& s)
    {
        BitmapFile file(path, BitmapFile::Access::Read);
        readGeometry(file, s);
        scanPass(file, s);
    }
    static EditorState startedUp()
    {
        EditorState s;
        resetTable(s);
        return s;
    }

private slots:
    void startsEmpty()
    {
        const EditorState s = startedUp();
        QCOMPARE(s.ColorCount, 0);
        for (int i = 0; i < kTableSize; ++i) {
            QCOMPARE(s.RedTab[i], EmptyMark);
            QCOMPARE(s.GreenTab[i], EmptyMark);
            QCOMPARE(s.BlueTab[i], EmptyMark);
        }
        QVERIFY(s.WorkPath.empty() && s.SrcName.empty());
        QVERIFY(!s.Reopening);
        QCOMPARE(s.selectedIndex(), 0);
    }

    void scanListsColoursInWalkOrder()
    {
        // Rows in file order: the bottom row of the picture comes first.
        const Bgr black{0, 0, 0}, red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, grey{7, 7, 7};
        const std::string path = write(fixture::bitmap24(3, 2, {red, black, red, blue, green, grey}));
        const QByteArray before = fixture::readFile(QString::fromStdString(path));
        EditorState s = startedUp();
        scan(path, s);
        QCOMPARE(listed(s), (QList<ColourValue>{rgb(red), rgb(black), rgb(blue), rgb(green), rgb(grey)}));
        QCOMPARE(s.ColorCount, 5);
        QCOMPARE(s.RedTab[5], EmptyMark);
        QCOMPARE(fixture::readFile(QString::fromStdString(path)), before);
    }

    void blackIsAnOrdinaryEntry()
    {
        EditorState s = startedUp();
        scan(write(fixture::solid24(2, 2, {0, 0, 0})), s);
        QCOMPARE(s.ColorCount, 1);
        QCOMPARE(entryColour(s, 0), makeColour(0, 0, 0));
        QCOMPARE(s.RedTab[1], EmptyMark);
    }

    void laterScansAppendOnlyNewColours()
    {
        const Bgr a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
        EditorState s = startedUp();
        const std::string first = write(fixture::bitmap24(2, 1, {a, b}));
        scan(first, s);
        scan(first, s);
        QCOMPARE(s.ColorCount, 2);
        scan(write(fixture::bitmap24(3, 1, {c, b, a})), s);
        QCOMPARE(listed(s), (QList<ColourValue>{rgb(a), rgb(b), rgb(c)}));
    }

    void aFullTableKeepsTheFirst1001Colours()
    {
        // 1100 distinct colours along one row; the table keeps the first 1001.
        std::vector<Bgr> pixels;
        for (int i = 0; i < 1100; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 200});
        EditorState s = startedUp();
        scan(write(fixture::bitmap24(1100, 1, pixels)), s);
        QCOMPARE(s.ColorCount, kTableSize);
        for (int i = 0; i < kTableSize; ++i)
            QCOMPARE(entryColour(s, i), rgb(pixels[std::size_t(i)]));
        scan(write(fixture::solid24(1, 1, {9, 9, 9})), s);
        QCOMPARE(s.ColorCount, kTableSize);
    }

    void resetForgetsListedColours()
    {
        const Bgr a{1, 2, 3};
        EditorState s = startedUp();
        const std::string path = write(fixture::solid24(1, 1, a));
        scan(path, s);
        s.ColorCount = 0;
        resetTable(s);
        scan(path, s);
        QCOMPARE(listed(s), QList<ColourValue>{rgb(a)});
    }
};

QTEST_GUILESS_MAIN(ColourTableTest)
#include "tst_colour_table.moc"
