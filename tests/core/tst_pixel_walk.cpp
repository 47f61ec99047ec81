// The mapped file, the geometry read, the working copy's creation and the
// pixel walk, over real files.

#include "BitmapError.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "PixelWalk.h"
#include "WorkingCopy.h"

#include "../support/BitmapFixture.h"
#include "../support/FileSizeLimit.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;

// Lets Reason travel through a QTest data column, as addColumn and QFETCH need in
// badFilesAreRefused. The macro specialises a Qt template, so it has to stand at global scope and
// before the first use of the type in a column.
Q_DECLARE_METATYPE(vantrel::BitmapError::Reason)

class PixelWalkTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    std::string write(const QString& name, const QByteArray& bytes)
    {
        return folder_.write(name, bytes).toStdString();
    }
    // The mapping is a temporary that lasts until the geometry has been read; the Geometry goes
    // back by value and outlives it. A BitmapError from opening or from reading passes straight
    // through to the caller, which badFilesAreRefused relies on.
    static Geometry geometryOf(const std::string& path)
    {
        return readGeometry(MappedFile(path, MappedFile::Access::Read));
    }
    // A header of the given width and height, with no rows.
    static QByteArray header(std::int32_t width, std::int32_t height)
    {
        // Starts from a 0 x 0 picture, so no row bytes follow, then overwrites just the two size
        // fields. Offsets 18 and 22 count from 0; MappedFile's own readers count from 1 and find
        // the same fields at 19 and 23.
        QByteArray bytes = fixture::bitmap24(0, 0, {});
        fixture::putInt32(bytes, 18, width);
        fixture::putInt32(bytes, 22, height);
        return bytes;
    }

private slots:
    // The fill is 4 less the remainder of the row bytes by 4, or 0 when nothing remains: width 3
    // gives 9 bytes, remainder 1, fill 3; width 4 gives 12 bytes, remainder 0, fill 0 and not 4.
    void rowPadFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("rowPad");
        QTest::newRow("width 0") << 0 << 0 << 0;
        QTest::newRow("width 1") << 1 << 3 << 1;
        QTest::newRow("width 2") << 2 << 6 << 2;
        QTest::newRow("width 3") << 3 << 9 << 3;
        QTest::newRow("width 4") << 4 << 12 << 0;
        QTest::newRow("width 5") << 5 << 15 << 1;
        QTest::newRow("width 7") << 7 << 21 << 3;
        QTest::newRow("width 8") << 8 << 24 << 0;
        // The truncating remainder: -6 % 4 is -2, so the fill reads 6.
        QTest::newRow("width -2") << -2 << -6 << 6;
    }
    void rowPadFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, rowBytes);
        QFETCH(int, rowPad);
        // With a height of 0 no rows are needed, so a bare header is accepted whatever the width,
        // negative ones included.
        const Geometry g = geometryOf(write("pad.bmp", header(width, 0)));
        QCOMPARE(g.RowBytes, rowBytes);
        QCOMPARE(g.RowPad, rowPad);
    }

    void walkHandsEachRowOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<qint64>>("rowOffsets");
        // 2 x 2: stride 8, the second row from offset 62.
        QTest::newRow("2x2") << 2 << 2 << QList<qint64>{54, 62};
        // One pixel takes 3 bytes and 1 of fill, so rows start 4 apart: 54, 58, 62. Below, 12
        // bytes need no fill, so the second row starts at 54 + 12 = 66.
        QTest::newRow("width 1, stride 4") << 1 << 3 << QList<qint64>{54, 58, 62};
        QTest::newRow("width 4, no fill") << 4 << 2 << QList<qint64>{54, 66};
    }
    void walkHandsEachRowOnce()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<qint64>, rowOffsets);
        const MappedFile file(write("walk.bmp", fixture::solid24(width, height, {0, 0, 0})), MappedFile::Access::Read);
        QList<qint64> seen;
        // Offsets are gathered in the order the rows arrive, so the final comparison catches a row
        // that is skipped, repeated or out of order as well as a wrong start.
        walkRows(file, readGeometry(file), [&](std::uint8_t* row, std::int32_t rowBytes) {
            QCOMPARE(rowBytes, width * 3);
            seen.append(row - file.data());
        });
        QCOMPARE(seen, rowOffsets);
    }

    void walkNeverTouchesFillBytes()
    {
        // Every pixel byte is 0x11, every fill byte 0xEE: a pass that
        // rewrites every byte it is handed must leave the fill alone.
        const QByteArray original = fixture::solid24(3, 3, {0x11, 0x11, 0x11});
        const std::string path = write("fill.bmp", original);
        {
            // The inner scope ends the mapping before the file is read back through its path.
            MappedFile file(path, MappedFile::Access::ReadWrite);
            walkRows(file, readGeometry(file), [](std::uint8_t* row, std::int32_t rowBytes) {
                std::memset(row, 0x22, std::size_t(rowBytes));
            });
        }
        QByteArray expected = original;
        // Three pixels make 9 bytes and 3 of fill, a stride of 12. The last row starts at 54 + 24
        // = 78, so bytes 78 to 86 change and 87 to 89 keep their 0xEE.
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
        // The file ends with its header, so there are no row bytes that a walk could rightly hand
        // out.
        const MappedFile file(write("empty.bmp", header(width, height)), MappedFile::Access::Read);
        int rows = 0;
        walkRows(file, readGeometry(file), [&](std::uint8_t*, std::int32_t) { ++rows; });
        QCOMPARE(rows, 0);
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<BitmapError::Reason>("reason");
        QByteArray cut = fixture::solid24(4, 4, {1, 2, 3});
        cut.chop(1);
        QByteArray hugeHeight = fixture::solid24(2, 2, {1, 2, 3});
        // A row of 3000000 pixels is 9000000 bytes, which fits 32 bits, but 2000000 such rows come
        // to 18 million million bytes. The size needed has to be reckoned in 64 bits, or a wrapped
        // total could seem to fit this tiny file.
        fixture::putInt32(hugeHeight, 18, 3000000);
        fixture::putInt32(hugeHeight, 22, 2000000);
        QTest::newRow("empty") << QByteArray() << BitmapError::Reason::CutShort;
        QTest::newRow("53 bytes") << header(4, 4).left(53) << BitmapError::Reason::CutShort;
        QTest::newRow("header only") << header(4, 4) << BitmapError::Reason::CutShort;
        QTest::newRow("last byte cut") << cut << BitmapError::Reason::CutShort;
        QTest::newRow("huge declared size") << hugeHeight << BitmapError::Reason::CutShort;
        // 0x2AAAAAAB is 715827883, the smallest width whose triple, 2147483649, passes the 32-bit
        // signed maximum of 2147483647. The file has no rows either, so the reason expected here
        // also fixes that the overflow is reported ahead of the missing bytes.
        QTest::newRow("width x 3 overflows") << header(0x2AAAAAAB, 1) << BitmapError::Reason::WidthOverflow;
    }
    void badFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(BitmapError::Reason, reason);
        const std::string path = write("bad file.bmp", bytes);
        try {
            geometryOf(path);
            QFAIL("the file was accepted");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), reason);
            QCOMPARE(e.path(), path);
        }
        // Refusing a file must also leave its bytes on disk as they were.
        QCOMPARE(fixture::readFile(QString::fromStdString(path)), bytes);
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
        // Runs for both rows of data; a second call finds the folder there and its false result is
        // ignored. POSIX lets a folder be opened for reading, so a successful open alone does not
        // prove a file.
        QDir().mkdir(folder_.path("folder.bmp"));
        const std::string path = folder_.path(name).toStdString();
        try {
            MappedFile file(path, MappedFile::Access::Read);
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
        // Four different bytes, stored as 04 03 02 01, so that a wrong byte order cannot give the
        // right number.
        fixture::putInt32(bytes, 22, 0x01020304);
        MappedFile file(write("numbers.bmp", bytes), MappedFile::Access::Read);
        QCOMPARE(file.readInt32(19), -123456789);
        QCOMPARE(file.readInt32(23), 0x01020304);
        // The file has 58 bytes, so this is position 56, counted from 1, and the read would need
        // bytes 56 to 59, one past the end. The last position that fits is size - 3.
        QVERIFY_THROWS_EXCEPTION(BitmapError, file.readInt32(file.size() - 2));
    }

    void aNewWorkingCopyIsABlackCanonicalBitmap()
    {
        const QString path = folder_.path("new.rgn");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        {
            const auto copy = WorkingCopy::create(FileDescriptor(fd), path.toStdString(), 3, 2);
            // Three pixels give 9 row bytes and 3 of fill, over 2 rows. The extra parentheses keep
            // the commas within the braces from splitting the macro's arguments.
            QCOMPARE(copy->geometry(), (Geometry{9, 2, 3}));
            QCOMPARE(copy->pixels().row(1) - copy->pixels().row(0), 12);
        }
        // The fill is passed as zero here, since a new copy is expected to have zero fill bytes
        // and not the fixture's usual 0xEE.
        const QByteArray expected = fixture::bitmap24(3, 2, std::vector<Bgr>(6, {0, 0, 0}), '\0');
        const QByteArray made = fixture::readFile(path);
        QCOMPARE(made.size(), expected.size());
        QCOMPARE(made.left(38), expected.left(38)); // up to the resolution, which is the writer's own
        QCOMPARE(made.mid(46), expected.mid(46));
    }

    void aWorkingCopyPastTheSizeLimitIsRefused()
    {
        const QString path = folder_.path("limited.rgn");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        // The picture asked for below needs 54 + 300 x 100 = 30054 bytes, far over this limit. The
        // file is opened first and is still empty, so the failure comes from growing it.
        const fixture::FileSizeLimit limit(1000);
        try {
            WorkingCopy::create(FileDescriptor(fd), path.toStdString(), 100, 100);
            QFAIL("made");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::WriteFailed);
            QCOMPARE(e.osError(), EFBIG);
        }
    }

    void aWorkingCopyCutShortIsCaughtBeforeAPass()
    {
        const std::string path = write("shrunk.rgn", fixture::solid24(4, 4, {1, 2, 3}));
        const auto copy = WorkingCopy::adopt(FileDescriptor(::open(path.c_str(), O_RDWR)), path);
        // Must pass while the file is whole, so that the throw further down can be put down to the
        // truncation alone.
        copy->requireWhole();
        // The whole file is 54 + 48 = 102 bytes; 60 leaves the header and two pixels. The cut goes
        // through the path, behind the descriptor the copy was given.
        QVERIFY(::truncate(path.c_str(), 60) == 0);
        QVERIFY_THROWS_EXCEPTION(BitmapError, copy->requireWhole());
    }
};

// Supplies a main without a GUI application, so the tests need no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(PixelWalkTest)
#include "tst_pixel_walk.moc"
