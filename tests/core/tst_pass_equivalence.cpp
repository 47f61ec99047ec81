// The scan, replace and invert passes work on whole rows, a vector at a
// time; here each must leave exactly the file and the table that a plain
// walk of one pixel at a time leaves. Widths cover every row fill (0 to 3
// bytes), rows shorter than a vector, and rows whose last few pixels are
// left over after the vectors.

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "ColourTable.h"
#include "InvertPass.h"
#include "PixelWalk.h"
#include "ReplacePass.h"

#include "../support/BitmapFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace vantrel;
using fixture::Bgr;

namespace {

enum class Kind { Random, FewColours, SolidRows };

} // namespace

Q_DECLARE_METATYPE(Kind)

namespace {

// Few colours: two greys (one of them the fixture's fill byte, which no
// pass may touch) and two colours that share bytes with them and with each
// other, so that a byte-wise match alone is never taken for a pixel's.
// FewColours lays them in runs of random length, which start and end
// anywhere in a vector and cross from row to row; SolidRows gives each row
// one of them in turn, so that every change of colour falls on the first
// pixel of a row.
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
        } else {
            const Bgr c = kFewColours[random.bounded(quint32(kFewColours.size()))];
            const int run = std::min<int>(1 + random.bounded(kLongestRun), count - int(pixels.size()));
            pixels.insert(pixels.end(), std::size_t(run), c);
        }
    }
    return pixels;
}

Bgr pixelAt(const BitmapFile& file, const PixelPositions& p)
{
    return {file.readByte(p.blue), file.readByte(p.green), file.readByte(p.red)};
}

void putPixel(BitmapFile& file, const PixelPositions& p, Bgr c)
{
    file.writeByte(p.blue, c.b);
    file.writeByte(p.green, c.g);
    file.writeByte(p.red, c.r);
}

// The plain walks, one pixel and one byte at a time. The plain scan keeps
// no set of listed colours: it searches the entries one by one.
void plainScan(const BitmapFile& file, EditorState& s)
{
    walkPixels(s, [&](PixelPositions p) {
        if (s.ColorCount >= kTableSize)
            return false;
        const Bgr c = pixelAt(file, p);
        s.PixB = c.b, s.PixG = c.g, s.PixR = c.r;
        for (int i = 0; i < s.ColorCount; ++i)
            if (s.RedTab[i] == c.r && s.GreenTab[i] == c.g && s.BlueTab[i] == c.b)
                return true;
        s.RedTab[s.ColorCount] = c.r;
        s.GreenTab[s.ColorCount] = c.g;
        s.BlueTab[s.ColorCount] = c.b;
        ++s.ColorCount;
        return true;
    });
}

void plainReplace(BitmapFile& file, const EditorState& s, int entry)
{
    walkPixels(s, [&](PixelPositions p) {
        const Bgr c = pixelAt(file, p);
        if (c.r == s.RedTab[entry] && c.g == s.GreenTab[entry] && c.b == s.BlueTab[entry])
            putPixel(file, p, {s.NewB, s.NewG, s.NewR});
    });
}

void plainInvert(BitmapFile& file, const EditorState& s)
{
    walkPixels(s, [&](PixelPositions p) {
        Bgr c = pixelAt(file, p);
        if (c.b == c.g && c.g == c.r)
            c = {std::uint8_t(255 - c.b), std::uint8_t(255 - c.g), std::uint8_t(255 - c.r)};
        putPixel(file, p, {c.r, c.g, c.b});
    });
}

void compareTables(const EditorState& fast, const EditorState& plain)
{
    QCOMPARE(fast.ColorCount, plain.ColorCount);
    QCOMPARE(fast.RedTab, plain.RedTab);
    QCOMPARE(fast.GreenTab, plain.GreenTab);
    QCOMPARE(fast.BlueTab, plain.BlueTab);
    QCOMPARE((Bgr{fast.PixB, fast.PixG, fast.PixR}), (Bgr{plain.PixB, plain.PixG, plain.PixR}));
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
    static EditorState emptyTable()
    {
        EditorState s;
        resetTable(s);
        return s;
    }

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
        const std::pair<Kind, const char*> kinds[] = {
            {Kind::Random, "random"}, {Kind::FewColours, "few colours"}, {Kind::SolidRows, "solid rows"}};
        for (const Size& size : sizes)
            for (const auto& [kind, name] : kinds)
                QTest::addRow("%d x %d %s", size.width, size.height, name) << size.width << size.height << kind;
    }

private slots:
    void scanListsWhatThePlainWalkLists_data() { addCases(); }
    void scanListsWhatThePlainWalkLists()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 31 + height));
        const QByteArray before = bytesOf(files.fast);
        EditorState fast = emptyTable(), plain = emptyTable();
        // A second scan starts from a table that already lists colours.
        for (int scan = 0; scan < 2; ++scan) {
            const BitmapFile fastFile(files.fast, BitmapFile::Access::Read);
            const BitmapFile plainFile(files.plain, BitmapFile::Access::Read);
            readGeometry(fastFile, fast);
            readGeometry(plainFile, plain);
            scanPass(fastFile, fast);
            plainScan(plainFile, plain);
            compareTables(fast, plain);
        }
        QCOMPARE(bytesOf(files.fast), before);
    }

    void replaceWritesWhatThePlainWalkWrites_data() { addCases(); }
    void replaceWritesWhatThePlainWalkWrites()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Kind, kind);
        const Pair files = writePair(width, height, kind, quint32(width * 17 + height));
        // Every colour the plain scan lists is replaced in turn, each time
        // by a colour made of bytes of the others.
        EditorState s = emptyTable();
        {
            const BitmapFile file(files.plain, BitmapFile::Access::Read);
            readGeometry(file, s);
            plainScan(file, s);
        }
        const int entries = std::min<int>(s.ColorCount, int(kFewColours.size()) + 2);
        for (int entry = 0; entry < entries; ++entry) {
            const int next = (entry + 1) % s.ColorCount;
            s.NewB = std::uint8_t(s.GreenTab[next]);
            s.NewG = std::uint8_t(s.BlueTab[next]);
            s.NewR = std::uint8_t(s.RedTab[entry]);
            BitmapFile fastFile(files.fast, BitmapFile::Access::ReadWrite);
            BitmapFile plainFile(files.plain, BitmapFile::Access::ReadWrite);
            replacePass(fastFile, s, entry);
            plainReplace(plainFile, s, entry);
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
        EditorState s;
        {
            BitmapFile fastFile(files.fast, BitmapFile::Access::ReadWrite);
            BitmapFile plainFile(files.plain, BitmapFile::Access::ReadWrite);
            readGeometry(fastFile, s);
            invertPass(fastFile, s);
            plainInvert(plainFile, s);
        }
        const QByteArray inverted = bytesOf(files.fast);
        QCOMPARE(inverted, bytesOf(files.plain));
        QVERIFY(inverted != before);
    }
};

QTEST_GUILESS_MAIN(PassEquivalenceTest)
#include "tst_pass_equivalence.moc"
