// The bitmap reader on small files of every variant, written field by
// field: the pixels each decodes to, the embedded streams it reports, and
// the damaged files it refuses, each with the reason.

#include "BitmapError.h"
#include "BitmapReader.h"
#include "BitmapSource.h"
#include "CanonicalPixels.h"

#include "../support/BmpVariants.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace vantrel;
using namespace fixture::variants;
using Reason = BitmapError::Reason;

namespace {

// Palette colours, and the pixels they are expected as.
constexpr uint kP0 = 0x112233;
// The colours are 0xRRGGBB, the same packing decodeInto gives, so the palette entries and the
// expected pixels can share one constant. No two channels of kP1 are equal, so a swapped channel
// order shows.
constexpr uint kP1 = 0x445566;
constexpr uint kP2 = 0x778899;
constexpr uint kP3 = 0xaabbcc;
constexpr uint kP4 = 0xddeeff;

// Runs of one colour, for the expected pixels of wider rows.
QList<uint> runs(std::initializer_list<std::pair<uint, int>> colourRuns)
{
    // Nothing checks the counts against the picture: they must add up to width times height, row
    // by row, or the comparison with the decoded list fails on its length.
    QList<uint> pixels;
    for (const auto& [colour, count] : colourRuns)
        pixels.append(QList<uint>(count, colour));
    return pixels;
}

// 256 or more palette entries; entry i is 0xII(255-I)07 up to 255.
QByteArray rampPalette(int entries)
{
    // An entry's bytes are blue, green, red and a spare zero. Entry 1 gives 7, 254, 1, 0, which is
    // 0x01fe07; entry 255 gives 0xff0007. From entry 256 on the low byte of i starts over, so
    // entry 256 equals entry 0.
    Bytes b;
    for (int i = 0; i < entries; ++i)
        b.u8(7).u8(255 - (i & 0xff)).u8(i & 0xff).u8(0);
    return b;
}

// The guard value differs from zero and from 0xa5, the two values the tests start the pixel bytes
// with, so a stray copy of either into the guard is noticed.
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0x5a;

// A decoded picture, top row first, with what the decode did around it.
struct Decoded {
    // Pixel (x, y), with y counted from the top, is at index y * width + x, as 0xRRGGBB.
    QList<uint> pixels;
    bool fillZero = true;      // every row's fill bytes are still zero
    bool guardIntact = true;   // the bytes after the last row are untouched
};

// Decodes into rows whose pixel bytes start as `start` (zero fill after
// each row), with a guard region after them.
Decoded decodeInto(const BitmapSource& source, const BitmapHeaders& headers, std::uint8_t start)
{
    // The view takes its size from the headers, so readBitmapHeaders must have accepted the file
    // first. Its height is positive even for a top-down file, whose stored height is negative.
    CanonicalPixels view;
    view.width = headers.width;
    view.height = headers.height;
    const auto stride = std::size_t(view.stride());
    const auto rowBytes = std::size_t(view.rowBytes());
    // All of the memory starts as zero, and that is what the fill check later relies on. The guard
    // is then set over the last 64 bytes, and the start value over the pixel bytes of each row,
    // leaving the fill between rowBytes and stride alone.
    std::vector<std::uint8_t> memory(stride * std::size_t(view.height) + kGuardBytes, 0);
    std::memset(memory.data() + memory.size() - kGuardBytes, kGuard, kGuardBytes);
    for (std::size_t row = 0; row < std::size_t(view.height); ++row)
        std::memset(memory.data() + row * stride, start, rowBytes);
    // The rows lie bottom row first in memory, so the memory's start is the bottom row. rowFromTop
    // below turns the order round for the comparison.
    view.bottomRow = memory.data();

    // A refused picture throws BitmapError from here, so the checks below run for a completed
    // decode, and the callers catch the refusal.
    decodePixels(source, headers, view);

    Decoded decoded;
    for (std::int32_t y = 0; y < view.height; ++y) {
        // Each pixel is three bytes in the order blue, green, red. Bytes 1, 2, 3 therefore become
        // 0x030201.
        const std::uint8_t* row = view.rowFromTop(y);
        for (std::int32_t x = 0; x < view.width; ++x)
            decoded.pixels.append(uint(row[3 * x]) | uint(row[3 * x + 1]) << 8 | uint(row[3 * x + 2]) << 16);
        // A decoder that copies a file row whole, fill included, would carry the file's own fill
        // bytes here. Several cases store 0xee as fill for that reason.
        for (std::size_t f = rowBytes; f < stride; ++f)
            decoded.fillZero = decoded.fillZero && row[f] == 0;
    }
    // The guard sits directly after the last row in memory, which is the top row of the picture,
    // so it catches writes that run on from that row.
    for (std::size_t i = memory.size() - kGuardBytes; i < memory.size(); ++i)
        decoded.guardIntact = decoded.guardIntact && memory[i] == kGuard;
    return decoded;
}

} // namespace

// The tests come in pairs: a slot ending in _data fills a table, and Qt Test runs the slot of the
// same name once for each row. The private helpers put the bytes on disk, because the reader works
// on a file and not on a buffer.
class TestBitmapReader : public QObject {
    Q_OBJECT

private:
    // The folder and what is in it are removed when the test object goes.
    QTemporaryDir folder_;

    QString write(const QByteArray& bytes)
    {
        // There is one file name for all cases, and each call replaces the bytes of the one
        // before. A BitmapSource must therefore be finished with before the next call to write.
        const QString path = folder_.filePath(QStringLiteral("case.bmp"));
        QFile file(path);
        // A short write would look like a damaged bitmap and make a refusal test pass for the
        // wrong reason, so it ends the whole run.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The reason readBitmapHeaders and then decodePixels refuse the file
    // for, with bytesNeeded; or -1 when both accept it.
    std::pair<int, qint64> refusal(const QByteArray& bytes, bool* atHeaders)
    {
        // The source is built outside the try block, so a failure to open the file is not mistaken
        // for a refusal of its contents.
        const BitmapSource source(write(bytes).toStdString());
        *atHeaders = true;
        // atHeaders is true while the headers are read and turns false once they are accepted.
        // After a refusal it tells the caller which of the two stages threw.
        try {
            const BitmapHeaders headers = readBitmapHeaders(source);
            *atHeaders = false;
            // The decoded pixels are dropped, as the interest here is in whether the decode
            // throws.
            decodeInto(source, headers, 0);
        } catch (const BitmapError& refused) {
            return {int(refused.reason()), refused.bytesNeeded()};
        }
        return {-1, 0};
    }

    // The pixels a fixture must give, from NAME.ppm beside it.
    static QImage expectedPixels(const QString& base)
    {
        // A missing or unreadable file gives a null image, which verifyPixels rejects first. The
        // conversion gives all fixtures one pixel layout, whatever format the PPM was loaded in.
        return QImage(base + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
    }

    // Decodes the file and compares every pixel with `expected`, each
    // channel within `tolerance`.
    void verifyPixels(const QByteArray& bytes, const QImage& expected, int tolerance)
    {
        // The QVERIFY and QCOMPARE macros return from this helper alone and not from the test that
        // called it. Callers use it as their last statement, so nothing runs on after a failure.
        QVERIFY(!expected.isNull());
        try {
            const BitmapSource source(write(bytes).toStdString());
            const BitmapHeaders headers = readBitmapHeaders(source);
            QCOMPARE(headers.width, expected.width());
            QCOMPARE(headers.height, expected.height());
            // The rows start as 0xa5, so a pixel the decoder leaves out shows up as 0xa5a5a5
            // instead of passing for black.
            const Decoded decoded = decodeInto(source, headers, 0xa5);
            QVERIFY(decoded.fillZero);
            QVERIFY(decoded.guardIntact);
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    // The mask drops the top byte, which an RGB32 image holds as 0xff and decoded
                    // pixels hold as 0.
                    const uint want = expected.pixel(x, y) & 0xffffff;
                    const uint got = decoded.pixels[y * expected.width() + x];
                    // The shifts pick blue, green and red in turn. Comparing whole pixels would
                    // not do with a tolerance, since a step of 1 in red is a step of 65536 in the
                    // packed value.
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(want >> shift & 0xff) - int(got >> shift & 0xff)) > tolerance)
                            QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is %3, not %4")
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(got, 6, 16, QChar('0'))
                                                 .arg(want, 6, 16, QChar('0'))));
                }
        } catch (const BitmapError& refused) {
            QFAIL(refused.what());
        }
    }

private slots:
    void readsEveryVariant_data();
    void readsEveryVariant();
    void readsRowsLongerThanAPiece_data();
    void readsRowsLongerThanAPiece();
    void readsWide32BitRows();
    void readsWhatTheWritersWrite_data();
    void readsWhatTheWritersWrite();
    void keepsTheStoredColoursWithoutAUsableProfile_data();
    void keepsTheStoredColoursWithoutAUsableProfile();
    void agreesWithQt_data();
    void agreesWithQt();
    void reportsEmbeddedStreams_data();
    void reportsEmbeddedStreams();
    void refusesHeaders_data();
    void refusesHeaders();
    void refusesPixels_data();
    void refusesPixels();
    void refusesAFileThatShrank_data();
    void refusesAFileThatShrank();
    void aLargeReadSharedBetweenThreadsIsWhole();
};

// File rows are written bottom row first unless the height is negative, while the expected pixels
// are listed top row first. In most cases of two rows the second half of the data is therefore the
// first half of the expected list.
void TestBitmapReader::readsEveryVariant_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<uint>>("topDown"); // 0xRRGGBB, top row first

    const QByteArray p01 = palette({kP0, kP1});
    const QByteArray p0123 = palette({kP0, kP1, kP2, kP3});

    // The first stored row is 0xa0, bits 101, and is the bottom one: P1 P0 P1. The second is 0x60,
    // bits 011, the top row: P0 P1 P1. The true argument makes the palette entries 3 bytes long.
    QTest::newRow("OS/2 1.x header, 1 bit, 3-byte palette")
        << bitmap(info({.size = 12, .width = 3, .height = 2, .bitCount = 1}), palette({kP0, kP1}, true),
                  Bytes().bytes({0xa0, 0, 0, 0, 0x60, 0, 0, 0}))
        << 3 << 2 << QList<uint>{kP0, kP1, kP1, kP1, kP0, kP1};
    QTest::newRow("OS/2 1.x header, 24 bits")
        << bitmap(info({.size = 12, .width = 2, .height = 1}), {}, Bytes().bytes({1, 2, 3, 4, 5, 6, 0, 0}))
        << 2 << 1 << QList<uint>{0x030201, 0x060504};
    // A header of 16 bytes ends before the field for the number of colours. At 8 bits that would
    // mean 256 entries, but the pixels start after two, so the palette is the two that fit.
    QTest::newRow("OS/2 2.x header of 16 bytes, 8 bits, palette ended by the pixels")
        << bitmap(info({.size = 16, .width = 2, .height = 2, .bitCount = 8}), p01,
                  Bytes().bytes({1, 0, 0, 0, 0, 1, 0, 0}))
        << 2 << 2 << QList<uint>{kP0, kP1, kP1, kP0};
    // The high half of a byte is the left pixel: 0x20 0x10 gives the indexes 2, 0, 1, and the last
    // half byte is unused.
    QTest::newRow("OS/2 2.x header of 64 bytes, 4 bits, 3 entries")
        << bitmap(info({.size = 64, .width = 3, .bitCount = 4, .coloursUsed = 3}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({0x20, 0x10, 0, 0}))
        << 3 << 1 << QList<uint>{kP2, kP0, kP1};
    // 3, 1, 2, 3 is a run of three pixels of 0x030201, and 0, 0 ends the bottom row. 0, 3 then
    // announces three literal pixels, 9 bytes, followed by one byte of padding to an even count.
    // 0, 1 ends the picture.
    QTest::newRow("OS/2 RLE24: run, end of line, padded absolute run")
        << bitmap(info({.size = 64, .width = 3, .height = 2, .bitCount = 24, .compression = 4}), {},
                  Bytes().bytes({3, 1, 2, 3, 0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1}))
        << 3 << 2 << QList<uint>{0x060504, 0x090807, 0x0c0b0a, 0x030201, 0x030201, 0x030201};
    // One pixel is drawn at the bottom left before the picture ends. There is no palette at 24
    // bits, so the other three have to come out as 0.
    QTest::newRow("OS/2 RLE24: undefined pixels are black")
        << bitmap(info({.size = 64, .width = 2, .height = 2, .bitCount = 24, .compression = 4}), {},
                  Bytes().bytes({1, 1, 2, 3, 0, 1}))
        << 2 << 2 << QList<uint>{0, 0, 0x030201, 0};
    // Each row starts with a white run, white being index 0. 1000 is 3 white and 0011 is 5 black,
    // which fills the bottom row. The top row starts black, so it needs 00110101, 0 white, before
    // 000101, 8 black. It starts on the very next bit, not on a new byte.
    QTest::newRow("OS/2 Huffman 1D in a 20-byte header, rows back to back")
        << bitmap(info({.size = 20, .width = 8, .height = 2, .bitCount = 1, .compression = 3}), p01,
                  bits("1000 0011  00110101 000101"))
        << 8 << 2 << runs({{kP1, 8}, {kP0, 3}, {kP1, 5}});
    // The rows are the same as in the case before. An end of line code is eleven zeros and a one;
    // more zeros may come before it, as with the six here. Three such codes in a row close the
    // data.
    QTest::newRow("OS/2 Huffman 1D, end of line codes after fill, return to control")
        << bitmap(info({.size = 64, .width = 8, .height = 2, .bitCount = 1, .compression = 3}), p01,
                  bits("000000000001 1000 0011 000000000001 00110101 000101 000000 000000000001"
                       " 000000000001 000000000001"))
        << 8 << 2 << runs({{kP1, 8}, {kP0, 3}, {kP1, 5}});
    // 11011 is a make-up code for 64 white and 0111 adds 2, filling the bottom row of 66. The next
    // is 1 white and 64 + 1 black. The third has 3 black and then an end of line, so its other 63
    // pixels are white. Another end of line closes the data, and the top row stays white.
    QTest::newRow("OS/2 Huffman 1D, make-up codes, early end of line and of picture")
        << bitmap(info({.size = 64, .width = 66, .height = 4, .bitCount = 1, .compression = 3}), p01,
                  bits("11011 0111  000111 0000001111 010  00110101 10 000000000001  000000000001"))
        << 66 << 4 << runs({{kP0, 66}, {kP1, 3}, {kP0, 63}, {kP0, 1}, {kP1, 65}, {kP0, 66}});
    // 0x81 gives the first eight pixels from its highest bit down, and the ninth is the highest
    // bit of 0x80.
    QTest::newRow("1 bit across a byte")
        << bitmap(info({.width = 9, .bitCount = 1}), p01, Bytes().bytes({0x81, 0x80, 0, 0})) << 9 << 1
        << QList<uint>{kP1, kP0, kP0, kP0, kP0, kP0, kP0, kP1, kP1};
    // One bit can reach just two of the four entries, yet the pixels start after all four. The
    // declared count decides how much palette to pass over.
    QTest::newRow("1 bit, 4 entries declared")
        << bitmap(info({.width = 2, .bitCount = 1, .coloursUsed = 4}), p0123, Bytes().bytes({0x40, 0, 0, 0}))
        << 2 << 1 << QList<uint>{kP0, kP1};
    // 0xe4 is 11 10 01 00 in bits, so the indexes are 3, 2, 1, 0, and the fifth pixel is the top
    // two bits of 0xc0.
    QTest::newRow("2 bits")
        << bitmap(info({.width = 5, .bitCount = 2}), p0123, Bytes().bytes({0xe4, 0xc0, 0, 0})) << 5 << 1
        << QList<uint>{kP3, kP2, kP1, kP0, kP3};
    // The negative height stores the top row first, so the expected pixels follow the order of the
    // data: 0, 1, 2 and then 2, 1, 0.
    QTest::newRow("4 bits, top-down")
        << bitmap(info({.width = 3, .height = -2, .bitCount = 4, .coloursUsed = 3}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0}))
        << 3 << 2 << QList<uint>{kP0, kP1, kP2, kP2, kP1, kP0};
    // Index 255 reads the very last entry, which is there when a count of 0 is taken as the full
    // 256.
    QTest::newRow("8 bits, 0 entries declared: all 256")
        << bitmap(info({.width = 2, .bitCount = 8}), rampPalette(256), Bytes().bytes({255, 1, 0, 0})) << 2 << 1
        << QList<uint>{0xff0007, 0x01fe07};
    // There are more entries than 8 bits can index. They must neither be refused nor overrun a
    // table of 256, and index 255 still means entry 255.
    QTest::newRow("8 bits, 300 entries")
        << bitmap(info({.width = 2, .bitCount = 8, .coloursUsed = 300}), rampPalette(300),
                  Bytes().bytes({255, 1, 0, 0}))
        << 2 << 1 << QList<uint>{0xff0007, 0x01fe07};
    QTest::newRow("8 bits, a row of 7")
        << bitmap(info({.width = 7, .bitCount = 8, .coloursUsed = 4}), p0123, Bytes().bytes({3, 2, 1, 0, 1, 2, 3, 0}))
        << 7 << 1 << QList<uint>{kP3, kP2, kP1, kP0, kP1, kP2, kP3};
    // Ten bytes lie between the header and the pixels, so the pixels must be found by the file's
    // pixel offset. The 0xee after the pixel is fill of the file and must not reach the decoded
    // row.
    QTest::newRow("24 bits, a gap before the pixels, fill of the file's own")
        << bitmap(info({.width = 1}), Bytes().zeros(10), Bytes().bytes({1, 2, 3, 0xee})) << 1 << 1
        << QList<uint>{0x030201};
    QTest::newRow("24 bits, top-down")
        << bitmap(info({.width = 2, .height = -2}), {},
                  Bytes().bytes({1, 2, 3, 4, 5, 6, 0xee, 0xee, 7, 8, 9, 10, 11, 12, 0xee, 0xee}))
        << 2 << 2 << QList<uint>{0x030201, 0x060504, 0x090807, 0x0c0b0a};
    // Two rows of 4 bytes make 8, but the file holds 7. The missing byte is fill that no pixel
    // needs, so the file is accepted.
    QTest::newRow("24 bits, the last row's fill missing")
        << bitmap(info({.width = 1, .height = 2}), {}, Bytes().bytes({1, 2, 3, 0xee, 4, 5, 6})) << 1 << 2
        << QList<uint>{0x060504, 0x030201};
    // 5-bit values are scaled to 255 and rounded: 16 * 255 / 31 is 131.6, so 0x84. In 0x801f the
    // top bit belongs to no channel and is ignored, leaving pure blue.
    QTest::newRow("16 bits, 5-5-5 without masks")
        << bitmap(info({.width = 3, .bitCount = 16}), {}, Bytes().u16(0x7fff).u16(0x4210).u16(0x801f).zeros(2))
        << 3 << 1 << QList<uint>{0xffffff, 0x848484, 0x0000ff};
    // Green has 6 bits here: 0x0400 is green 32, and 32 * 255 / 63 is 129.5, rounded up to 0x82.
    // The blue of 0x0010 is 16 of 31 and gives 0x84.
    QTest::newRow("16 bits, 5-6-5 masks after a 40-byte header")
        << bitmap(info({.width = 3, .bitCount = 16, .compression = 3}), Bytes().u32(0xf800).u32(0x07e0).u32(0x001f),
                  Bytes().u16(0xf800).u16(0x0400).u16(0x0010).zeros(2))
        << 3 << 1 << QList<uint>{0xff0000, 0x008200, 0x000084};
    // 0x1863 holds red 3, green 3 and blue 3. Equal stored values give unequal bytes, since 3 of
    // 31 is 0x19 and 3 of 63 is 0x0c.
    QTest::newRow("16 bits, 5-6-5 masks, a row of 9")
        << bitmap(info({.width = 9, .bitCount = 16, .compression = 3}), Bytes().u32(0xf800).u32(0x07e0).u32(0x001f),
                  Bytes().u16(0xffff).u16(0x0000).u16(0xf800).u16(0x07e0).u16(0x001f).u16(0x8410).u16(0x1863)
                      .u16(0x4208).u16(0x0821).zeros(2))
        << 9 << 1
        << QList<uint>{0xffffff, 0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0x848284, 0x190c19, 0x424142, 0x080408};
    // 0x0049 is red 2, green 2, blue 1: 2 * 255 / 7 is 72.9, so 0x49, and 1 of 3 is 0x55. The last
    // pixel, 0xff00, has bits set just outside the masks and so is black.
    QTest::newRow("16 bits, 3-3-2 masks, a row of 8")
        << bitmap(info({.width = 8, .bitCount = 16, .compression = 3}), Bytes().u32(0xe0).u32(0x1c).u32(0x03),
                  Bytes().u16(0x00ff).u16(0x0024).u16(0x0049).u16(0x0092).u16(0x00b6).u16(0x0003).u16(0x0001)
                      .u16(0xff00))
        << 8 << 1
        << QList<uint>{0xffffff, 0x242400, 0x494955, 0x9292aa, 0xb6b6aa, 0x0000ff, 0x000055, 0x000000};
    // Compression 6 puts four masks after the header instead of three, and the pixels start 16
    // bytes on. In 0xf8c3 the f is alpha and is dropped; 8, c and 3 become 0x88, 0xcc and 0x33.
    QTest::newRow("16 bits, 4-4-4-4 masks with alpha after a 40-byte header")
        << bitmap(info({.width = 1, .bitCount = 16, .compression = 6}),
                  Bytes().u32(0x0f00).u32(0x00f0).u32(0x000f).u32(0xf000), Bytes().u16(0xf8c3).zeros(2))
        << 1 << 1 << QList<uint>{0x88cc33};
    // The red mask has 17 bits, of which a 16-bit pixel can fill the lowest. Red is thus 1 out of
    // 131071 and rounds to 0, while green and blue are at their full values.
    QTest::newRow("16 bits, a mask reaching past the pixel's bits")
        << bitmap(info({.width = 1, .bitCount = 16, .compression = 3}), Bytes().u32(0xffff8000).u32(0x7fe0).u32(0x1f),
                  Bytes().u16(0xffff).zeros(2))
        << 1 << 1 << QList<uint>{0x00ffff};
    // In a header this long the masks are fields of the header itself, so none follow it and the
    // pixels start right after.
    QTest::newRow("16 bits, 5-6-5 masks in a 108-byte header")
        << bitmap(info({.size = 108, .width = 1, .bitCount = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f}}),
                  {}, Bytes().u16(0xffff).zeros(2))
        << 1 << 1 << QList<uint>{0xffffff};
    QTest::newRow("32 bits, 8-8-8 without masks")
        << bitmap(info({.width = 2, .bitCount = 32}), {}, Bytes().bytes({1, 2, 3, 0xaa, 4, 5, 6, 0xbb})) << 2 << 1
        << QList<uint>{0x030201, 0x060504};
    QTest::newRow("32 bits, 8-8-8 without masks, a row of 7")
        << bitmap(info({.width = 7, .bitCount = 32}), {},
                  Bytes().bytes({1, 2, 3, 0xaa, 4, 5, 6, 0xbb, 7, 8, 9, 0xcc, 10, 11, 12, 0xdd, 13, 14, 15, 0xee,
                                 16, 17, 18, 0xff, 19, 20, 21, 0x11}))
        << 7 << 1 << QList<uint>{0x030201, 0x060504, 0x090807, 0x0c0b0a, 0x0f0e0d, 0x121110, 0x151413};
    // The pixel's bits 31 to 19 are set. Red has all ten of its bits, giving 0xff. Green has just
    // its highest, 512 of 1023, which is 127.6 and rounds to 0x80. The top two bits are alpha and
    // do not count.
    QTest::newRow("32 bits, 10-10-10-2 masks in a 56-byte header")
        << bitmap(info({.size = 56, .width = 1, .bitCount = 32, .compression = 6,
                        .masks = {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}}),
                  {}, Bytes().u32(0xfff80000))
        << 1 << 1 << QList<uint>{0xff8000};
    // With red in the lowest byte, the stored bytes 1, 2, 3 are red, green, blue and come out as
    // 0x010203, the reverse of the usual order.
    QTest::newRow("32 bits, red and blue masks swapped in a 52-byte header")
        << bitmap(info({.size = 52, .width = 1, .bitCount = 32, .compression = 3, .masks = {0xff, 0xff00, 0xff0000}}),
                  {}, Bytes().bytes({1, 2, 3, 0}))
        << 1 << 1 << QList<uint>{0x010203};
    // An empty mask gives a channel of 0. The 32-bit blue has to be scaled without overflow:
    // 0x80000000 of 0xffffffff lies just above 127.5 and gives 0x80, while 0x7fffffff lies just
    // below and gives 0x7f.
    QTest::newRow("32 bits, channels of 1, 0 and 32 bits")
        << bitmap(info({.width = 2, .bitCount = 32, .compression = 3}), Bytes().u32(0x80000000).u32(0).u32(0xffffffff),
                  Bytes().u32(0x80000000).u32(0x7fffffff))
        << 2 << 1 << QList<uint>{0xff0080, 0x00007f};
    QTest::newRow("32 bits, 8-8-8-8 masks in a 124-byte header")
        << bitmap(info({.size = 124, .width = 1, .bitCount = 32, .compression = 3,
                        .masks = {0xff0000, 0xff00, 0xff, 0xff000000}}),
                  {}, Bytes().bytes({0x10, 0x20, 0x30, 0xff}))
        << 1 << 1 << QList<uint>{0x302010};
    // The channels are signed 16-bit numbers in the order blue, green, red, alpha, with 8192 for
    // 1.0. Values of -100 and 20000 are clamped to 0 and 1.0. Red 2048 is 0.25 in linear light,
    // which the sRGB curve makes 137, or 0x89. An alpha of 0 does not blacken a pixel.
    QTest::newRow("64 bits, clamped linear light to sRGB")
        << bitmap(info({.width = 4, .bitCount = 64}), {},
                  Bytes()
                      .i16(8192).i16(0).i16(-100).i16(8192)
                      .i16(20000).i16(10).i16(2048).i16(0)
                      .i16(1000).i16(6000).i16(8191).i16(0)
                      .i16(0).i16(0).i16(0).i16(0))
        << 4 << 1 << QList<uint>{0x0000ff, 0x8904ff, 0xffde62, 0x000000};
    // The literal run 2, 1, 2 has a padding byte, and a run of one 0 fills the bottom row. After
    // the end of line one pixel of 2 is drawn at x 0. The move 0, 2, 1, 1 goes one right and one
    // row up, to x 2 of the top row, where 3 is drawn twice. Pixels passed over take entry 0.
    QTest::newRow("RLE8: absolute run, run, end of line, move, end of bitmap")
        << bitmap(info({.width = 4, .height = 3, .bitCount = 8, .compression = 1}), p0123,
                  Bytes().bytes({0, 3, 2, 1, 2, 0, 1, 0, 0, 0, 1, 2, 0, 2, 1, 1, 2, 3, 0, 1}))
        << 4 << 3 << QList<uint>{kP0, kP0, kP3, kP3, kP2, kP0, kP0, kP0, kP2, kP1, kP2, kP0};
    // There is no end of bitmap code. As pixels have been drawn by then, the picture is accepted
    // and the rest is entry 0.
    QTest::newRow("RLE8: early end of line, data that ends early")
        << bitmap(info({.width = 3, .height = 2, .bitCount = 8, .compression = 1}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({1, 1, 0, 0, 1, 2}))
        << 3 << 2 << QList<uint>{kP2, kP0, kP0, kP1, kP0, kP0};
    // Four literal pixels are announced and two are there; those two are kept.
    QTest::newRow("RLE8: data that ends inside an absolute run")
        << bitmap(info({.width = 5, .height = 1, .bitCount = 8, .compression = 1}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({0, 4, 1, 2}))
        << 5 << 1 << QList<uint>{kP1, kP2, kP0, kP0, kP0};
    QTest::newRow("RLE8: early end of bitmap")
        << bitmap(info({.width = 2, .height = 2, .bitCount = 8, .compression = 1}), p01, Bytes().bytes({1, 1, 0, 1}))
        << 2 << 2 << QList<uint>{kP0, kP0, kP1, kP0};
    // 5, 0x12 alternates the two halves: 1, 2, 1, 2, 1. The literal run of five pixels takes three
    // bytes, 0x31 0x24 0x40, and one of padding. The unused half byte at its end is no pixel.
    QTest::newRow("RLE4: alternating run, padded absolute run")
        << bitmap(info({.width = 5, .height = 2, .bitCount = 4, .compression = 2}), palette({kP0, kP1, kP2, kP3, kP4}),
                  Bytes().bytes({5, 0x12, 0, 0, 0, 5, 0x31, 0x24, 0x40, 0, 0, 1}))
        << 5 << 2 << QList<uint>{kP3, kP1, kP2, kP4, kP4, kP1, kP2, kP1, kP2, kP1};
    // A run that reaches past its row's end is clipped there, and the next
    // code goes on from the row's end: never onto the next row.
    QTest::newRow("RLE8: run past the row end, clipped")
        << bitmap(info({.width = 2, .height = 2, .bitCount = 8, .compression = 1}), p01, Bytes().bytes({3, 1, 0, 1}))
        << 2 << 2 << QList<uint>{kP0, kP0, kP1, kP1};
    // The third literal index is clipped, but its byte and the padding must still be read, or the
    // next code would start in the wrong place. The run 2, 2 then meets a full row and draws
    // nothing, and 0, 0 moves up as usual.
    QTest::newRow("RLE8: absolute run past the row end, clipped, then a run that finds the row full")
        << bitmap(info({.width = 2, .height = 2, .bitCount = 8, .compression = 1}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({0, 3, 1, 2, 1, 0, 2, 2, 0, 0, 1, 2, 0, 1}))
        << 2 << 2 << QList<uint>{kP2, kP0, kP1, kP2};
    // In each row a run of 255 starts with two places left, or with one, so the number of pixels
    // written must come from the space left and not from the run's length.
    QTest::newRow("RLE8: runs of 255 from near the row end, every row")
        << bitmap(info({.width = 5, .height = 2, .bitCount = 8, .compression = 1}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({3, 1, 255, 2, 0, 0, 0, 4, 2, 1, 2, 1, 255, 1, 0, 1}))
        << 5 << 2 << QList<uint>{kP2, kP1, kP2, kP1, kP1, kP1, kP1, kP1, kP2, kP2};
    // The literal run holds the indexes 3, 4, 1, 2 and 15. The last is past the palette of five,
    // but it is clipped away with the 2, so it is not a reason to refuse the file.
    QTest::newRow("RLE4: run and absolute run past the row end, clipped")
        << bitmap(info({.width = 3, .height = 2, .bitCount = 4, .compression = 2}), palette({kP0, kP1, kP2, kP3, kP4}),
                  Bytes().bytes({4, 0x12, 0, 0, 0, 5, 0x34, 0x12, 0xf0, 0, 0, 1}))
        << 3 << 2 << QList<uint>{kP3, kP4, kP1, kP1, kP2, kP1};
    // Clipping works in whole pixels here: the third literal pixel, 1, 2, 3, is read with its
    // padding byte and dropped.
    QTest::newRow("RLE24: run and absolute run past the row end, clipped")
        << bitmap(info({.size = 64, .width = 2, .height = 2, .bitCount = 24, .compression = 4}), {},
                  Bytes().bytes({3, 0x33, 0x22, 0x11, 0, 0, 0, 3, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 1, 2, 3, 0,
                                 0, 1}))
        << 2 << 2 << QList<uint>{0x445566, 0x778899, 0x112233, 0x112233};
    // The file starts with an array header, so the bitmap's own header has to be looked for behind
    // it.
    QTest::newRow("bitmap array: its first bitmap")
        << inArray(bitmap(info({.size = 12, .width = 2, .height = 1, .bitCount = 1}), palette({kP0, kP1}, true),
                          Bytes().bytes({0x40, 0, 0, 0})))
        << 2 << 1 << QList<uint>{kP0, kP1};
}

void TestBitmapReader::readsEveryVariant()
{
    QFETCH(QByteArray, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<uint>, topDown);

    const BitmapSource source(write(file).toStdString());
    // The signature check must agree with the header reader: whatever readBitmapHeaders accepts in
    // this table has to be recognised as a bitmap too.
    QVERIFY(hasBitmapSignature(source));
    try {
        const BitmapHeaders headers = readBitmapHeaders(source);
        QCOMPARE(headers.width, width);
        QCOMPARE(headers.height, height);
        QCOMPARE(int(headers.embedded), int(BitmapHeaders::Embedded::None));
        // Every pixel is written, whatever the rows held before.
        for (const std::uint8_t start : {0x00, 0xa5}) {
            // Two starts are needed. Where the expected pixel is black, a skipped pixel would pass
            // with 0x00 and shows with 0xa5.
            const Decoded decoded = decodeInto(source, headers, start);
            QCOMPARE(decoded.pixels, topDown);
            QVERIFY(decoded.fillZero);
            QVERIFY(decoded.guardIntact);
        }
    } catch (const BitmapError& refused) {
        QFAIL(refused.what());
    }
}

// Rows longer than the reader's pieces (256 KiB) are read in parts; the
// parts must meet without a seam, and a bad index in a later part is seen.
void TestBitmapReader::readsRowsLongerThanAPiece_data()
{
    // The reason is -1 where the file must decode; otherwise it is the reason the decode must
    // refuse it for.
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<int>("reason");
    QTest::newRow("every pixel read") << 2 << -1;
    QTest::newRow("bad index in the last part") << 3 << int(Reason::BadPaletteIndex);
}

void TestBitmapReader::readsRowsLongerThanAPiece()
{
    QFETCH(int, lastIndex);
    QFETCH(int, reason);
    // 4 bits a pixel, pixel x of index x % 3, the last of `lastIndex`.
    constexpr int kWidth = 600001;
    // 600001 pixels at two to a byte take 300001 bytes, and 3 bytes of fill bring the row to
    // 300004, a multiple of 4. That is more than the 262144 bytes of one piece, so a second part
    // is needed.
    QByteArray rows((kWidth + 1) / 2 + 3, '\0');
    for (int x = 0; x < kWidth; ++x) {
        // The last pixel, x = 600000, would have index 0 by the pattern. Giving it 2 shows that it
        // was really read, and giving it 3 is one past the palette of three.
        const int index = x == kWidth - 1 ? lastIndex : x % 3;
        // An even x goes into the high half of its byte and an odd x into the low half. The bytes
        // start as zero, so the halves can be joined with an or.
        rows[x / 2] = char(rows[x / 2] | (x % 2 == 0 ? index << 4 : index));
    }
    const QByteArray file = bitmap(info({.width = kWidth, .bitCount = 4, .coloursUsed = 3}), palette({kP0, kP1, kP2}), rows);
    const BitmapSource source(write(file).toStdString());
    const BitmapHeaders headers = readBitmapHeaders(source);
    try {
        const Decoded decoded = decodeInto(source, headers, 0xa5);
        // This point is reached when nothing was refused, so it fails the row that expects a
        // refusal. In the same way the comparison in the catch block fails a refusal of the good
        // row.
        QCOMPARE(reason, -1);
        const uint colours[3] = {kP0, kP1, kP2};
        for (int x = 0; x < kWidth; ++x)
            if (decoded.pixels[x] != colours[x == kWidth - 1 ? lastIndex : x % 3])
                QFAIL(qPrintable(QStringLiteral("pixel %1 is %2").arg(x).arg(decoded.pixels[x], 6, 16)));
        QVERIFY(decoded.guardIntact);
    } catch (const BitmapError& refused) {
        QCOMPARE(int(refused.reason()), reason);
    }
}

// Rows of 32-bit pixels wide enough to be stored sixteen at a time, on
// every alignment of the rows in memory; pixel (x, y) has blue x, green y,
// red x + y.
void TestBitmapReader::readsWide32BitRows()
{
    // 43 is two groups of sixteen and 11 pixels over, so the end of each row has to be handled
    // apart from the groups.
    constexpr int kWidth = 43, kHeight = 16;
    Bytes rows;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rows.bytes({unsigned(x), unsigned(y), unsigned(x + y), 0xaa});
    // The negative height makes the file top-down, so the y the rows were written with is the y
    // from the top in the decoded list. Rows of 32-bit pixels are multiples of 4 bytes and need no
    // fill. The largest x + y is 57, well within a byte.
    const QByteArray file = bitmap(info({.width = kWidth, .height = -kHeight, .bitCount = 32}), {}, rows);
    const BitmapSource source(write(file).toStdString());
    const BitmapHeaders headers = readBitmapHeaders(source);
    const Decoded decoded = decodeInto(source, headers, 0xa5);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            QCOMPARE(decoded.pixels[y * kWidth + x], uint(x + y) << 16 | uint(y) << 8 | uint(x));
    QVERIFY(decoded.fillZero);
    QVERIFY(decoded.guardIntact);
}

// Qt's own reader must see the same pixels. Qt 6.4 widens the 5- and
// 6-bit channels of 5-6-5 by shifting (31 becomes 248) where this reader
// scales them (31 becomes 255), so there the channels' stored values are
// compared: the top 5, 6 and 5 bits of red, green and blue.
// Files written by the everyday command-line writers (fixtures/writers/
// make.sh says how), each beside the pixels it must give. Their run-length
// files code each row with its fill, so the last run of a row reaches past
// the row's end whenever the width is not a multiple of 4. And pictures
// with an embedded profile that exchanges red and blue (written by
// fixtures/profiled/make_profiled_bitmap), which the transform may round
// by 1.
void TestBitmapReader::readsWhatTheWritersWrite_data()
{
    // The tolerance is 0 for the files without a profile, whose pixels must match exactly.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tolerance"); // per channel
    // The widths 1 to 8 give each remainder by 4 twice, with rows too short for much else, and 37,
    // 131 and 333 do the same for longer runs. At 37 a row is coded as 40 pixels, the last 3 of
    // them fill.
    for (const char* writer : {"im", "gm"})
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 131, 333}) {
            const QString name = QStringLiteral("writers/%1-rle8-w%2").arg(writer).arg(width);
            QTest::newRow(qPrintable(name)) << name << 0;
        }
    for (const char* name : {"im-os2-palette", "gm-os2-palette", "im-os2-24bit", "im-1bit", "gm-1bit",
                             "im-32bit-alpha", "gm-32bit-alpha"})
        QTest::newRow(name) << QStringLiteral("writers/") + QLatin1String(name) << 0;
    QTest::newRow("24 bits through an embedded profile") << QStringLiteral("profiled/v5-profile-24bit") << 1;
    QTest::newRow("8 bits, the palette through an embedded profile") << QStringLiteral("profiled/v5-profile-8bit")
                                                                     << 1;
}

void TestBitmapReader::readsWhatTheWritersWrite()
{
    QFETCH(QString, name);
    QFETCH(int, tolerance);
    // VANTREL_FIXTURES has to be defined by the build as a string literal, since it is joined to
    // the literal after it. The base has no extension, as both the .bmp and the .ppm are found
    // from it.
    const QString base = QStringLiteral(VANTREL_FIXTURES "/") + name;
    QFile file(base + QStringLiteral(".bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are copied to the temporary file by verifyPixels, so the reader is not run on the
    // fixture itself.
    verifyPixels(file.readAll(), expectedPixels(base), tolerance);
}

// Where the profile cannot be used, the picture opens with its colours as
// stored: the profile's colours with red and blue exchanged back.
void TestBitmapReader::keepsTheStoredColoursWithoutAUsableProfile_data()
{
    QTest::addColumn<QByteArray>("file");
    QFile fixture(QStringLiteral(VANTREL_FIXTURES "/profiled/v5-profile-24bit.bmp"));
    // A _data slot without rows would leave the test to run on nothing useful, so a missing
    // fixture stops the run.
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("no profiled fixture");
    const QByteArray profiled = fixture.readAll();
    // Each case is a copy of the good file with one 4-byte field replaced. The length stays the
    // same, so the other offsets still hold.
    auto with32 = [&](int at, std::uint32_t value) {
        QByteArray file = profiled;
        file.replace(at, 4, QByteArray(Bytes().u32(value)));
        return file;
    };
    // The file header takes 14 bytes, and the offsets added to this are within the header that
    // follows: 56 is the colour space, 112 the profile's offset and 116 its size.
    constexpr int kInfo = 14;
    // The offset counts from the start of the info header, not of the file. Two of its four bytes
    // are read, so the fixture's offset must be below 65536.
    const std::uint32_t profileAt = std::uint8_t(profiled[kInfo + 112]) | std::uint8_t(profiled[kInfo + 113]) << 8;
    // This takes the profile to be the last thing in the file. A size one larger then ends exactly
    // one byte past the file's end.
    const auto profileSize = std::uint32_t(profiled.size()) - kInfo - profileAt;
    QByteArray garbled = profiled;
    // Just the profile's bytes are overwritten; the header still points to them and the pixels in
    // front of them are unchanged.
    for (int i = int(kInfo + profileAt); i < garbled.size(); ++i)
        garbled[i] = char(i * 37);

    QTest::newRow("a profile that cannot be parsed") << garbled;
    QTest::newRow("a profile cut short by the file's end") << with32(kInfo + 116, profileSize + 1);
    // The file's full length, counted from the info header, points 14 bytes past the end.
    QTest::newRow("a profile past the file's end") << with32(kInfo + 112, std::uint32_t(profiled.size()));
    // Added to the profile's offset in 32 bits, this size would wrap round to a small number and
    // seem to fit, so the sum has to be made in a wider type or checked another way.
    QTest::newRow("a profile larger than the file") << with32(kInfo + 116, 0xfffffff0u);
    // In this case and the two below, the profile's bytes, offset and size stay valid. The colour
    // space field alone must keep the profile from being applied.
    QTest::newRow("a linked profile: a file name, never opened") << with32(kInfo + 56, 0x4c494e4b);
    QTest::newRow("sRGB colour space") << with32(kInfo + 56, 0x73524742);
    QTest::newRow("calibrated RGB") << with32(kInfo + 56, 0);
}

void TestBitmapReader::keepsTheStoredColoursWithoutAUsableProfile()
{
    QFETCH(QByteArray, file);
    // The PPM holds the colours after the profile has exchanged red and blue. Exchanging them
    // again gives the stored ones, and as no transform is run on the file, they must match without
    // tolerance.
    QImage stored = expectedPixels(QStringLiteral(VANTREL_FIXTURES "/profiled/v5-profile-24bit")).rgbSwapped();
    verifyPixels(file, stored, 0);
}

void TestBitmapReader::agreesWithQt_data()
{
    // A bit count below 8 compares that many of the channel's top bits.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("bitsCompared"); // of red, green, blue
    QTest::newRow("24 bits")
        << bitmap(info({.width = 3, .height = 2}), {},
                  Bytes().bytes({1, 2, 3, 40, 50, 60, 255, 0, 128, 0xee, 0xee, 0xee, 9, 8, 7, 0, 0, 0, 200, 100, 50, 0, 0, 0}))
        << QList<int>{8, 8, 8};
    QTest::newRow("8 bits")
        << bitmap(info({.width = 3, .height = 2, .bitCount = 8, .coloursUsed = 3}), palette({kP0, kP1, kP2}),
                  Bytes().bytes({2, 0, 1, 0, 1, 1, 2, 0}))
        << QList<int>{8, 8, 8};
    // The colours include 3 of 31 and 16 of 31, where scaling and shifting give different bytes
    // but the same top bits: 3 becomes 25 or 24, and both shifted right by 3 are 3 again.
    QTest::newRow("5-6-5")
        << bitmap(info({.width = 3, .height = 2, .bitCount = 16, .compression = 3}),
                  Bytes().u32(0xf800).u32(0x07e0).u32(0x001f),
                  Bytes().u16(0xffff).u16(0x1863).u16(0x8410).zeros(2).u16(0xf800).u16(0x07e0).u16(0x001f).zeros(2))
        << QList<int>{5, 6, 5};
}

void TestBitmapReader::agreesWithQt()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, bitsCompared);
    // Both readers open the same file, and Qt has finished with it before ours starts.
    const QString path = write(file);
    QImageReader reader(path);
    const QImage qt = reader.read();
    QVERIFY2(!qt.isNull(), qPrintable(reader.errorString()));

    const BitmapSource source(path.toStdString());
    const BitmapHeaders headers = readBitmapHeaders(source);
    QCOMPARE(headers.width, qt.width());
    QCOMPARE(headers.height, qt.height());
    const Decoded decoded = decodeInto(source, headers, 0);
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            const uint ours = decoded.pixels[y * qt.width() + x];
            const QRgb theirs = qt.pixel(x, y);
            // With 5 bits compared the shift is 3, and both 255 and 248 become 31. Red needs no
            // mask, as nothing is stored above bit 23.
            QCOMPARE(int(ours >> 16) >> (8 - bitsCompared[0]), qRed(theirs) >> (8 - bitsCompared[0]));
            QCOMPARE(int(ours >> 8 & 0xff) >> (8 - bitsCompared[1]), qGreen(theirs) >> (8 - bitsCompared[1]));
            QCOMPARE(int(ours & 0xff) >> (8 - bitsCompared[2]), qBlue(theirs) >> (8 - bitsCompared[2]));
        }
    }
}

void TestBitmapReader::reportsEmbeddedStreams_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("embedded");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("size");
    // The stream starts at 14 + 40 = 54. Six bytes follow, but the header declares 4, so the last
    // two are not part of the stream.
    QTest::newRow("JPEG, its size given")
        << bitmap(info({.width = 2, .height = 2, .bitCount = 0, .compression = 4, .imageSize = 4}), {},
                  Bytes().bytes({0xff, 0xd8, 0xff, 0xd9, 0xaa, 0xbb}))
        << int(BitmapHeaders::Embedded::Jpeg) << qint64(54) << qint64(4);
    // No size is given, so the stream runs from 14 + 124 = 138 to the end of the file, 8 bytes.
    // The height of -2 must be reported as 2.
    QTest::newRow("PNG in a 124-byte header, to the end of the file")
        << bitmap(info({.size = 124, .width = 2, .height = -2, .bitCount = 0, .compression = 5}), {},
                  QByteArray("\x89PNG\r\n\x1a\n", 8))
        << int(BitmapHeaders::Embedded::Png) << qint64(138) << qint64(8);
}

void TestBitmapReader::reportsEmbeddedStreams()
{
    QFETCH(QByteArray, file);
    QFETCH(int, embedded);
    QFETCH(qint64, offset);
    QFETCH(qint64, size);
    const BitmapSource source(write(file).toStdString());
    const BitmapHeaders headers = readBitmapHeaders(source);
    QCOMPARE(int(headers.embedded), embedded);
    QCOMPARE(headers.streamOffset, offset);
    QCOMPARE(headers.streamSize, size);
    QCOMPARE(headers.width, 2);
    QCOMPARE(headers.height, 2);
}

// Each file has one thing wrong, and the reason must name it. Where a file could be refused on two
// grounds, the case also fixes which check comes first.
void TestBitmapReader::refusesHeaders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("reason");
    QTest::addColumn<qint64>("bytesNeeded");

    const QByteArray p01 = palette({kP0, kP1});
    const QByteArray onePixel = Bytes().bytes({1, 2, 3, 0});
    // The bytes needed are 0 except where a case gives them, and the test compares them in every
    // case.
    auto row = [](const char* name, const QByteArray& file, Reason reason, qint64 needed = 0) {
        QTest::newRow(name) << file << int(reason) << needed;
    };
    auto withSignature = [](QByteArray file, int at, const char* signature) {
        file.replace(at, 2, signature);
        return file;
    };
    const QByteArray indexedArray =
        inArray(bitmap(info({.size = 12, .width = 1, .bitCount = 1}), palette({kP0, kP1}, true), onePixel));

    row("no signature", QByteArray("GIF89a").append(60, '\0'), Reason::NotABitmap);
    row("one byte", QByteArray("B"), Reason::NotABitmap);
    // The first element's own signature is at byte 14, behind the array header, and it is the one
    // changed.
    row("an array whose first element is an icon", withSignature(indexedArray, 14, "CI"), Reason::NotABitmap);
    row("header of 8 bytes", bitmap(info({.size = 8}), {}, onePixel), Reason::BadHeaderSize);
    // 13, 65 and 100 lie between lengths that are accepted, such as 12, 64 and 108, so checking
    // the smallest and largest length is not enough.
    row("header of 13 bytes", bitmap(info({.size = 13}), {}, onePixel), Reason::BadHeaderSize);
    row("header of 65 bytes", bitmap(info({.size = 65}), {}, onePixel), Reason::BadHeaderSize);
    row("header of 100 bytes", bitmap(info({.size = 100}), {}, onePixel), Reason::BadHeaderSize);
    row("header cut short", bitmap(info({}), {}, onePixel).left(40), Reason::CutShort);
    row("width 0", bitmap(info({.width = 0}), {}, onePixel), Reason::BadSize);
    row("negative width", bitmap(info({.width = -1}), {}, onePixel), Reason::BadSize);
    row("height 0", bitmap(info({.height = 0}), {}, onePixel), Reason::BadSize);
    // 715827883 * 3 is 2147483649, more than a signed 32-bit number holds. The file has 4 bytes of
    // pixels, so this check must come before the one for missing rows.
    row("a row of 2^31 bytes", bitmap(info({.width = 715827883}), {}, onePixel), Reason::WidthOverflow);
    // 40000 * 40000 * 3 is 4800000000 bytes of rows, and 54 bytes of headers make the number
    // reported. It does not fit in 32 bits.
    row("a working copy past 4 GiB", bitmap(info({.width = 40000, .height = 40000}), {}, onePixel), Reason::TooLarge,
        4800000054);
    row("3 bits", bitmap(info({.bitCount = 3}), p01, onePixel), Reason::BadBitCount);
    row("0 bits uncompressed", bitmap(info({.bitCount = 0}), {}, onePixel), Reason::BadBitCount);
    row("RLE8 of 4 bits", bitmap(info({.bitCount = 4, .compression = 1}), p01, onePixel), Reason::BadBitCount);
    row("RLE4 of 8 bits", bitmap(info({.bitCount = 8, .compression = 2}), p01, onePixel), Reason::BadBitCount);
    row("bit fields of 24 bits", bitmap(info({.compression = 3}), Bytes().zeros(12), onePixel), Reason::BadBitCount);
    // The same compression number has two meanings, told apart by the header's length. The 1-bit
    // depth that suits the fax coding is wrong here, and 16 bits, right for bit fields, is wrong
    // in the case below.
    row("40-byte header: compression 3 is bit fields, not for 1 bit",
        bitmap(info({.bitCount = 1, .compression = 3}), Bytes().zeros(12), onePixel), Reason::BadBitCount);
    row("64-byte header: compression 3 is the fax coding, not for 16 bits",
        bitmap(info({.size = 64, .bitCount = 16, .compression = 3}), {}, onePixel), Reason::BadBitCount);
    row("OS/2 RLE24 of 8 bits", bitmap(info({.size = 64, .bitCount = 8, .compression = 4}), p01, onePixel),
        Reason::BadBitCount);
    row("compression 7", bitmap(info({.compression = 7}), {}, onePixel), Reason::BadCompression);
    // In the 64-byte header 5 is no known compression, though with other headers it means an
    // embedded PNG.
    row("OS/2 compression 5", bitmap(info({.size = 64, .compression = 5}), {}, onePixel), Reason::BadCompression);
    // 0xf0f0 has a gap between its set bits, so it does not describe one number that could be
    // shifted down and scaled.
    row("red mask of two runs",
        bitmap(info({.bitCount = 16, .compression = 3}), Bytes().u32(0xf0f0).u32(0x0f00).u32(0x000f), onePixel),
        Reason::BadBitFields);
    row("pixel offset inside the header", withPixelOffset(bitmap(info({}), {}, onePixel), 40), Reason::BadPixelOffset);
    // The headers end at 54, but the three masks take 12 more bytes, so the pixels can start at 66
    // at the earliest.
    row("pixel offset inside the masks",
        withPixelOffset(bitmap(info({.bitCount = 16, .compression = 3}), Bytes().u32(0xf800).u32(0x07e0).u32(0x001f),
                               onePixel),
                        54),
        Reason::BadPixelOffset);
    // The file is 54 + 4 = 58 bytes long, so no pixel byte is left. The offset is blamed because
    // the pixels could have started at 54.
    row("pixel offset at the end of the file", withPixelOffset(bitmap(info({}), {}, onePixel), 58),
        Reason::BadPixelOffset);
    // Pixels that would follow the palette in a file that ends first.
    const QByteArray twoColours = bitmap(info({.bitCount = 8, .coloursUsed = 2}), p01, onePixel);
    row("cut inside the palette", twoColours.left(58), Reason::CutShort);
    // The palette ends at 54 + 8 = 62, and so does the file. The offset is the right one for this
    // layout, so the file is called cut short, unlike the case above whose offset lies beyond its
    // headers.
    row("cut where the pixels start", twoColours.left(62), Reason::CutShort);
    row("RLE8 stored top-down", bitmap(info({.height = -1, .bitCount = 8, .compression = 1}), p01, onePixel),
        Reason::CompressedTopDown);
    row("Huffman 1D stored top-down",
        bitmap(info({.size = 64, .height = -1, .bitCount = 1, .compression = 3}), p01, onePixel),
        Reason::CompressedTopDown);
    // Two rows need at least 4 + 3 = 7 bytes and 6 are there. With 7 the file would be accepted,
    // as the last row's fill may be missing.
    row("rows cut short", bitmap(info({.width = 1, .height = 2}), {}, Bytes().bytes({1, 2, 3, 0, 4, 5})),
        Reason::CutShort);
    // A palette that the pixel offset cuts into would be read from the
    // pixels: the offset is at fault, not an index.
    row("8 bits without a palette", bitmap(info({.bitCount = 8}), {}, onePixel), Reason::PixelOffsetInPalette);
    // 58 leaves room for one of the two entries declared. Without a declared count one entry would
    // do, as the palette would be whatever fits.
    row("pixel offset inside the 2 entries declared",
        withPixelOffset(bitmap(info({.bitCount = 8, .coloursUsed = 2}), p01, onePixel), 58),
        Reason::PixelOffsetInPalette);
    // The palette starts at 14 + 12 = 26, so an offset of 28 leaves 2 bytes, less than one whole
    // entry.
    row("OS/2 1.x header, pixel offset inside the first 3-byte entry",
        withPixelOffset(bitmap(info({.size = 12, .bitCount = 1}), palette({kP0, kP1}, true), onePixel), 28),
        Reason::PixelOffsetInPalette);
    row("RLE8, pixel offset at the palette's start",
        withPixelOffset(bitmap(info({.bitCount = 8, .compression = 1, .coloursUsed = 2}), p01, onePixel), 54),
        Reason::PixelOffsetInPalette);
    // The declared stream of 5 bytes is one more than the file holds after its headers.
    row("embedded PNG cut short", bitmap(info({.compression = 5, .imageSize = 5}), {}, onePixel), Reason::CutShort);
}

void TestBitmapReader::refusesHeaders()
{
    QFETCH(QByteArray, file);
    QFETCH(int, reason);
    QFETCH(qint64, bytesNeeded);
    bool atHeaders = false;
    const auto [refused, needed] = refusal(file, &atHeaders);
    QCOMPARE(refused, reason);
    // The refusal must come before any memory for pixels is asked for, so a right reason from
    // decodePixels would still fail here.
    QVERIFY(atHeaders);
    QCOMPARE(needed, bytesNeeded);
}

void TestBitmapReader::refusesPixels_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("reason");

    const QByteArray p01 = palette({kP0, kP1});
    // The palette has two entries, so the indexes 0 and 1 are good and anything from 2 up is not.
    auto rle8 = [&](int width, int height, const QByteArray& data) {
        return bitmap(info({.width = width, .height = height, .bitCount = 8, .compression = 1}), p01, data);
    };
    // The picture is one row high, and a count of 0 leaves the size of the palette to the entries
    // given.
    auto huffman = [&](int width, const char* data, const QByteArray& pal) {
        return bitmap(info({.size = 64, .width = width, .bitCount = 1, .compression = 3, .coloursUsed = 0}), pal,
                      bits(data));
    };

    // No count is declared, so the headers are accepted with the two entries found, and index 5
    // can be refused only when the pixels are read.
    QTest::newRow("8-bit index past the palette")
        << bitmap(info({.width = 2, .bitCount = 8}), p01, Bytes().bytes({1, 5, 0, 0})) << int(Reason::BadPaletteIndex);
    QTest::newRow("1-bit index past a one-entry palette")
        << bitmap(info({.width = 2, .bitCount = 1, .coloursUsed = 1}), palette({kP0}), Bytes().bytes({0x40, 0, 0, 0}))
        << int(Reason::BadPaletteIndex);
    QTest::newRow("RLE8 run of an index past the palette") << rle8(2, 1, Bytes().bytes({2, 7, 0, 1}))
                                                           << int(Reason::BadPaletteIndex);
    QTest::newRow("RLE8 absolute run of an index past the palette")
        << rle8(4, 1, Bytes().bytes({0, 3, 1, 0, 2, 0, 0, 1})) << int(Reason::BadPaletteIndex);
    QTest::newRow("RLE4 absolute run of an index past the palette")
        << bitmap(info({.width = 4, .bitCount = 4, .compression = 2}), p01, Bytes().bytes({0, 3, 0x01, 0x20, 0, 1}))
        << int(Reason::BadPaletteIndex);
    // Running past the last row is an error, while running past the end of a row is clipped. Here
    // the row is filled and ended, and the next run has no row left to go to.
    QTest::newRow("RLE8 run past the last row")
        << rle8(2, 1, Bytes().bytes({2, 1, 0, 0, 1, 1, 0, 1})) << int(Reason::CorruptPixels);
    QTest::newRow("RLE8 absolute run past the last row")
        << rle8(3, 1, Bytes().bytes({0, 0, 0, 3, 1, 1, 1, 0, 0, 1})) << int(Reason::CorruptPixels);
    QTest::newRow("RLE4 run past the last row")
        << bitmap(info({.width = 2, .bitCount = 4, .compression = 2}), p01, Bytes().bytes({0, 0, 2, 0x11, 0, 1}))
        << int(Reason::CorruptPixels);
    QTest::newRow("RLE8 code 0 0 after the last row's end, then a run")
        << rle8(1, 1, Bytes().bytes({1, 1, 0, 0, 1, 0})) << int(Reason::CorruptPixels);
    // From row 0 a move of 2 up would land on row 2 of a picture with rows 0 and 1.
    QTest::newRow("RLE8 move past the last row") << rle8(2, 2, Bytes().bytes({0, 2, 0, 2, 0, 1}))
                                                 << int(Reason::CorruptPixels);
    // Moves are not clipped the way runs are: 3 to the right in a row of 2 is refused.
    QTest::newRow("RLE8 move past the row end") << rle8(2, 2, Bytes().bytes({0, 2, 3, 0, 0, 1}))
                                                << int(Reason::CorruptPixels);
    // Data that ends, without its end-of-bitmap code, before any pixel.
    QTest::newRow("RLE8 data of one byte") << rle8(2, 1, Bytes().bytes({5})) << int(Reason::CutShort);
    // Data that stops early is accepted once something has been drawn. These codes change the
    // position alone, so there is no picture to keep.
    QTest::newRow("RLE8 data of ends of line and a move only")
        << rle8(2, 2, Bytes().bytes({0, 0, 0, 2, 1, 0})) << int(Reason::CutShort);
    QTest::newRow("RLE24 run past the last row")
        << bitmap(info({.size = 64, .width = 1, .bitCount = 24, .compression = 4}), {},
                  Bytes().bytes({1, 1, 2, 3, 0, 0, 1, 1, 2, 3}))
        << int(Reason::CorruptPixels);
    // Eight zeros followed by a one begin no run code, and an end of line would need at least
    // eleven zeros.
    QTest::newRow("Huffman bits that are no code word") << huffman(4, "00000000 1", p01) << int(Reason::CorruptPixels);
    // 1100 is a run of 5 white in a row of 4. Fax runs must fit their row exactly and are not
    // clipped as the run-length codings are.
    QTest::newRow("Huffman run across the row end") << huffman(4, "1100", p01) << int(Reason::CorruptPixels);
    // 0 white is followed by 2 black. Black is index 1, which a palette of one entry does not
    // have.
    QTest::newRow("Huffman black run with a one-entry palette")
        << huffman(2, "00110101 11", palette({kP0})) << int(Reason::BadPaletteIndex);
}

void TestBitmapReader::refusesPixels()
{
    QFETCH(QByteArray, file);
    QFETCH(int, reason);
    bool atHeaders = true;
    const auto refused = refusal(file, &atHeaders).first;
    QCOMPARE(refused, reason);
    // The headers of these files are sound, so the refusal must come from the pixels.
    QVERIFY(!atHeaders);
}

// A file that another program shortens between the headers and the pixels
// is refused as cut short, whatever its coding.
void TestBitmapReader::refusesAFileThatShrank_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray p01 = palette({kP0, kP1});
    // The rows are 8 bytes each, so losing 4 leaves 4 of the 6 pixel bytes of the second row. The
    // loss reaches into pixels and not just into fill.
    QTest::newRow("24 bits") << bitmap(info({.width = 2, .height = 2}), {}, QByteArray(16, '\x10'));
    QTest::newRow("8 bits") << bitmap(info({.width = 4, .height = 2, .bitCount = 8}), p01, QByteArray(8, '\x01'));
    // What remains is a whole bottom row and an end of line. A file written that way would pass as
    // data that ends early, so the decode has to notice that the file is shorter than when its
    // headers were read.
    QTest::newRow("RLE8") << bitmap(info({.width = 4, .height = 2, .bitCount = 8, .compression = 1}), p01,
                                    Bytes().bytes({4, 1, 0, 0, 4, 0, 0, 1}));
}

void TestBitmapReader::refusesAFileThatShrank()
{
    QFETCH(QByteArray, file);
    const QString path = write(file);
    const BitmapSource source(path.toStdString());
    const BitmapHeaders headers = readBitmapHeaders(source);
    // The order matters: the source is open and the headers are accepted at the full length before
    // the file loses its last 4 bytes.
    QVERIFY(QFile::resize(path, file.size() - 4));
    try {
        decodeInto(source, headers, 0);
        QFAIL("the shortened file was read");
    } catch (const BitmapError& refused) {
        QCOMPARE(int(refused.reason()), int(Reason::CutShort));
    }
}

void TestBitmapReader::aLargeReadSharedBetweenThreadsIsWhole()
{
    // Large enough for the read to be shared out; mostly a hole, so that
    // it costs the disk nothing, with a mark every MiB that each share
    // must bring to its place.
    constexpr qint64 kSize = qint64(300) << 20, kMiB = qint64(1) << 20;
    const QString path = folder_.filePath(QStringLiteral("large.bin"));
    {
        // The inner block closes the file, so that all marks are written out before the reader
        // opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(kSize));
        for (qint64 at = 0; at < kSize; at += kMiB) {
            // The mark for MiB k is the number k + 1, written k + 1 bytes past the start of that
            // MiB. A share put in the wrong place, by a whole MiB or by a single byte, then brings
            // a wrong number.
            const qint64 mark = at / kMiB + 1;
            QVERIFY(file.seek(at + mark) && file.write(reinterpret_cast<const char*>(&mark), sizeof mark) == sizeof mark);
        }
    }
    const BitmapSource source(path.toStdString());
    std::vector<std::uint8_t> bytes(std::size_t(kSize - 1));
    // Starting at byte 1 keeps the read off any round offset. Each byte lands one lower in the
    // buffer than in the file, and the read ends exactly at the file's end.
    source.read(1, bytes.data(), bytes.size());
    for (qint64 at = 0; at < kSize; at += kMiB) {
        qint64 mark = 0;
        // In the file the mark is at k MiB + k + 1, so in the buffer it is at k MiB + k. It is
        // copied out because that address is seldom aligned for a 64-bit number.
        std::memcpy(&mark, bytes.data() + at + at / kMiB, sizeof mark);
        QCOMPARE(mark, at / kMiB + 1);
    }
    // One byte more than the file holds.
    try {
        // 2 + (kSize - 1) is kSize + 1, so the last share comes up one byte short, and that must
        // be reported by the read as a whole.
        source.read(2, bytes.data(), bytes.size());
        QFAIL("a read past the end was taken as whole");
    } catch (const BitmapError& refused) {
        QCOMPARE(int(refused.reason()), int(BitmapError::Reason::CutShort));
    }
}

// The main made here has no GUI application, so the tests run without a display. QImage and
// QImageReader work without one.
QTEST_GUILESS_MAIN(TestBitmapReader)
#include "tst_bitmap_reader.moc"
