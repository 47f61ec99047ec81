#pragma once

// Broken, lying and foreign files under a .bmp name. Most are a small sound
// bitmap cut short or with one header field changed, so that each differs
// in one way only from a file that opens; beside them are whole files of
// other kinds, to show that the same kind opens when nothing is wrong.

#include "BitmapFixture.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace fixture::hostile {

// Header fields, as offsets into the file.
constexpr int kPixelOffset = 10; // bfOffBits
constexpr int kInfoSize = 14;    // biSize
constexpr int kWidth = 18;       // biWidth
constexpr int kHeight = 22;      // biHeight
constexpr int kBitCount = 28;    // biBitCount
constexpr int kCompression = 30; // biCompression

// The picture the cases start from: 3 x 2, four colours, three fill bytes
// after each row.
inline QByteArray sound()
{
    return bitmap24(3, 2, {{10, 20, 30}, {40, 50, 60}, {10, 20, 30}, {70, 80, 90}, {0, 0, 0}, {40, 50, 60}});
}

inline QByteArray with32(QByteArray bytes, int offset, std::int32_t value)
{
    putInt32(bytes, offset, value);
    return bytes;
}

inline QByteArray with16(QByteArray bytes, int offset, std::int16_t value)
{
    putInt16(bytes, offset, value);
    return bytes;
}

// An 8-bit bitmap with a two-colour palette.
inline QByteArray indexed(const QByteArray& indexes = QByteArray("\x00\x01\x01\x00", 4))
{
    const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    return otherBitmap(2, 2, 8, palette, indexes);
}

// An 8-bit run-length coded bitmap (compression 1) of 2 x 2 pixels with
// `codes` as its data, and a two-colour palette.
inline QByteArray rle8(const QByteArray& codes, std::int32_t height = 2)
{
    const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    QByteArray bytes(54 + 8, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putInt32(bytes, 10, 54 + 8);
    putInt32(bytes, 14, 40);
    putInt32(bytes, 18, 2);
    putInt32(bytes, 22, height);
    putInt16(bytes, 26, 1);
    putInt16(bytes, 28, 8);
    putInt32(bytes, 30, 1);
    putInt32(bytes, 34, int(codes.size()));
    putInt32(bytes, 46, 2);
    bytes.replace(54, 8, palette);
    bytes += codes;
    putInt32(bytes, 2, int(bytes.size()));
    return bytes;
}

// A real picture of another format (PNG by default: what a renamed .bmp
// usually is).
inline QByteArray png(const char* format = "PNG")
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    picture.setPixel(1, 0, qRgb(0, 90, 255));
    picture.setPixel(2, 1, qRgb(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A 2 x 2 bitmap of 32 bits a pixel.
inline QByteArray bits32()
{
    return otherBitmap(2, 2, 32, {}, QByteArray("\x10\x20\x30\x00\x40\x50\x60\x00\x70\x80\x90\x00\x01\x02\x03\x00", 16));
}

// A 2 x 2 24-bit bitmap with the oldest, 12-byte information header, whose
// width and height are 16-bit.
inline QByteArray coreHeader24()
{
    QByteArray bytes(14 + 12 + 2 * 8, '\x33');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putInt32(bytes, 2, int(bytes.size()));
    putInt32(bytes, 6, 0);
    putInt32(bytes, 10, 14 + 12);
    putInt32(bytes, 14, 12);
    putInt16(bytes, 18, 2); // width
    putInt16(bytes, 20, 2); // height
    putInt16(bytes, 22, 1); // planes
    putInt16(bytes, 24, 24);
    return bytes;
}

struct Case {
    const char* name;
    QByteArray bytes;
    // For a file to be refused: the start of the Arabic sentence that says
    // what is wrong. Empty for a file that opens.
    QString refusedBecause;
};

const QString kCutShort = QStringLiteral("الملف ناقص");
const QString kNoPixels = QStringLiteral("عرض الصورة أو ارتفاعها صفر أو سالب");
const QString kTooLarge = QStringLiteral("الصورة أكبر مما يتسع له ملف bitmap");
const QString kBadBitCount = QStringLiteral("عدد البتات لكل بكسل");
const QString kBadCompression = QStringLiteral("طريقة ضغط الصورة في هذا الملف غير معروفة");
const QString kBadPixelOffset = QStringLiteral("موضع بيانات البكسلات في هذا الملف غير صالح");
const QString kBadHeader = QStringLiteral("ترويسة الصورة بحجم لا تعرفه");
const QString kPaletteOffset = QStringLiteral("موضع بيانات البكسلات في هذا الملف يقع داخل لوحة الألوان");
const QString kBadPalette = QStringLiteral("يشير بكسل في هذا الملف إلى لون غير موجود");
const QString kCorrupt = QStringLiteral("بيانات البكسلات المضغوطة في هذا الملف تالفة");
const QString kTopDownRle = QStringLiteral("الصورة مضغوطة ومخزّنة من الأعلى إلى الأسفل");
const QString kNotAPicture = QStringLiteral("هذا الملف ليس صورة يعرفها البرنامج");

// Every hostile file content, each with a name for a test row.
inline std::vector<Case> cases()
{
    const QByteArray good = sound();
    return {
        {"empty file", QByteArray(), kNotAPicture},
        {"10 bytes", good.left(10), kCutShort},
        {"54-byte header alone", good.left(54), kCutShort},
        {"pixel array cut short", good.left(good.size() - 5), kCutShort},
        {"pixel array cut short, 32 bits", bits32().left(54 + 8), kCutShort},
        {"12-byte header, whole", coreHeader24(), {}},
        {"12-byte header, pixel array cut short", coreHeader24().left(14 + 12 + 8), kCutShort},
        {"width 0", with32(good, kWidth, 0), kNoPixels},
        {"height 0", with32(good, kHeight, 0), kNoPixels},
        {"negative width", with32(good, kWidth, -3), kNoPixels},
        {"negative height, top-down", with32(good, kHeight, -2), {}},
        {"1000 x 1000, 8 bits, on a small file", with32(with32(indexed(), kWidth, 1000), kHeight, 1000), kCutShort},
        {"30000 x 50000, more than 4 GiB in 24 bits", with32(with32(good, kWidth, 30000), kHeight, 50000), kTooLarge},
        {"0 bits per pixel", with16(good, kBitCount, 0), kBadBitCount},
        {"30000 bits per pixel", with16(good, kBitCount, 30000), kBadBitCount},
        {"unknown compression", with32(good, kCompression, 77), kBadCompression},
        {"header size 100", with32(good, kInfoSize, 100), kBadHeader},
        {"pixel offset past the end", with32(good, kPixelOffset, int(good.size()) + 100), kBadPixelOffset},
        {"pixel offset inside the headers", with32(good, kPixelOffset, 30), kBadPixelOffset},
        {"palette index past the palette", indexed(QByteArray("\x00\x01\x05\x00", 4)), kBadPalette},
        {"run-length run past the last row", rle8(QByteArray("\x02\x01\x00\x00\x02\x01\x00\x00\x02\x01", 10)),
         kCorrupt},
        {"pixel offset inside the palette", with32(indexed(), kPixelOffset, 54 + 4), kPaletteOffset},
        {"run-length rows stored top-down", rle8(QByteArray("\x02\x01\x00\x00\x02\x00\x00\x01", 8), -2), kTopDownRle},
        {"32 bits, whole", bits32(), {}},
        {"8 bits, whole", indexed(), {}},
        {"text", QByteArray("Dear user,\nthis is a letter, not a picture.\n"), kNotAPicture},
        {"PNG renamed .bmp", png(), {}},
    };
}

} // namespace fixture::hostile
