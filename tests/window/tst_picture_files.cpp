// Picture files: the 24-bit bitmap writer's layout, and the plain-bitmap
// reader agreeing with Qt's own decoder.

#include "BitmapWriter.h"
#include "PictureReader.h"
#include "UserError.h"

#include "../support/BitmapFixture.h"

#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantrel;
using fixture::Bgr;

namespace {

// Checks the bitmap writer and reader through data-driven tests: each slot ending in _data
// supplies the rows, and Qt Test runs the slot of the matching name once per row. The writer's
// output is compared by byte ranges with a bitmap built by the fixture, the reader's image with
// what QImageReader decodes from the same file. Damaged input must raise a UserError that names
// the path. Pixels come from seeded generators, so a failing row fails the same way on every run,
// and the slots share one temporary folder.
std::vector<Bgr> randomPixels(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    for (int i = 0; i < count; ++i) {
        const quint32 v = random.generate();
        // One 32-bit draw fills a pixel and its top byte is dropped: 0x11223344 gives 0x44, 0x33,
        // 0x22.
        pixels.push_back({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
    }
    return pixels;
}

} // namespace

class PictureFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void writesThe24BitLayoutOverAnyEarlierFile_data()
    {
        QTest::addColumn<int>("width");
        for (int width = 1; width <= 5; ++width) // fill of 1, 2, 3, 0 and 1 bytes
            QTest::addRow("width %d", width) << width;
    }
    void writesThe24BitLayoutOverAnyEarlierFile()
    {
        QFETCH(int, width);
        const int height = 3;
        const std::vector<Bgr> pixels = randomPixels(width * height, quint32(width));
        // The file's first row is the picture's bottom row.
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // With width 2, picture row 0 takes its pixels from index 4 on, the last stored
                // row.
                const Bgr& p = pixels[std::size_t((height - 1 - y) * width + x)];
                picture.setPixel(x, y, qRgb(p.r, p.g, p.b));
            }
        const QString path = dir_.filePath("written.bmp");
        // Longer than any bitmap written here (width 5 needs 54 + 3 * 16 = 102 bytes), so
        // leftovers of the old file would show in the size check.
        QVERIFY(fixture::writeFile(path, QByteArray(5000, 'x')));
        writeBitmap24(picture, path);

        const QByteArray expected = fixture::bitmap24(width, height, pixels, '\0');
        const QByteArray written = fixture::readFile(path);
        QCOMPARE(written.size(), expected.size());
        QCOMPARE(written.left(14), expected.left(14));      // "BM", size, pixel offset 54
        QCOMPARE(written.mid(14, 16), expected.mid(14, 16)); // 40, width, height, 1 plane, 24 bits
        // Stops at byte 38: the resolution and colour-count fields up to byte 53 are not compared.
        QCOMPARE(written.mid(30, 8), expected.mid(30, 8));   // uncompressed, bytes of the rows
        QCOMPARE(written.mid(54), expected.mid(54));
    }

    void plainBitmapsReadAsQtDecodesThem_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (int width : {1, 2, 3, 4, 7})
            QTest::addRow("%d x 3", width) << width << 3;
        QTest::newRow("top-down 3 x 2") << 3 << -2;
        // More than one block of the reader's row copy.
        QTest::newRow("1501 x 2000") << 1501 << 2000;
        QTest::newRow("top-down 1500 x 1900") << 1500 << -1900;
    }
    void plainBitmapsReadAsQtDecodesThem()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const int rows = std::abs(height);
        QByteArray bytes = fixture::bitmap24(width, rows, randomPixels(width * rows, 7));
        // Offset 22 is the header's height; a negative one marks the first stored row as the top,
        // while the pixel bytes stay as they are.
        fixture::putInt32(bytes, 22, height);
        const QString path = dir_.filePath("plain.bmp");
        QVERIFY(fixture::writeFile(path, bytes));

        const QImage fast = readPicture(path);
        QCOMPARE(fast.format(), QImage::Format_BGR888);
        // Images of different formats never compare equal, hence the conversion. A failed decode
        // stays null through it and is caught below.
        const QImage decoded = QImageReader(path).read().convertToFormat(QImage::Format_BGR888);
        QVERIFY(!decoded.isNull());
        QCOMPARE(fast, decoded);
    }

    void unreadableFilesAreReportedByName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("hello");
        // The whole file is 54 + 9 * 28 = 306 bytes; 100 keep the headers, one full row and part
        // of the second.
        QTest::newRow("rows cut short") << fixture::solid24(9, 9, {1, 2, 3}).left(100);
    }
    void unreadableFilesAreReportedByName()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath("bad name.bmp");
        QVERIFY(fixture::writeFile(path, bytes));
        try {
            readPicture(path);
            // Reached only if no exception came, so a successful read fails the test.
            QFAIL("read");
        } catch (const UserError& error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }
};

QTEST_MAIN(PictureFilesTest)
#include "tst_picture_files.moc"
