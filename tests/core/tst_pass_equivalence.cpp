// The scan, replace, paint and invert passes work on whole rows, a vector
// at a time; here each must leave exactly the file, the table and the
// counts that a plain walk of one pixel and one byte at a time leaves.
// Widths cover every row fill (0 to 3 bytes), rows shorter than a vector,
// and rows whose last few pixels are left over after the vectors.

#include "ColourCount.h"
#include "ColourTable.h"
#include "Geometry.h"
#include "InvertPass.h"
#include "MappedFile.h"
#include "PixelSet.h"
#include "ReplacePass.h"
#include "ScanPass.h"

#include "../support/BitmapFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <map>
#include <set>

using namespace vantrel;
using fixture::Bgr;

namespace {

enum class Kind { Random, FewColours, SolidRows, Alternate };

} // namespace

Q_DECLARE_METATYPE(Kind)

namespace {

// Few colours: two greys (one of them the fixture's fill byte, which no
// pass may touch) and two colours that share bytes with them and with each
// other, so that a byte-wise match alone is never taken for a pixel's.
// FewColours lays them in runs of random length, which start and end
// anywhere in a vector and cross from row to row; SolidRows gives each row
// one of them in turn, so that every change of colour falls on the first
// pixel of a row; Alternate changes colour at every pixel, so that what a
// replacement rewrote is best kept a bit a pixel.
const std::vector<Bgr> kFewColours{{0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0x10}, {0x10, 0xEE, 0xEE}, {0, 0, 0}};
constexpr int kLongestRun = 40;

std::vector<Bgr> pixelsOf(Kind kind, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    const int count = width * height;
    while (int(pixels.size()) < count) {
        if (kind == Kind::SolidRows) {
            const int row = int(pixels.size()) / width;
            pixels.insert(pixels.end(), std::size_t(width), kFewColours[std::size_t(row) % kFewColours.size()]);
        } else if (kind == Kind::Random) {
            const quint32 v = random.generate();
            pixels.push_back({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
        } else if (kind == Kind::Alternate) {
            pixels.push_back(kFewColours[pixels.size() % 2]);
        } else {
            const Bgr c = kFewColours[random.bounded(quint32(kFewColours.size()))];
            const int run = std::min<int>(1 + random.bounded(kLongestRun), count - int(pixels.size()));
            pixels.insert(pixels.end(), std::size_t(run), c);
        }
    }
    return pixels;
}

// The plain walk, one pixel at a time by 1-based byte positions: for each
// row r from 1, base = stride x (r - 1) + 54, and the pixel bytes at
// c + base for c = 1, 4, 7, ... up to the row's bytes.
template <typename Step>
void plainWalk(const Geometry& g, Step&& step)
{
    if (g.RowBytes < 1)
        return;
    std::int64_t index = 0;
    for (std::int64_t r = 1; r <= g.ImgHeight; ++r) {
        const OneBasedPos base = g.stride() * (r - 1) + 54;
        for (std::int64_t c = 1; c <= g.RowBytes; c += 3)
            step(c + base, index++);
    }
}

Bgr pixelAt(const MappedFile& file, OneBasedPos blue)
{
    return {file.readByte(blue), file.readByte(blue + 1), file.readByte(blue + 2)};
}

void putPixel(MappedFile& file, OneBasedPos blue, Bgr c)
{
    file.writeByte(blue, c.b);
    file.writeByte(blue + 1, c.g);
    file.writeByte(blue + 2, c.r);
}

// What the plain scan makes of a picture: the first 1001 colours met, each
// found by searching the entries one by one, the pixels of each, and the
// number of distinct colours in all.
struct PlainScan {
    std::vector<Bgr> entries;
    std::vector<std::int64_t> pixels;
    std::set<ColourValue> all;
};

PlainScan plainScan(const MappedFile& file, const Geometry& g, std::vector<Bgr> entries = {})
{
    PlainScan scan{std::move(entries), {}, {}};
    scan.pixels.assign(scan.entries.size(), 0);
    plainWalk(g, [&](OneBasedPos blue, std::int64_t) {
        const Bgr c = pixelAt(file, blue);
        scan.all.insert(c.colour());
        const auto found = std::find(scan.entries.begin(), scan.entries.end(), c);
        if (found != scan.entries.end()) {
            ++scan.pixels[std::size_t(found - scan.entries.begin())];
        } else if (scan.entries.size() < std::size_t(kTableSize)) {
            scan.entries.push_back(c);
            scan.pixels.push_back(1);
        }
    });
    return scan;
}

void compareScans(const EditorState& fast, const PlainScan& plain)
{
    QCOMPARE(std::size_t(fast.ColorCount), plain.entries.size());
    for (std::size_t i = 0; i < plain.entries.size(); ++i) {
        QCOMPARE(entryColour(fast, int(i)), plain.entries[i].colour());
        QCOMPARE(fast.Listed.pixels(plain.entries[i].colour()), plain.pixels[i]);
    }
    QCOMPARE(fast.RedTab[std::size_t(fast.ColorCount) % kTableSize] == EmptyMark, fast.ColorCount < kTableSize);
    QCOMPARE(fast.Present.distinct(), std::int64_t(plain.all.size()));
}

// The indexes of the pixels of colour `from`, and the plain replacement.
std::vector<std::int64_t> plainReplace(MappedFile& file, const Geometry& g, Bgr from, Bgr to)
{
    std::vector<std::int64_t> rewritten;
    plainWalk(g, [&](OneBasedPos blue, std::int64_t index) {
        if (pixelAt(file, blue) == from) {
            putPixel(file, blue, to);
            rewritten.push_back(index);
        }
    });
    return rewritten;
}

// The least index and one past the greatest; [0, 0) for none.
std::pair<std::int64_t, std::int64_t> spanOf(const std::vector<std::int64_t>& indexes)
{
    return indexes.empty() ? std::pair<std::int64_t, std::int64_t>{0, 0}
                           : std::pair{indexes.front(), indexes.back() + 1};
}

std::vector<std::int64_t> indexesOf(const PixelSet& set)
{
    std::vector<std::int64_t> indexes;
    set.forEachRun([&](std::int64_t start, std::int64_t length) {
        for (std::int64_t i = start; i < start + length; ++i)
            indexes.push_back(i);
    });
    return indexes;
}

void plainInvert(MappedFile& file, const Geometry& g)
{
    plainWalk(g, [&](OneBasedPos blue, std::int64_t) {
        Bgr c = pixelAt(file, blue);
        if (c.b == c.g && c.g == c.r)
            c = {std::uint8_t(255 - c.b), std::uint8_t(255 - c.g), std::uint8_t(255 - c.r)};
        putPixel(file, blue, {c.r, c.g, c.b}); // red into the blue byte's place
    });
}

} // namespace

class PassEquivalenceTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    // The same bitmap twice, one copy for the fast pass and one for the
    // plain walk.
    struct Pair {
        std::string fast, plain;
    };
    Pair writePair(int width, int height, Kind kind, quint32 seed)
    {
        const QByteArray bytes = fixture::bitmap24(width, height, pixelsOf(kind, width, height, seed));
        return {folder_.write("fast.bmp", bytes).toStdString(), folder_.write("plain.bmp", bytes).toStdString()};
    }
    static QByteArray bytesOf(const std::string& path) { return fixture::readFile(QString::fromStdString(path)); }

    static void addCases()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Kind>("kind");
        // 1 to 4: row fill of 1, 2, 3 and 0 bytes. 15 to 17 and 47 to 49:
        // just under, at and over one and three vectors of pixels. 331:
        // long rows with an odd tail, and more than 1001 colours at random.
        struct Size {
            int width, height;
        };
        const Size sizes[] = {{1, 1}, {1, 5}, {2, 4}, {3, 4}, {4, 3}, {5, 3}, {7, 3}, {15, 3}, {16, 3},
                              {17, 3}, {21, 2}, {32, 3}, {47, 2}, {48, 2}, {49, 2}, {331, 7}};
        const std::pair<Kind, const char*> kinds[] = {{Kind::Random, "random"},
                                                      {Kind::FewColours, "few colours"},
                                                      {Kind::SolidRows, "solid rows"},
                                                      {Kind::Alternate, "alternate"}};
        for (const Size& size : sizes)
            for (const auto& [kind, name] : kinds)
                QTest::addRow("%d x %d %s", size.width, size.height, name) << size.width << size.height << kind;
    }

private slots:
    void scanListsAndCountsWhatThePlainWalkDoes_data() { addCases(); }
    void scanListsAndCountsWhatThePlainWalkDoes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 31 + height));
        const QByteArray before = bytesOf(files.fast);
        const MappedFile file(files.fast, MappedFile::Access::Read);
        const Geometry g = readGeometry(file);
        EditorState fast;
        resetTable(fast);
        scanPass(file, g, fast);
        const PlainScan plain = plainScan(file, g);
        compareScans(fast, plain);
        // A second scan starts from a table that already lists colours.
        scanPass(file, g, fast);
        compareScans(fast, plainScan(file, g, plain.entries));
        QCOMPARE(bytesOf(files.fast), before);
    }

    void aCountOfOneColourMatchesThePlainCount_data() { addCases(); }
    void aCountOfOneColourMatchesThePlainCount()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 13 + height));
        const MappedFile file(files.fast, MappedFile::Access::Read);
        const Geometry g = readGeometry(file);
        const CanonicalPixels pixels{file.data(Geometry::kPixelArrayOffset), width, height};
        std::vector<Bgr> colours = plainScan(file, g).entries;
        colours.resize(std::min<std::size_t>(colours.size(), 6));
        colours.push_back({1, 2, 254}); // in no picture here
        for (const Bgr& colour : colours) {
            std::int64_t plain = 0;
            plainWalk(g, [&](OneBasedPos blue, std::int64_t) { plain += pixelAt(file, blue) == colour; });
            QCOMPARE(countColour(pixels, colour), plain);
        }
    }

    void aCountOverSeveralThreadsMatchesThePlainCount_data()
    {
        QTest::addColumn<quint32>("colours");
        QTest::addColumn<bool>("spread");
        // Few enough colours that each is met many times, crowded in one
        // corner of the set; then noise over every colour there is, most
        // met once, which each thread notes in its own set.
        QTest::addRow("5000 colours") << 5000u << false;
        QTest::addRow("noise") << (1u << 24) << true;
    }
    void aCountOverSeveralThreadsMatchesThePlainCount()
    {
        // Over a million pixels of more than 1001 colours: the count after
        // the table filled is shared between threads.
        QFETCH(quint32, colours);
        QFETCH(bool, spread);
        const int width = 1301, height = 1000;
        QRandomGenerator random(5);
        std::vector<Bgr> pixels;
        for (int i = 0; i < width * height; ++i) {
            const quint32 v = random.bounded(colours);
            pixels.push_back({std::uint8_t(v), std::uint8_t(v >> 8), spread ? std::uint8_t(v >> 16) : std::uint8_t(3)});
        }
        const MappedFile file(folder_.write("many.bmp", fixture::bitmap24(width, height, pixels)).toStdString(),
                              MappedFile::Access::Read);
        EditorState s;
        resetTable(s);
        scanPass(file, readGeometry(file), s);

        std::vector<ColourValue> firstMet;
        std::map<ColourValue, std::int64_t> counts;
        for (const Bgr& p : pixels) {
            if (counts[p.colour()]++ == 0)
                firstMet.push_back(p.colour());
        }
        QCOMPARE(s.ColorCount, kTableSize);
        for (int i = 0; i < kTableSize; ++i) {
            QCOMPARE(entryColour(s, i), firstMet[std::size_t(i)]);
            QCOMPARE(s.Listed.pixels(firstMet[std::size_t(i)]), counts[firstMet[std::size_t(i)]]);
        }
        QCOMPARE(s.Present.distinct(), std::int64_t(counts.size()));
        // Every colour of the set, met or not, as the plain count has it.
        auto met = counts.begin();
        for (ColourValue c = 0; c < (1u << 24); ++c) {
            const bool expected = met != counts.end() && met->first == c;
            if (s.Present.contains(c) != expected)
                QFAIL(qPrintable(QString("colour %1 is %2 the set").arg(c, 6, 16, QChar('0')).arg(expected ? "missing from" : "wrongly in")));
            met = expected ? std::next(met) : met;
        }
    }

    void replaceWritesWhatThePlainWalkWritesAndKeepsWhatItRewrote_data() { addCases(); }
    void replaceWritesWhatThePlainWalkWritesAndKeepsWhatItRewrote()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 17 + height));
        MappedFile fast(files.fast, MappedFile::Access::ReadWrite);
        MappedFile plain(files.plain, MappedFile::Access::ReadWrite);
        const Geometry g = readGeometry(fast);
        // Some of the colours are replaced in turn, each time by a colour
        // made of bytes of the others.
        const std::vector<Bgr> colours = plainScan(plain, g).entries;
        const int count = std::min<int>(int(colours.size()), int(kFewColours.size()) + 2);
        for (int i = 0; i < count; ++i) {
            const Bgr from = colours[std::size_t(i)];
            const Bgr& next = colours[std::size_t(i + 1) % colours.size()];
            // Every other time a colour the picture has, so that the pixels
            // it already had are counted too.
            const Bgr to = i % 2 == 1 ? next : Bgr{next.g, next.b, from.r};
            const QByteArray before = bytesOf(files.fast);
            PixelSet rewritten(g.pixelCount());
            std::int64_t alreadyTo = -1, toBefore = 0;
            plainWalk(g, [&](OneBasedPos blue, std::int64_t) { toBefore += pixelAt(plain, blue) == to; });
            const std::int64_t n = replacePass(fast, g, from, to, &rewritten, &alreadyTo);
            QCOMPARE(alreadyTo, toBefore);
            const std::vector<std::int64_t> expected = plainReplace(plain, g, from, to);
            QCOMPARE(indexesOf(rewritten), expected);
            QCOMPARE(rewritten.span(), spanOf(expected));
            QCOMPARE(n, std::int64_t(expected.size()));
            QCOMPARE(rewritten.size(), n);
            QCOMPARE(bytesOf(files.fast), bytesOf(files.plain));

            // Painting what it rewrote takes it back and does it again.
            const QByteArray after = bytesOf(files.fast);
            paintPass(fast, g, rewritten, from);
            QCOMPARE(bytesOf(files.fast), before);
            paintPass(fast, g, rewritten, to);
            QCOMPARE(bytesOf(files.fast), after);
        }
    }

    void aLargeInvertSharedBetweenThreadsWritesWhatThePlainWalkWrites()
    {
        const Pair files = writePair(1031, 1100, Kind::FewColours, 3);
        {
            MappedFile fast(files.fast, MappedFile::Access::ReadWrite);
            MappedFile plain(files.plain, MappedFile::Access::ReadWrite);
            const Geometry g = readGeometry(fast);
            invertPass(fast, g);
            plainInvert(plain, g);
        }
        QCOMPARE(bytesOf(files.fast), bytesOf(files.plain));
    }

    void invertWritesWhatThePlainWalkWrites_data() { addCases(); }
    void invertWritesWhatThePlainWalkWrites()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 7 + height));
        const QByteArray before = bytesOf(files.fast);
        {
            MappedFile fast(files.fast, MappedFile::Access::ReadWrite);
            MappedFile plain(files.plain, MappedFile::Access::ReadWrite);
            const Geometry g = readGeometry(fast);
            invertPass(fast, g);
            plainInvert(plain, g);
        }
        const QByteArray inverted = bytesOf(files.fast);
        QCOMPARE(inverted, bytesOf(files.plain));
        QVERIFY(inverted != before);
    }

    void aLargeRewriteIsKeptInLittleMemory_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("mostBytes");
        // 4096 x 64 pixels: long runs take a few bytes a run; one pixel in
        // two takes a bit a pixel (32 KiB), never more.
        QTest::newRow("solid rows") << Kind::SolidRows << qint64(2048);
        QTest::newRow("alternate") << Kind::Alternate << qint64(32768 + 1024);
    }
    void aLargeRewriteIsKeptInLittleMemory()
    {
        QFETCH(Kind, kind);
        QFETCH(qint64, mostBytes);
        const Pair files = writePair(4096, 64, kind, 1);
        MappedFile file(files.fast, MappedFile::Access::ReadWrite);
        const Geometry g = readGeometry(file);
        PixelSet rewritten(g.pixelCount());
        const std::int64_t n = replacePass(file, g, kFewColours[0], {1, 2, 3}, &rewritten);
        QVERIFY(n >= 4096 * 8);
        QVERIFY2(rewritten.bytes() <= mostBytes, qPrintable(QString::number(rewritten.bytes())));
    }

    // A set goes to a file as it is held and comes back the same; storage
    // that describes no set of the picture's pixels is refused, so that
    // paint never reaches past the rows.
    void aSetComesBackFromItsStorageAndNothingElseDoes()
    {
        for (const Kind kind : {Kind::SolidRows, Kind::Alternate}) {
            const Pair files = writePair(4096, 64, kind, 1);
            MappedFile file(files.fast, MappedFile::Access::ReadWrite);
            const Geometry g = readGeometry(file);
            PixelSet rewritten(g.pixelCount());
            replacePass(file, g, kFewColours[0], {1, 2, 3}, &rewritten);
            QCOMPARE(rewritten.heldAsBits(), kind == Kind::Alternate);
            QCOMPARE(rewritten.span(), spanOf(indexesOf(rewritten)));
            const std::optional<PixelSet> back = rewritten.heldAsBits()
                                                     ? PixelSet::fromWords(g.pixelCount(), rewritten.words())
                                                     : PixelSet::fromRuns(g.pixelCount(), rewritten.runs());
            QVERIFY(back);
            QCOMPARE(back->size(), rewritten.size());
            QCOMPARE(indexesOf(*back), indexesOf(rewritten));
        }
        using Run = PixelSet::Run;
        const std::vector<std::vector<Run>> badRuns = {
            {{0, 0}}, {{5, 3}, {6, 2}}, {{5, 3}, {2, 1}}, {{95, 6}}, {{100, 1}}, {{4294967295u, 2}}};
        for (const auto& runs : badRuns)
            QVERIFY(!PixelSet::fromRuns(100, runs));
        QVERIFY(PixelSet::fromRuns(100, {{0, 5}, {5, 95}}));
        // 100 pixels: two words, the bits past the 100th clear.
        QVERIFY(!PixelSet::fromWords(100, {1}));
        QVERIFY(!PixelSet::fromWords(100, {1, 0, 0}));
        QVERIFY(!PixelSet::fromWords(100, {1, std::uint64_t(1) << 36}));
        QCOMPARE(PixelSet::fromWords(100, {1, std::uint64_t(1) << 35})->size(), 2);
    }
};

QTEST_GUILESS_MAIN(PassEquivalenceTest)
#include "tst_pass_equivalence.moc"
