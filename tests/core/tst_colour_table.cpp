// The colour table and the scan over real files: the entries in the order
// first met, the pixel count of each listed colour, and every colour of
// the picture counted, listed or not.

#include "ColourTable.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "ScanPass.h"

#include "../support/BitmapFixture.h"

#include <QtTest>

using namespace vantrel;
using fixture::Bgr;

namespace {

// The table's listed colours, as colour values in entry order.
QList<ColourValue> listed(const EditorState& s)
{
    QList<ColourValue> colours;
    for (int i = 0; i < s.ColorCount; ++i)
        colours.append(entryColour(s, i));
    return colours;
}

ColourValue rgb(Bgr p) { return makeColour(p.r, p.g, p.b); }

// n distinct colours in one row.
std::vector<Bgr> distinctColours(int n)
{
    std::vector<Bgr> pixels;
    for (int i = 0; i < n; ++i)
        pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 200});
    return pixels;
}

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
        const MappedFile file(path, MappedFile::Access::Read);
        scanPass(file, readGeometry(file), s);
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
        QCOMPARE(s.selectedIndex(), 0);
    }

    void scanListsColoursInWalkOrderAndCountsThem()
    {
        // Rows in file order: the bottom row of the picture comes first.
        const Bgr black{0, 0, 0}, red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, grey{7, 7, 7};
        const std::string path = write(fixture::bitmap24(3, 2, {red, black, red, blue, red, grey}));
        const QByteArray before = fixture::readFile(QString::fromStdString(path));
        EditorState s = startedUp();
        scan(path, s);
        QCOMPARE(listed(s), (QList<ColourValue>{rgb(red), rgb(black), rgb(blue), rgb(grey)}));
        QCOMPARE(s.RedTab[4], EmptyMark);
        QCOMPARE(s.Listed.pixels(rgb(red)), 3);
        QCOMPARE(s.Listed.pixels(rgb(black)), 1);
        QCOMPARE(s.Listed.pixels(rgb(green)), 0);
        QCOMPARE(s.Present.distinct(), 4);
        QVERIFY(!s.Present.contains(rgb(green)));
        QCOMPARE(fixture::readFile(QString::fromStdString(path)), before); // only read
    }

    void blackIsAnOrdinaryEntry()
    {
        EditorState s = startedUp();
        scan(write(fixture::solid24(2, 2, {0, 0, 0})), s);
        QCOMPARE(s.ColorCount, 1);
        QCOMPARE(entryColour(s, 0), makeColour(0, 0, 0));
        QCOMPARE(s.Listed.pixels(0), 4);
        QCOMPARE(s.RedTab[1], EmptyMark);
    }

    void aSecondScanAddsNothingAndCountsAfresh()
    {
        const Bgr a{1, 2, 3}, b{4, 5, 6};
        EditorState s = startedUp();
        const std::string path = write(fixture::bitmap24(3, 1, {a, b, a}));
        scan(path, s);
        scan(path, s);
        QCOMPARE(listed(s), (QList<ColourValue>{rgb(a), rgb(b)}));
        QCOMPARE(s.Listed.pixels(rgb(a)), 2);
        QCOMPARE(s.Present.distinct(), 2);
    }

    void aFullTableKeepsTheFirst1001ColoursAndCountsAllOfThem()
    {
        // 1100 distinct colours along a row, then a second row in which the
        // first and the last of them come again: the table keeps the first
        // 1001, the counts take in the whole picture.
        std::vector<Bgr> pixels = distinctColours(1100);
        std::vector<Bgr> second(1100, pixels[0]);
        second[1099] = pixels[1099];
        second[1098] = pixels[1000];
        pixels.insert(pixels.end(), second.begin(), second.end());
        EditorState s = startedUp();
        scan(write(fixture::bitmap24(1100, 2, pixels)), s);
        QCOMPARE(s.ColorCount, kTableSize);
        QCOMPARE(entryColour(s, 0), rgb(pixels[0]));
        QCOMPARE(entryColour(s, 1000), rgb(pixels[1000]));
        QCOMPARE(s.Listed.pixels(rgb(pixels[0])), 1 + 1098);
        QCOMPARE(s.Listed.pixels(rgb(pixels[1000])), 2);
        QVERIFY(!s.Listed.contains(rgb(pixels[1099])));
        QCOMPARE(s.Present.distinct(), 1100);
    }

    void withNoTableOnlyThePicturesColoursAreNoted_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Walked in one go; and large enough to be counted on threads.
        QTest::newRow("small") << 40 << 30;
        QTest::newRow("large, on threads") << 1200 << 1000;
    }
    void withNoTableOnlyThePicturesColoursAreNoted()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // Runs of colours and single pixels, over 1001 colours in all.
        std::vector<Bgr> pixels;
        std::uint32_t x = 777;
        for (int i = 0; i < width * height; ++i) {
            if (i % 7 != 0)
                x = x * 1664525u + 1013904223u;
            pixels.push_back({std::uint8_t(x >> 8), std::uint8_t(x >> 16 & 7), std::uint8_t(x >> 24)});
        }
        const std::string path = write(fixture::bitmap24(width, height, pixels));
        EditorState kept = startedUp();
        scan(path, kept);
        EditorState bare = startedUp();
        bare.ColoursKept = EditorState::Kept::Present;
        bare.Present.insert(makeColour(1, 255, 1)); // not in the picture: forgotten
        scan(path, bare);
        QCOMPARE(bare.ColorCount, 0);
        QCOMPARE(bare.RedTab[0], EmptyMark);
        QCOMPARE(bare.Present.distinct(), kept.Present.distinct());
        for (const Bgr p : pixels)
            QVERIFY(bare.Present.contains(rgb(p)) && !bare.Listed.contains(rgb(p)));
        QVERIFY(!bare.Present.contains(makeColour(1, 255, 1)));

        // Known colours are left as they are.
        const MappedFile file(path, MappedFile::Access::Read);
        bare.Present.insert(makeColour(1, 255, 1));
        scanPass(file, readGeometry(file), bare, Presence::Known);
        QCOMPARE(bare.Present.distinct(), kept.Present.distinct() + 1);
        QCOMPARE(bare.ColorCount, 0);

        // With nothing kept, nothing is counted.
        EditorState none = startedUp();
        none.ColoursKept = EditorState::Kept::Nothing;
        scan(path, none);
        QCOMPARE(none.Present.distinct(), 0);
        QCOMPARE(none.ColorCount, 0);
    }

    void resetForgetsListedColours()
    {
        const Bgr a{1, 2, 3};
        EditorState s = startedUp();
        const std::string path = write(fixture::solid24(1, 1, a));
        scan(path, s);
        s.ColorCount = 0;
        resetTable(s);
        QVERIFY(!s.Listed.contains(rgb(a)));
        scan(path, s);
        QCOMPARE(listed(s), QList<ColourValue>{rgb(a)});
    }

    void theColoursOfAnInvertAreWorkedOutExactly()
    {
        // Colours all over the cube, greys and the corners among them.
        PictureColours colours;
        std::vector<ColourValue> some{makeColour(0, 0, 0), makeColour(255, 255, 255), makeColour(7, 7, 7),
                                      makeColour(0, 0, 255), makeColour(255, 0, 0), makeColour(1, 2, 3),
                                      makeColour(63, 64, 65), makeColour(200, 17, 64), makeColour(9, 9, 10)};
        std::uint32_t x = 12345;
        for (int i = 0; i < 20000; ++i) {
            x = x * 1664525u + 1013904223u;
            some.push_back(x >> 8);
        }
        for (const ColourValue c : some)
            colours.insert(c);
        const std::int64_t distinct = colours.distinct();
        colours.invert();
        PictureColours expected;
        for (const ColourValue c : some) {
            const std::uint8_t r = redOf(c), g = greenOf(c), b = blueOf(c);
            expected.insert(r == g && g == b ? makeColour(255 - r, 255 - g, 255 - b) : makeColour(b, g, r));
        }
        // The first colour one set holds and the other does not.
        const auto difference = [](const PictureColours& got, const PictureColours& wanted) {
            if (got.distinct() != wanted.distinct())
                return QString("%1 colours, not %2").arg(got.distinct()).arg(wanted.distinct());
            for (ColourValue c = 0; c < (1u << 24); ++c)
                if (got.contains(c) != wanted.contains(c))
                    return QString("colour %1 is wrong").arg(c, 6, 16, QLatin1Char('0'));
            return QString();
        };
        QCOMPARE(colours.distinct(), distinct);
        QCOMPARE(difference(colours, expected), QString());

        // Colours that come and go after the Invert (a replacement) are
        // where they should be once it is undone, and a fresh count starts
        // from nothing.
        const ColourValue gone = some[7], added = makeColour(12, 34, 56);
        const std::uint8_t gr = redOf(gone), gg = greenOf(gone), gb = blueOf(gone);
        colours.erase(makeColour(gb, gg, gr));
        expected.erase(makeColour(gb, gg, gr));
        colours.insert(added);
        expected.insert(added);
        QCOMPARE(difference(colours, expected), QString());
        colours.invert();
        PictureColours undone;
        for (const ColourValue c : some)
            if (c != gone)
                undone.insert(c);
        undone.insert(makeColour(56, 34, 12));
        QCOMPARE(difference(colours, undone), QString());
        colours.invert();
        colours.clear();
        colours.insert(added);
        QVERIFY(colours.contains(added));
        QCOMPARE(colours.distinct(), 1);
    }

    void listedColoursKeepTheirCountsThroughRemovals()
    {
        // Colours that share a slot's neighbourhood in the hash, removed in
        // an order that moves the others about.
        ListedColours listedColours;
        std::vector<ColourValue> colours;
        for (ColourValue c = 0; c < 3000; c += 3)
            colours.push_back(c);
        for (const ColourValue c : colours) {
            listedColours.insert(c);
            listedColours.setPixels(c, std::int64_t(c) + 1);
        }
        for (std::size_t i = 0; i < colours.size(); i += 2)
            listedColours.erase(colours[i]);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            QCOMPARE(listedColours.contains(colours[i]), i % 2 == 1);
            QCOMPARE(listedColours.pixels(colours[i]), i % 2 == 1 ? std::int64_t(colours[i]) + 1 : 0);
        }
    }
};

QTEST_GUILESS_MAIN(ColourTableTest)
#include "tst_colour_table.moc"
