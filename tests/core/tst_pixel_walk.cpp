// Geometry read, file access and the pixel walk over real files.

#include "BitmapError.h"
#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "PixelWalk.h"

#include "../support/BitmapFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;

class PixelWalkTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    std::string write(const QString& name, const QByteArray& bytes)
    {
        return folder_.write(name, bytes).toStdString();
    }
    static EditorState geometryOf(const std::string& path)
    {
        EditorState s;
        readGeometry(BitmapFile(path, BitmapFile::Access::Read), s);
        return s;
    }

private slots:
    void rowPadFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("rowPad");
        for (int w = 0; w <= 8; ++w)
            QTest::addRow("width %d", w) << w << 3 * w << (3 * w % 4 ? 4 - 3 * w % 4 : 0);
        // The truncating remainder: -6 % 4 is -2, so the fill reads 6.
        QTest::addRow("width -2") << -2 << -6 << 6;
    }
    void rowPadFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, rowBytes);
        QFETCH(int, rowPad);
        QByteArray header = fixture::bitmap24(0, 0, {});
        fixture::putInt32(header, 18, width);
        fixture::putInt32(header, 22, 0);
        const EditorState s = geometryOf(write("pad.bmp", header));
        QCOMPARE(s.RowBytes, rowBytes);
        QCOMPARE(s.RowPad, rowPad);
    }

    void rowPadIsRecomputedAfterAPaddedImage()
    {
        EditorState s;
        readGeometry(BitmapFile(write("w2.bmp", fixture::solid24(2, 2, {1, 2, 3})), BitmapFile::Access::Read), s);
        QCOMPARE(s.RowPad, 2);
        readGeometry(BitmapFile(write("w4.bmp", fixture::solid24(4, 1, {1, 2, 3})), BitmapFile::Access::Read), s);
        QCOMPARE(s.RowPad, 0);
        QCOMPARE(s.ImgHeight, 1);
    }

    void walkVisitsThePositionsOfEachPixel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<qint64>>("bluePositions");
        // 2 x 2: stride 8, fill at 61-62, the second row from 63.
        QTest::newRow("2x2") << 2 << 2 << QList<qint64>{55, 58, 63, 66};
        QTest::newRow("width 1, stride 4") << 1 << 3 << QList<qint64>{55, 59, 63};
        QTest::newRow("width 4, no fill") << 4 << 2 << QList<qint64>{55, 58, 61, 64, 67, 70, 73, 76};
    }
    void walkVisitsThePositionsOfEachPixel()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<qint64>, bluePositions);
        const EditorState s = geometryOf(write("walk.bmp", fixture::solid24(width, height, {0, 0, 0})));
        QList<qint64> seen;
        walkPixels(s, [&](PixelPositions p) {
            QCOMPARE(p.green, p.blue + 1);
            QCOMPARE(p.red, p.blue + 2);
            seen.append(p.blue);
        });
        QCOMPARE(seen, bluePositions);
    }

    void walkNeverTouchesFillBytes()
    {
        // Every pixel byte is 0x11, every fill byte 0xEE: a pass that
        // rewrites every byte it is handed must leave the fill alone.
        const QByteArray original = fixture::solid24(3, 3, {0x11, 0x11, 0x11});
        const std::string path = write("fill.bmp", original);
        {
            BitmapFile file(path, BitmapFile::Access::ReadWrite);
            EditorState s;
            readGeometry(file, s);
            walkPixels(s, [&](PixelPositions p) {
                QCOMPARE(file.readByte(p.blue), std::uint8_t(0x11));
                file.writeByte(p.blue, 0x22);
                file.writeByte(p.green, 0x22);
                file.writeByte(p.red, 0x22);
            });
        }
        QByteArray expected = original;
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 9; ++i)
                expected[54 + row * 12 + i] = char(0x22);
        QCOMPARE(fixture::readFile(QString::fromStdString(path)), expected);
    }

    void emptyGeometryWalksNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("height 0") << 3 << 0;
        QTest::newRow("height -2") << 3 << -2;
        QTest::newRow("width 0") << 0 << 3;
        QTest::newRow("width -1") << -1 << 3;
    }
    void emptyGeometryWalksNothing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QByteArray header = fixture::bitmap24(0, 0, {});
        fixture::putInt32(header, 18, width);
        fixture::putInt32(header, 22, height);
        const EditorState s = geometryOf(write("empty.bmp", header));
        int steps = 0;
        walkPixels(s, [&](PixelPositions) { ++steps; });
        QCOMPARE(steps, 0);
    }

    void badFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("reason");
        const auto tooShort = int(BitmapError::Reason::CutShort);
        QByteArray cut = fixture::solid24(4, 4, {1, 2, 3});
        cut.chop(1);
        QByteArray headerOnly = fixture::solid24(4, 4, {1, 2, 3}).left(54);
        QByteArray overflow = fixture::bitmap24(0, 0, {});
        fixture::putInt32(overflow, 18, 0x2AAAAAAB); // x 3 passes 2^31
        fixture::putInt32(overflow, 22, 1);
        QByteArray hugeHeight = fixture::solid24(2, 2, {1, 2, 3});
        fixture::putInt32(hugeHeight, 18, 3000000);
        fixture::putInt32(hugeHeight, 22, 2000000);
        QTest::newRow("empty") << QByteArray() << tooShort;
        QTest::newRow("10 bytes") << QByteArray(10, 'B') << tooShort;
        QTest::newRow("53 bytes") << headerOnly.left(53) << tooShort;
        QTest::newRow("header only") << headerOnly << tooShort;
        QTest::newRow("last byte cut") << cut << tooShort;
        QTest::newRow("huge declared size") << hugeHeight << tooShort;
        QTest::newRow("width x 3 overflows") << overflow << int(BitmapError::Reason::WidthOverflow);
    }
    void badFilesAreRefusedUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, reason);
        const std::string path = write("bad file.bmp", bytes);
        EditorState s;
        s.RowBytes = 6;
        s.ImgHeight = 2;
        s.RowPad = 2;
        try {
            readGeometry(BitmapFile(path, BitmapFile::Access::Read), s);
            QFAIL("the file was accepted");
        } catch (const BitmapError& e) {
            QCOMPARE(int(e.reason()), reason);
            QCOMPARE(e.path(), path);
            QVERIFY(std::string(e.what()).find(path) != std::string::npos);
        }
        QCOMPARE(s.RowBytes, 6); // geometry of the previous image kept
        QCOMPARE(s.ImgHeight, 2);
        QCOMPARE(s.RowPad, 2);
        QCOMPARE(fixture::readFile(QString::fromStdString(path)), bytes);
    }

    void truncatedAfterOpenIsCaughtBeforeAPass()
    {
        const std::string path = write("shrunk.bmp", fixture::solid24(4, 4, {1, 2, 3}));
        EditorState s = geometryOf(path);
        QVERIFY(::truncate(path.c_str(), 60) == 0);
        BitmapFile file(path, BitmapFile::Access::ReadWrite);
        QVERIFY_THROWS_EXCEPTION(BitmapError, requirePixelArray(file, s));
    }

    void filesThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.bmp";
        QTest::newRow("a folder") << "folder.bmp";
    }
    void filesThatCannotBeOpened()
    {
        QFETCH(QString, name);
        QDir().mkdir(folder_.path("folder.bmp"));
        const std::string path = folder_.path(name).toStdString();
        try {
            BitmapFile file(path, BitmapFile::Access::Read);
            QFAIL("opened");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::CannotOpen);
            QCOMPARE(e.path(), path);
        }
    }

    void readsSignedLittleEndianNumbers()
    {
        QByteArray bytes = fixture::solid24(1, 1, {0, 0, 0});
        fixture::putInt32(bytes, 18, -123456789);
        fixture::putInt32(bytes, 22, 0x01020304);
        BitmapFile file(write("numbers.bmp", bytes), BitmapFile::Access::Read);
        QCOMPARE(file.readInt32(19), -123456789);
        QCOMPARE(file.readInt32(23), 0x01020304);
        QVERIFY_THROWS_EXCEPTION(BitmapError, file.readInt32(file.size() - 2));
    }
};

QTEST_GUILESS_MAIN(PixelWalkTest)
#include "tst_pixel_walk.moc"
