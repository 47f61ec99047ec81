// What a file holds beside its colours survives the editing road: its
// resolution, and its transparency, through an Open, edits, undo, a Save,
// a reopen and a killed instance's recovery; the status line shows the
// alpha under the pointer. And the files other readers open that Qt's
// readers refuse: plain PBM without separators, an icon whose directory
// disagrees with its image.

#include "../support/AlphaBitmaps.h"
#include "../support/DocumentPixels.h"
#include "../support/WindowFixture.h"

#include "BitmapError.h"
#include "Document.h"
#include "Inversion.h"
#include "Messages.h"
#include "PictureWriter.h"
#include "Recovery.h"
#include "Replacement.h"
#include "StatusLine.h"
#include "UserError.h"
#include "WorkingFiles.h"
#include "WorkingFolder.h"

#include <QBuffer>
#include <QLabel>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::Bgra;
using fixture::pixelsOf;

Q_DECLARE_METATYPE(std::vector<Bgr>)

namespace {

const Bgr kNew{1, 2, 250};

// The open picture's alpha plane, bottom row first; empty for none.
QByteArray alphaOf(const Document& d)
{
    const AlphaPlane* plane = d.copy().alpha();
    return plane ? QByteArray(reinterpret_cast<const char*>(plane->rows().bottomRow), plane->rows().bytes())
                 : QByteArray();
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 3 x 2 picture: the colours in file order, and their alpha.
const std::vector<Bgr> kColours{{10, 20, 30}, {40, 50, 60}, {10, 20, 30}, {90, 90, 90}, {0, 0, 200}, {40, 50, 60}};
const QByteArray kAlpha("\x00\x80\xff\x01\xff\x40", 6);

std::vector<Bgra> withAlpha(const std::vector<Bgr>& colours, const QByteArray& alpha)
{
    std::vector<Bgra> pixels;
    for (std::size_t i = 0; i < colours.size(); ++i)
        pixels.push_back({colours[i].b, colours[i].g, colours[i].r, std::uint8_t(alpha[int(i)])});
    return pixels;
}

QByteArray alphaBitmap(int headerSize = 124, std::int32_t perMetre = 2835)
{
    return fixture::bitFieldBitmap(3, 2, 32, fixture::kArgb32, fixture::bgraRows(withAlpha(kColours, kAlpha)),
                                   headerSize, perMetre, perMetre);
}

// The same picture as a PNG (rows top first there).
QByteArray alphaPng()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i) {
        const Bgr& c = kColours[std::size_t(i)];
        image.setPixel(i % 3, 1 - i / 3, qRgba(c.r, c.g, c.b, std::uint8_t(kAlpha[i])));
    }
    return encoded(image, "png");
}

// The same picture in 16 bits with 4 bits of each channel: its values
// scaled back to 8 bits (v x 17).
QByteArray alpha4444(std::vector<Bgr>& colours, QByteArray& alpha)
{
    const std::uint16_t stored[6] = {0x0123, 0x8456, 0xf123, 0x1999, 0xf00c, 0x4456};
    QByteArray rows;
    for (std::uint16_t v : stored) {
        rows.append(char(v & 0xff)).append(char(v >> 8));
        colours.push_back({std::uint8_t((v & 0xf) * 17), std::uint8_t((v >> 4 & 0xf) * 17), std::uint8_t((v >> 8 & 0xf) * 17)});
        alpha.append(char((v >> 12) * 17));
    }
    return fixture::bitFieldBitmap(3, 2, 16, {0x0f00, 0x00f0, 0x000f, 0xf000}, rows);
}

// The Open, Save and reopen of `source` in a document of its own folder.
struct Road {
    explicit Road(const QString& base) : files(QFile::encodeName(base).toStdString()), document(files) {}
    WorkingFiles files;
    Document document;
};

} // namespace

class FileDataTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    // The resolution the file says comes back from an edit and a Save,
    // and from a reopen of that; a file that says nothing gets 96 dpi.
    void theResolutionIsKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        const auto bitmapAt = [](std::int32_t x, std::int32_t y) {
            QByteArray bytes = fixture::bitmap24(3, 2, kColours);
            fixture::putInt32(bytes, 38, x);
            fixture::putInt32(bytes, 42, y);
            return bytes;
        };
        QTest::newRow("300 dpi") << bitmapAt(11811, 11811) << 11811 << 11811;
        QTest::newRow("unlike across and down") << bitmapAt(2835, 5906) << 2835 << 5906;
        QTest::newRow("none said") << bitmapAt(0, 0) << 3780 << 3780;
        QTest::newRow("below zero") << bitmapAt(-40, 11811) << 3780 << 11811;
        QImage scan(3, 2, QImage::Format_RGB32);
        scan.fill(Qt::darkCyan);
        scan.setDotsPerMeterX(11811);
        scan.setDotsPerMeterY(11811);
        QTest::newRow("a PNG at 300 dpi") << encoded(scan, "png") << 11811 << 11811;
        QTest::newRow("a PPM, which says none") << encoded(scan, "ppm") << 3780 << 3780;
        QTest::newRow("32 bits with alpha at 300 dpi") << alphaBitmap(124, 11811) << 11811 << 11811;
    }
    void theResolutionIsKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, x);
        QFETCH(int, y);
        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("scan.bmp", file));
        d.apply(std::make_unique<Replacement>(pixelsOf(d)[0], kNew));
        const QString saved = folder_.path("saved.bmp");
        QVERIFY(d.saveTo(saved, BitmapFileWriter()));
        const QByteArray bytes = fixture::readFile(saved);
        QCOMPARE(fixture::field32(bytes, 38), std::uint32_t(x));
        QCOMPARE(fixture::field32(bytes, 42), std::uint32_t(y));
        d.open(saved);
        QCOMPARE(d.copy().resolution(), (bmp::Resolution{x, y}));
    }

    // A picture with transparent and half-transparent pixels: its alpha
    // comes through a replacement, an Invert and its undo untouched; the
    // Save writes a 32-bit bitmap with an alpha mask, and reopened it has
    // the same alpha byte for byte and the colours as edited.
    void transparencyIsKeptThroughEditsAndSave_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::vector<Bgr>>("colours");
        QTest::addColumn<QByteArray>("alpha");
        QTest::newRow("32 bits, 124-byte header") << alphaBitmap(124) << kColours << kAlpha;
        QTest::newRow("32 bits, 108-byte header") << alphaBitmap(108) << kColours << kAlpha;
        QTest::newRow("32 bits, 56-byte header") << alphaBitmap(56) << kColours << kAlpha;
        QTest::newRow("alpha bit fields after a 40-byte header") << alphaBitmap(40) << kColours << kAlpha;
        QTest::newRow("a PNG named .bmp") << alphaPng() << kColours << kAlpha;
        std::vector<Bgr> colours;
        QByteArray alpha;
        const QByteArray file = alpha4444(colours, alpha);
        QTest::newRow("16 bits, 4 of them alpha") << file << colours << alpha;
    }
    void transparencyIsKeptThroughEditsAndSave()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::vector<Bgr>, colours);
        QFETCH(QByteArray, alpha);
        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("icon.bmp", file));
        QCOMPARE(pixelsOf(d), colours);
        QCOMPARE(alphaOf(d), alpha);

        const Bgr from = colours[0];
        d.apply(std::make_unique<Replacement>(from, kNew));
        d.apply(std::make_unique<Inversion>());
        d.undo();
        std::vector<Bgr> edited = colours;
        for (Bgr& c : edited)
            if (c == from)
                c = kNew;
        QCOMPARE(pixelsOf(d), edited);
        QCOMPARE(alphaOf(d), alpha);

        const QString saved = folder_.path("saved.bmp");
        QVERIFY(d.saveTo(saved, BitmapFileWriter()));
        const QByteArray bytes = fixture::readFile(saved);
        QCOMPARE(bytes.size(), 14 + 124 + 4 * 6);
        QCOMPARE(fixture::field32(bytes, 10), 138u); // the pixels right after the headers
        QCOMPARE(fixture::field32(bytes, 14), 124u);
        QCOMPARE(fixture::field32(bytes, 28) & 0xffff, 32u);
        QCOMPARE(fixture::field32(bytes, 30), 3u); // bit fields
        QCOMPARE(fixture::field32(bytes, 54), 0x00ff0000u);
        QCOMPARE(fixture::field32(bytes, 58), 0x0000ff00u);
        QCOMPARE(fixture::field32(bytes, 62), 0x000000ffu);
        QCOMPARE(fixture::field32(bytes, 66), 0xff000000u);
        QCOMPARE(bytes.mid(138), fixture::bgraRows(withAlpha(edited, alpha)));

        Road again(folder_.freshPrivate());
        again.document.open(saved);
        QCOMPARE(pixelsOf(again.document), edited);
        QCOMPARE(alphaOf(again.document), alpha);
    }

    // 64 bits a pixel: the fourth channel, fixed point from 0 to 1 (8192),
    // scaled to 0 to 255 and clamped, not converted as light is.
    void theWideAlphaIsScaled()
    {
        const std::int16_t stored[6] = {0, 4096, 8192, -100, 9000, 2048};
        QByteArray rows;
        for (std::int16_t a : stored)
            for (std::int16_t v : {std::int16_t(8192), std::int16_t(0), std::int16_t(8192), a})
                rows.append(char(v & 0xff)).append(char(std::uint16_t(v) >> 8));
        Road road(folder_.freshPrivate());
        road.document.open(folder_.write("wide.bmp", fixture::otherBitmap(3, 2, 64, QByteArray(), rows)));
        QCOMPARE(alphaOf(road.document), QByteArray("\x00\x80\xff\x00\xff\x40", 6));
        QCOMPARE(pixelsOf(road.document), std::vector<Bgr>(6, Bgr{255, 0, 255}));
    }

    // No pixel less than opaque, or no alpha declared: no plane, and the
    // Save writes the 24-bit file as before.
    void anOpaquePictureIsSavedAs24Bits_data()
    {
        QTest::addColumn<QByteArray>("file");
        QByteArray fourthBytes = fixture::bgraRows(withAlpha(kColours, kAlpha));
        QTest::newRow("32 bits, fourth byte not declared alpha")
            << fixture::otherBitmap(3, 2, 32, QByteArray(), fourthBytes);
        QTest::newRow("32 bits, alpha declared, every pixel opaque")
            << fixture::bitFieldBitmap(3, 2, 32, fixture::kArgb32,
                                       fixture::bgraRows(withAlpha(kColours, QByteArray(6, char(0xff)))));
        QTest::newRow("an alpha mask that is not one run")
            << fixture::bitFieldBitmap(3, 2, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x81000000}, fourthBytes);
        QImage opaque(3, 2, QImage::Format_ARGB32);
        opaque.fill(qRgba(1, 2, 3, 255));
        QTest::newRow("a PNG with an alpha channel, all opaque") << encoded(opaque, "png");
    }
    void anOpaquePictureIsSavedAs24Bits()
    {
        QFETCH(QByteArray, file);
        const QString base = folder_.freshPrivate();
        Road road(base);
        Document& d = road.document;
        // After a picture with transparency, whose plane goes with it.
        d.open(folder_.write("first.bmp", alphaBitmap()));
        QVERIFY(d.copy().alpha());
        d.open(folder_.write("opaque.bmp", file));
        QVERIFY(!d.copy().alpha());
        QVERIFY(!QFileInfo::exists(road.files.pathOf(WorkingFiles::kAlphaPlane)));
        QVERIFY(!QFileInfo::exists(road.files.pathOf(WorkingFiles::kIncomingAlpha)));
        const QString saved = folder_.path("saved.bmp");
        QVERIFY(d.saveTo(saved, BitmapFileWriter()));
        const QByteArray bytes = fixture::readFile(saved);
        QCOMPARE(fixture::field32(bytes, 14), 40u);
        QCOMPARE(fixture::field32(bytes, 28) & 0xffff, 24u);
        QCOMPARE(bytes.size(), 54 + 12 * 2);
    }

    // A working folder removed from under the picture: its copy moves into
    // a fresh one with the transparency, and the edit and the Save go on.
    void theTransparencyMovesWithTheCopyIntoAFreshFolder()
    {
        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("icon.bmp", alphaBitmap()));
        const QString oldFolder = road.files.folderPath();
        QVERIFY(QDir(oldFolder).removeRecursively());
        d.apply(std::make_unique<Replacement>(kColours[0], kNew));
        QVERIFY(road.files.folderPath() != oldFolder);
        QVERIFY(QFileInfo::exists(road.files.pathOf(WorkingFiles::kAlphaPlane)));
        QCOMPARE(alphaOf(d), kAlpha);
        const QString saved = folder_.path("moved.bmp");
        QVERIFY(d.saveTo(saved, BitmapFileWriter()));
        std::vector<Bgr> edited = kColours;
        edited[0] = edited[2] = kNew;
        QCOMPARE(fixture::readFile(saved).mid(138), fixture::bgraRows(withAlpha(edited, kAlpha)));
    }

    // A killed instance's folder brings the picture back with its
    // transparency and resolution, and its Save keeps both.
    void aKilledInstancesTransparencyComesBack()
    {
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("sprite.bmp", alphaBitmap(124, 11811));
        const pid_t child = ::fork();
        if (child == 0) {
            WorkingFiles files(QFile::encodeName(base).toStdString());
            Document d(files);
            RecoveryRecord record(files);
            d.addObserver(record);
            try {
                d.open(source);
                d.apply(std::make_unique<Replacement>(kColours[0], kNew));
            } catch (const std::exception&) {
                std::_Exit(1);
            }
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));

        const std::vector<WorkingFolder::Abandoned> left = WorkingFolder::findAbandoned(QFile::encodeName(base).toStdString());
        QCOMPARE(left.size(), std::size_t(1));
        QVERIFY(left[0].unsaved);
        Road road(base);
        Document& d = road.document;
        d.openRecovered(left[0]);
        std::vector<Bgr> edited = kColours;
        edited[0] = edited[2] = kNew;
        QCOMPARE(pixelsOf(d), edited);
        QCOMPARE(alphaOf(d), kAlpha);
        QCOMPARE(d.copy().resolution(), (bmp::Resolution{11811, 11811}));
        // Its history came back too: the replacement is undone.
        d.undo();
        QCOMPARE(pixelsOf(d), kColours);
        d.redo();

        const QString saved = folder_.path("recovered.bmp");
        QVERIFY(d.saveTo(saved, BitmapFileWriter()));
        const QByteArray bytes = fixture::readFile(saved);
        QCOMPARE(fixture::field32(bytes, 38), 11811u);
        QCOMPARE(bytes.mid(138), fixture::bgraRows(withAlpha(edited, kAlpha)));
    }

    // Plain PBM, its bits with or without white space between them, and
    // comments wherever they stand: '1' black, '0' white.
    void aPlainPbmOpens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("bits run together") << QByteArray("P1\n3 2\n101001\n");
        QTest::newRow("bits apart") << QByteArray("P1\n3 2\n1 0 1\n0 0 1\n");
        QTest::newRow("comments and no line end at the end") << QByteArray("P1 # made by hand\n3\t2 #size\n10\n1 # row\n001");
        QTest::newRow("white space of every kind") << QByteArray("P1\r\n3\r\n2\r\n1\f0\v1\t0 0\r\n1");
    }
    void aPlainPbmOpens()
    {
        QFETCH(QByteArray, file);
        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("plain.bmp", file));
        const Bgr black{0, 0, 0}, white{255, 255, 255};
        // File order: the bottom row (0 0 1) first.
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{white, white, black, black, white, black}));
    }

    // A plain PBM that is not one is refused with what is wrong with it,
    // the open picture left as it was.
    void aDamagedPlainPbmIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("says");
        // The reason as the message tells it, after the file's name.
        const auto reason = [](BitmapError::Reason why) {
            return messages::bitmapError(BitmapError(why, "x", "")).section(QChar('\n'), -1);
        };
        const QString damaged = reason(BitmapError::Reason::BadPlainPbm);
        const QString cut = reason(BitmapError::Reason::CutShort);
        const QString empty = reason(BitmapError::Reason::BadSize);
        QTest::newRow("a pixel that is not 0 or 1") << QByteArray("P1\n3 2\n101201\n") << damaged;
        QTest::newRow("a width that is not a number") << QByteArray("P1\n3x 2\n101001\n") << damaged;
        QTest::newRow("no height") << QByteArray("P1\n3\n") << damaged;
        QTest::newRow("fewer bits than pixels") << QByteArray("P1\n3 2\n10100\n") << cut;
        QTest::newRow("fewer bits than pixels, with white space") << QByteArray("P1\n3 2\n1 0 1 0 0      ") << cut;
        QTest::newRow("no pixels") << QByteArray("P1\n0 2\n") << empty;
    }
    void aDamagedPlainPbmIsRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, says);
        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("before.bmp", fixture::bitmap24(3, 2, kColours)));
        try {
            d.open(folder_.write("plain.bmp", file));
            QFAIL("the file opened");
        } catch (const UserError& error) {
            QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        }
        QCOMPARE(pixelsOf(d), kColours);
    }

    // An icon whose directory and image disagree on the size opens at the
    // size of its image, as other decoders take it, with its transparency:
    // a 32-bit bitmap's colours as stored, also under alpha 0; one without
    // alpha bytes, or of 24 bits, through its mask.
    void anIconOpensAtItsImagesSize_data()
    {
        QTest::addColumn<int>("directoryWidth");
        QTest::addColumn<int>("directoryHeight");
        QTest::addColumn<QString>("image");
        QTest::newRow("the directory agrees") << 4 << 2 << "alpha";
        QTest::newRow("the directory twice as high") << 4 << 4 << "alpha";
        QTest::newRow("the directory smaller") << 2 << 1 << "alpha";
        QTest::newRow("the directory says 256") << 0 << 0 << "alpha";
        QTest::newRow("no alpha bytes, a mask, the directory twice as high") << 4 << 4 << "mask";
        QTest::newRow("24 bits and a mask") << 4 << 2 << "mask24";
        QTest::newRow("a PNG image, the directory agrees") << 4 << 2 << "png";
        QTest::newRow("a PNG image, the directory twice as high") << 4 << 4 << "png";
    }
    void anIconOpensAtItsImagesSize()
    {
        QFETCH(int, directoryWidth);
        QFETCH(int, directoryHeight);
        QFETCH(QString, image);
        const bool png = image == "png";
        // 4 x 2, bottom row first, alpha 0x80 and 0 among them; the mask
        // makes the bottom row's second and the top row's last transparent.
        const std::vector<Bgr> colours{{1, 2, 3}, {200, 0, 0}, {0, 200, 0}, {9, 9, 9},
                                       {0, 0, 200}, {1, 2, 3}, {50, 60, 70}, {255, 255, 255}};
        const bool masked = image.startsWith("mask");
        const QByteArray alpha = masked ? QByteArray("\xff\x00\xff\xff\xff\xff\xff\x00", 8)
                                        : QByteArray("\xff\x80\xff\xff\x00\xff\xff\xff", 8);
        QByteArray stored;
        if (png) {
            QImage picture(4, 2, QImage::Format_ARGB32);
            for (int i = 0; i < 8; ++i) {
                const Bgr& c = colours[std::size_t(i)];
                picture.setPixel(i % 4, 1 - i / 4, qRgba(c.r, c.g, c.b, std::uint8_t(alpha[i])));
            }
            stored = encoded(picture, "png");
        } else {
            stored = QByteArray(40, '\0');
            fixture::putInt32(stored, 0, 40);
            fixture::putInt32(stored, 4, 4);
            fixture::putInt32(stored, 8, 2 * 2); // the colours' rows and the mask's
            fixture::putInt16(stored, 12, 1);
            fixture::putInt16(stored, 14, image == "mask24" ? 24 : 32);
            if (masked) {
                if (image == "mask24")
                    for (const Bgr& c : colours) // rows of 12 bytes, no padding
                        stored.append(char(c.b)).append(char(c.g)).append(char(c.r));
                else
                    stored += fixture::bgraRows(withAlpha(colours, QByteArray(8, '\0')));
                stored += QByteArray("\x40\0\0\0\x10\0\0\0", 8); // one bit a pixel, rows of 32 bits
            } else {
                stored += fixture::bgraRows(withAlpha(colours, alpha));
                stored += QByteArray(4 * 2, '\0'); // the mask: every pixel shown
            }
        }
        QByteArray file(6 + 16, '\0');
        fixture::putInt16(file, 2, 1);
        fixture::putInt16(file, 4, 1);
        file[6] = char(directoryWidth);
        file[7] = char(directoryHeight);
        fixture::putInt16(file, 10, 1);
        fixture::putInt16(file, 12, 32);
        fixture::putInt32(file, 14, std::int32_t(stored.size()));
        fixture::putInt32(file, 18, 22);
        file += stored;

        Road road(folder_.freshPrivate());
        Document& d = road.document;
        d.open(folder_.write("icon.bmp", file));
        QCOMPARE(d.geometry().width(), 4);
        QCOMPARE(d.geometry().ImgHeight, 2);
        QCOMPARE(pixelsOf(d), colours);
        QCOMPARE(alphaOf(d), alpha);
    }

    // The status line tells the alpha of the pixel under the pointer, and
    // says nothing of alpha for an opaque picture.
    void theStatusLineShowsTheAlphaUnderThePointer()
    {
        fixture::Window w;
        const auto hover = [&](int x, int y) {
            QWidget* viewport = w.form.image1()->viewport();
            const QPointF at = QPointF(x + 0.5, y + 0.5) / viewport->devicePixelRatioF();
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            return w.form.statusLine()->part(3)->text();
        };
        const auto isolated = [](const QString& value) { return QChar(0x2066) + value + QChar(0x2069); };
        w.openGood(folder_.write("icon.bmp", alphaBitmap()));
        // The top row is the file's second: alpha 1, 255, 64.
        QString pointer = hover(2, 0);
        QVERIFY2(pointer.contains(QStringLiteral("ألفا %1 من 255").arg(isolated("64"))), qPrintable(pointer));
        pointer = hover(1, 1);
        QVERIFY2(pointer.contains(QStringLiteral("ألفا %1 من 255").arg(isolated("128"))), qPrintable(pointer));
        w.openGood(folder_.write("opaque.bmp", fixture::bitmap24(3, 2, kColours)));
        pointer = hover(1, 1);
        QVERIFY2(!pointer.isEmpty() && !pointer.contains(QStringLiteral("ألفا")), qPrintable(pointer));
    }
};

QTEST_MAIN(FileDataTest)
#include "tst_file_data.moc"
