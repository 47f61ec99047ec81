// The canonical bitmap writer.

#include "BitmapError.h"
#include "BitmapWriter.h"

#include "../support/BitmapFixture.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;

class BitmapWriterTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void writesTheCanonicalLayout_data()
    {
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
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i)});
        const QString path = folder_.path("written.bmp");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        writeCanonicalBitmap(fd, path.toStdString(), width, height,
                             [&](std::int32_t row) { return &pixels[std::size_t(row * width)].b; });
        ::close(fd);

        const QByteArray written = fixture::readFile(path);
        const QByteArray expected = fixture::bitmap24(width, height, pixels, '\0');
        QCOMPARE(written.size(), 54 + height * (3 * width + fill));
        QCOMPARE(written.left(38), expected.left(38)); // "BM", sizes, offset 54, 40, width, height, 1 plane, 24 bits
        QCOMPARE(written.mid(54), expected.mid(54));
    }

};

QTEST_GUILESS_MAIN(BitmapWriterTest)
#include "tst_bitmap_writer.moc"
