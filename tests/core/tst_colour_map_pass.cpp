// The colour map's pass against a plain model: each pixel looked up in a
// std::map of the colours it had before the pass. Swaps and cycles show that
// no pixel is mapped twice; widths cover every row fill and the pixels left
// over after the vectors; more entries than the vectors take go through the
// lookup; a large picture is shared between threads.

#include "ColourMapPass.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "ReplacePass.h"

#include "../support/BitmapFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>

using namespace vantrel;
using fixture::Bgr;

namespace {

// Bgr lists blue first, so red is {0, 0, 0xFF} and blue is {0xFF, 0, 0}.
const Bgr kRed{0, 0, 0xFF}, kBlue{0xFF, 0, 0}, kGreen{0, 0xFF, 0}, kGrey{0x80, 0x80, 0x80};

// Colours that share bytes with each other, in runs of random length, or
// (with `palette` of more than a few colours) at random.
std::vector<Bgr> picture(int width, int height, const std::vector<Bgr>& palette, quint32 seed)
{
    // The fixed seed gives the same picture on each run, so a failing case can be repeated.
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    while (pixels.size() < count) {
        // The palette must not be empty: the index is drawn from 0 up to, but not including, its
        // size.
        const Bgr c = palette[random.bounded(quint32(palette.size()))];
        // A run is 1 to 40 pixels, cut to what is still missing, so the loop moves on each time
        // and ends at exactly width times height. A picture of 1 by 5 whose first draw is 12 gets
        // one run of 5.
        const std::size_t run = std::min<std::size_t>(1 + random.bounded(40u), count - pixels.size());
        pixels.insert(pixels.end(), run, c);
    }
    return pixels;
}

// Packs the three bytes without overlap, so different colours have different keys: kRed gives
// 0xFF0000, kBlue 0x0000FF.
std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

// Works on its own copy and looks each pixel up once, by the colour it came with. With red to blue
// and blue to red, a red pixel ends blue and is not looked up again; a colour without an entry
// stays as it is.
std::vector<Bgr> plainMap(std::vector<Bgr> pixels, const ColourMap& map)
{
    std::map<std::uint32_t, Bgr> to;
    for (const ColourMap::Entry& e : map.entries())
        to[keyOf(e.from)] = e.to;
    for (Bgr& p : pixels)
        if (const auto found = to.find(keyOf(p)); found != to.end())
            p = found->second;
    return pixels;
}

// Stops the whole run when add refuses a pair, since a map with an entry missing would test
// something other than the row's name says.
ColourMap mapOf(const std::vector<std::pair<Bgr, Bgr>>& pairs)
{
    ColourMap map;
    for (const auto& [from, to] : pairs)
        if (!map.add(from, to))
            qFatal("a colour mapped twice in a test's map");
    return map;
}

// Many entries: a cycle through 24 colours, each made of the bytes of its
// neighbours.
std::vector<Bgr> manyColours()
{
    std::vector<Bgr> colours;
    // The first byte, i * 7, differs for each colour and reaches 161 at most, so it fits a byte
    // and no two colours are equal; a repeat would make mapOf abort. Colour 4 is {28, 7, 28}.
    for (int i = 0; i < 24; ++i)
        colours.push_back({std::uint8_t(i * 7), std::uint8_t(i % 3 * 7), std::uint8_t(i % 5 * 7)});
    return colours;
}

ColourMap cycleOf(const std::vector<Bgr>& colours)
{
    std::vector<std::pair<Bgr, Bgr>> pairs;
    // The last colour goes to the first, so each one is both a source and a target. A pixel mapped
    // twice would land two steps along and differ from the model.
    for (std::size_t i = 0; i < colours.size(); ++i)
        pairs.push_back({colours[i], colours[(i + 1) % colours.size()]});
    return mapOf(pairs);
}

} // namespace

// Lets addColumn and QFETCH carry these types, and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(vantrel::ColourMap)
Q_DECLARE_METATYPE(std::vector<vantrel::Bgr>)

class ColourMapPassTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void mapsEveryPixelOnceAsThePlainModelDoes_data()
    {
        QTest::addColumn<ColourMap>("map");
        QTest::addColumn<std::vector<Bgr>>("palette");
        const std::vector<Bgr> few{kRed, kBlue, kGreen, kGrey, {0, 0, 0x80}, {0x80, 0, 0}};
        QTest::newRow("swap") << mapOf({{kRed, kBlue}, {kBlue, kRed}}) << few;
        QTest::newRow("cycle of three") << mapOf({{kRed, kBlue}, {kBlue, kGreen}, {kGreen, kRed}}) << few;
        QTest::newRow("into a colour the picture has") << mapOf({{kRed, kGrey}}) << few;
        QTest::newRow("a colour onto itself") << mapOf({{kGrey, kGrey}, {kRed, kBlue}}) << few;
        QTest::newRow("a colour the picture lacks") << mapOf({{Bgr{1, 2, 3}, kRed}}) << few;
        QTest::newRow("many, through the lookup") << cycleOf(manyColours()) << manyColours();
    }
    void mapsEveryPixelOnceAsThePlainModelDoes()
    {
        QFETCH(ColourMap, map);
        QFETCH(std::vector<Bgr>, palette);
        // At three bytes a pixel, widths 1, 2, 3 and 4 need 1, 2, 3 and 0 bytes to fill the row to
        // a multiple of four.
        for (const int width : {1, 2, 3, 4, 15, 16, 17, 33, 49, 131}) {
            const int height = 5;
            const std::vector<Bgr> pixels = picture(width, height, palette, quint32(width));
            const QByteArray before = fixture::bitmap24(width, height, pixels);
            const QString path = folder_.write(QStringLiteral("map.bmp"), before);
            const QByteArray expected = fixture::bitmap24(width, height, plainMap(pixels, map));
            // Counts pixels whose colour really differs afterwards, so grey mapped to grey adds
            // nothing to the number the pass must return.
            std::int64_t changed = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i)
                changed += !(plainMap({pixels[i]}, map)[0] == pixels[i]);

            MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
            const Geometry g = readGeometry(file);
            // One set per entry, in the order of map.entries(), each sized for the whole picture;
            // the painting below pairs them by index.
            std::vector<PixelSet> rewritten(map.size(), PixelSet(g.pixelCount()));
            QCOMPARE(colourMapPass(file, g, map, &rewritten), changed);
            QCOMPARE(fixture::readFile(path), expected);

            // Painting each entry's pixels with its `from` undoes it, with
            // its `to` does it again.
            for (std::size_t k = 0; k < map.size(); ++k)
                paintPass(file, g, rewritten[k], map.entries()[k].from);
            // Only the sets can tell rewritten pixels from those that had the target colour
            // already: after red to grey, the picture's own greys must stay grey.
            QCOMPARE(fixture::readFile(path), before);
            for (std::size_t k = 0; k < map.size(); ++k)
                paintPass(file, g, rewritten[k], map.entries()[k].to);
            QCOMPARE(fixture::readFile(path), expected);

            // Without the record, the same bytes.
            fixture::writeFile(path, before);
            MappedFile again(path.toStdString(), MappedFile::Access::ReadWrite);
            // The geometry read earlier still holds, because the file has its first bytes back.
            QCOMPARE(colourMapPass(again, g, map), changed);
            QCOMPARE(fixture::readFile(path), expected);
        }
    }

    void aLargeMapSharedBetweenThreadsWritesWhatThePlainModelWrites_data()
    {
        QTest::addColumn<ColourMap>("map");
        QTest::addColumn<std::vector<Bgr>>("palette");
        QTest::newRow("swap") << mapOf({{kRed, kBlue}, {kBlue, kRed}}) << std::vector<Bgr>{kRed, kBlue, kGrey};
        QTest::newRow("many") << cycleOf(manyColours()) << manyColours();
    }
    void aLargeMapSharedBetweenThreadsWritesWhatThePlainModelWrites()
    {
        QFETCH(ColourMap, map);
        QFETCH(std::vector<Bgr>, palette);
        // A row is 3093 bytes of pixels and 3 of fill, and the picture has 1,134,100 pixels.
        const int width = 1031, height = 1100;
        const std::vector<Bgr> pixels = picture(width, height, palette, 7);
        const QByteArray before = fixture::bitmap24(width, height, pixels);
        const QByteArray expected = fixture::bitmap24(width, height, plainMap(pixels, map));
        const QString path = folder_.write(QStringLiteral("large.bmp"), before);
        {
            // The inner block closes this mapping before the file is compared and written afresh.
            MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
            colourMapPass(file, readGeometry(file), map);
        }
        QVERIFY(fixture::readFile(path) == expected);

        // Recorded by several threads, the sets joined in walk order.
        folder_.write(QStringLiteral("large.bmp"), before);
        MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
        const Geometry g = readGeometry(file);
        std::vector<PixelSet> rewritten(map.size(), PixelSet(g.pixelCount()));
        colourMapPass(file, g, map, &rewritten);
        QVERIFY(fixture::readFile(path) == expected);
        for (std::size_t k = 0; k < map.size(); ++k)
            paintPass(file, g, rewritten[k], map.entries()[k].from);
        // A pixel recorded under the wrong entry or at the wrong place would be painted wrongly
        // here and show as a difference.
        QVERIFY(fixture::readFile(path) == before);
    }

    void aColourIsMappedOnlyOnce()
    {
        ColourMap map;
        QVERIFY(map.add(kRed, kBlue));
        // A second entry for the same source is refused even with another target, and the first
        // one stays; mapOf relies on this result.
        QVERIFY(!map.add(kRed, kGreen));
        QCOMPARE(map.size(), std::size_t(1));
        QVERIFY(map.entries()[0].to == kBlue);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(ColourMapPassTest)
#include "tst_colour_map_pass.moc"
