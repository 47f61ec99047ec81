// The canonical bitmap writer, and the 32-bit one with alpha.

#include "AlphaBitmapWriter.h"
#include "BitmapError.h"
#include "BitmapWriter.h"

#include "../support/AlphaBitmaps.h"
#include "../support/BitmapFixture.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;

// Qt Test runs each private slot as a test and calls the slot with the `_data` suffix first to
// fill its table. Both writers are checked byte for byte against output built independently in
// memory.
class BitmapWriterTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void writesTheCanonicalLayout_data()
    {
        // The fill brings a row of 3 * width bytes up to a multiple of four: width 1 gives 3 + 1,
        // width 3 gives 9 + 3, width 4 gives 12 + 0.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fill");
        QTest::newRow("width 1") << 1 << 1;
        QTest::newRow("width 2") << 2 << 2;
        QTest::newRow("width 3") << 3 << 3;
        QTest::newRow("width 4") << 4 << 0;
        QTest::newRow("width 5") << 5 << 1;
    }
    void writesTheCanonicalLayout()
    {
        QFETCH(int, width);
        QFETCH(int, fill);
        const int height = 2;
        std::vector<Bgr> pixels;
        // At most ten pixels are made, so the three channels stay in 0-9, 10-19 and 20-29, and a
        // swapped channel or pixel shows up.
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i)});
        const QString path = folder_.path("written.bmp");
        // Every data row reuses this name, so O_TRUNC is needed to keep bytes of an earlier file
        // out of the size check.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // The callback hands over rows packed without fill, so the writer has to add the fill
        // itself.
        writeCanonicalBitmap(fd, path.toStdString(), width, height,
                             [&](std::int32_t row) { return &pixels[std::size_t(row * width)].b; });
        ::close(fd);

        const QByteArray written = fixture::readFile(path);
        const QByteArray expected = fixture::bitmap24(width, height, pixels, '\0');
        QCOMPARE(written.size(), 54 + height * (3 * width + fill));
        // Bytes 38 to 53 are compared nowhere, so a difference there passes.
        QCOMPARE(written.left(38), expected.left(38)); // "BM", sizes, offset 54, 40, width, height, 1 plane, 24 bits
        QCOMPARE(written.mid(54), expected.mid(54));
    }

    // The 32-bit file with alpha, against a plain model: widths that the
    // writer takes four pixels at a time and those whose rows end between,
    // rows long enough to fill more than one of its pieces, the rows read
    // straight from a bitmap's own layout, fill and all.
    void writesColoursBesideTheirAlpha_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (const int width : {1, 5, 6, 7, 10, 33})
            QTest::newRow(qPrintable(QString("width %1").arg(width))) << width << 3;
        QTest::newRow("rows past a piece") << 70000 << 2;
    }
    void writesColoursBesideTheirAlpha()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        std::vector<Bgr> pixels;
        QByteArray alpha;
        for (int i = 0; i < width * height; ++i) {
            // The colours repeat every 256 pixels and the alpha every 251, so alpha that slips
            // against its colours does not go unnoticed.
            pixels.push_back({std::uint8_t(i), std::uint8_t(7 * i), std::uint8_t(13 * i + 1)});
            alpha.append(char(255 - i % 251));
        }
        // The rows as a working copy holds them, the bytes after the last
        // row being the end of what is there.
        const QByteArray canonical = fixture::bitmap24(width, height, pixels, '\0').mid(54);
        // These rows carry fill while the alpha plane has none: at width 5 a row takes 16 bytes
        // here and 5 there. Both point into the arrays above, which must stay alive and unchanged
        // during the write.
        const CanonicalPixels rows{reinterpret_cast<std::uint8_t*>(const_cast<char*>(canonical.constData())), width, height};
        const AlphaRows plane{reinterpret_cast<std::uint8_t*>(alpha.data()), width, height};
        QByteArray written;
        // The two resolutions differ so that swapping them fails the checks at offsets 38 and 42.
        writeAlphaBitmap(rows, plane, {11811, 2835}, "alpha.bmp",
                         [&](const std::uint8_t* bytes, std::size_t size) { written.append(reinterpret_cast<const char*>(bytes), qsizetype(size)); });

        QByteArray expected;
        for (int i = 0; i < width * height; ++i)
            expected.append(char(pixels[std::size_t(i)].b)).append(char(pixels[std::size_t(i)].g))
                .append(char(pixels[std::size_t(i)].r)).append(alpha[i]);
        // Four bytes a pixel never need fill: 5 by 3 gives 138 + 60 = 198 bytes.
        QCOMPARE(written.size(), 138 + 4 * width * height);
        QCOMPARE(fixture::field32(written, 2), std::uint32_t(written.size()));
        QCOMPARE(fixture::field32(written, 10), 138u);
        QCOMPARE(fixture::field32(written, 18), std::uint32_t(width));
        QCOMPARE(fixture::field32(written, 22), std::uint32_t(height));
        QCOMPARE(fixture::field32(written, 38), 11811u);
        QCOMPARE(fixture::field32(written, 42), 2835u);
        QCOMPARE(fixture::field32(written, 70), 0x73524742u); // sRGB
        QVERIFY(written.mid(138) == expected);
    }

    void refusesAnAlphaFilePastTheFormatsLimit()
    {
        std::uint8_t byte = 0;
        // At four bytes a pixel this needs 4,800,000,000 bytes, more than a 32-bit size field
        // holds, though three bytes a pixel would fit. Only one byte backs the rows, so the
        // refusal must come before any pixel is read.
        const CanonicalPixels rows{&byte, 40000, 30000};
        const AlphaRows plane{&byte, 40000, 30000};
        bool written = false;
        try {
            writeAlphaBitmap(rows, plane, {}, "huge.bmp", [&](const std::uint8_t*, std::size_t) { written = true; });
            QFAIL("written");
        } catch (const BitmapError& error) {
            QCOMPARE(error.reason(), BitmapError::Reason::TooLarge);
        }
        // Not even a header may reach the sink before the refusal.
        QVERIFY(!written);
    }
};

QTEST_GUILESS_MAIN(BitmapWriterTest)
#include "tst_bitmap_writer.moc"
