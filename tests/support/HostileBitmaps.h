#pragma once

// Broken, lying and foreign files under a .bmp name. Most are a small sound
// bitmap cut short or with one header field changed, so that each differs
// in one way only from a file that opens; beside them are whole files of
// the kinds that go to Qt's decoder, to show that the same kind opens when
// nothing is wrong with it.

#include "BitmapFixture.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace fixture::hostile {

// Header fields, as offsets into the file.
constexpr int kPixelOffset = 10; // bfOffBits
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

// An 8-bit bitmap with a two-colour palette, so that Qt's decoder rather
// than the plain 24-bit reader handles it.
inline QByteArray indexed()
{
    const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    return otherBitmap(2, 2, 8, palette, QByteArray("\x00\x01\x01\x00", 4));
}

// A real PNG picture: what a renamed .bmp usually is.
inline QByteArray png()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    picture.setPixel(1, 0, qRgb(0, 90, 255));
    picture.setPixel(2, 1, qRgb(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A 2 x 2 bitmap of 32 bits a pixel, which Qt's decoder reads too.
inline QByteArray bits32()
{
    return otherBitmap(2, 2, 32, {}, QByteArray("\x10\x20\x30\x00\x40\x50\x60\x00\x70\x80\x90\x00\x01\x02\x03\x00", 16));
}

// A 2 x 2 24-bit bitmap with the oldest, 12-byte information header, whose
// width and height are 16-bit: Qt's decoder reads it, the plain reader not.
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
    // Whether the file holds a whole picture to show; every other case is
    // to be refused.
    bool opens = false;
};

// Every hostile file content, each with a name for a test row.
inline std::vector<Case> cases()
{
    const QByteArray good = sound();
    return {
        {"empty file", QByteArray()},
        {"10 bytes", good.left(10)},
        {"54-byte header alone", good.left(54)},
        {"pixel array cut short", good.left(good.size() - 5)},
        {"pixel array cut short, 32 bits", bits32().left(54 + 8)},
        {"12-byte header, whole", coreHeader24(), true},
        {"12-byte header, pixel array cut short", coreHeader24().left(14 + 12 + 8)},
        {"width 0", with32(good, kWidth, 0)},
        {"height 0", with32(good, kHeight, 0)},
        {"negative width", with32(good, kWidth, -3)},
        {"negative height, top-down", with32(good, kHeight, -2), true},
        {"3000000 x 2000000 on a small file", with32(with32(good, kWidth, 3000000), kHeight, 2000000)},
        {"3000000 x 2000000, 8 bits", with32(with32(indexed(), kWidth, 3000000), kHeight, 2000000)},
        {"1000 x 1000, 8 bits, on a small file", with32(with32(indexed(), kWidth, 1000), kHeight, 1000)},
        {"width x 3 past 32 bits", with32(with32(good, kWidth, 0x30000000), kHeight, 1)},
        {"0 bits per pixel", with16(good, kBitCount, 0)},
        {"30000 bits per pixel", with16(good, kBitCount, 30000)},
        {"unknown compression", with32(good, kCompression, 77)},
        {"pixel offset past the end", with32(good, kPixelOffset, int(good.size()) + 100)},
        {"pixel offset past the end, 8 bits", with32(indexed(), kPixelOffset, int(indexed().size()) + 100)},
        {"32 bits, whole", bits32(), true},
        {"text", QByteArray("Dear user,\nthis is a letter, not a picture.\n")},
        {"PNG renamed .bmp", png(), true},
    };
}

} // namespace fixture::hostile
