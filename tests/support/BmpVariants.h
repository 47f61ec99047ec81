#pragma once

// Bitmap files of every variant, put together field by field for the
// reader's tests, so that each test states the bytes of its file and the
// pixels it expects, and trusts nothing of the code under test to make
// them. Colours are written 0xRRGGBB, as a palette entry and as an
// expected pixel alike.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace fixture::variants {

// Little-endian fields appended in order.
class Bytes {
public:
    Bytes& u8(unsigned v)
    {
        data_.append(char(v & 0xff));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& i16(int v) { return u16(unsigned(v) & 0xffff); }
    Bytes& i32(std::int32_t v) { return u32(std::uint32_t(v)); }
    Bytes& bytes(std::initializer_list<unsigned> values)
    {
        for (unsigned v : values)
            u8(v);
        return *this;
    }
    Bytes& zeros(int count)
    {
        data_.append(count, '\0');
        return *this;
    }
    operator QByteArray() const { return data_; }

private:
    QByteArray data_;
};

// The fields of an information header of any version: `size` 12 writes
// the OS/2 1.x header, every other size the fields of the larger headers
// that fit in it (a short OS/2 2.x header stops part way), zeros after
// them. Masks (red, green, blue, alpha) go inside headers of 52 bytes on.
struct Info {
    int size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    int bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t masks[4] = {};
};

inline QByteArray info(const Info& i)
{
    Bytes b;
    if (i.size == 12) {
        b.u32(12).u16(std::uint32_t(i.width)).u16(std::uint32_t(i.height)).u16(1).u16(unsigned(i.bitCount));
        return b;
    }
    b.u32(std::uint32_t(i.size)).i32(i.width).i32(i.height).u16(1).u16(unsigned(i.bitCount));
    b.u32(i.compression).u32(i.imageSize).u32(2835).u32(2835).u32(i.coloursUsed).u32(0);
    for (std::uint32_t mask : i.masks)
        b.u32(mask);
    QByteArray bytes = b;
    bytes.resize(i.size, '\0');
    return bytes;
}

// Palette entries as a file holds them: blue, green, red, and a fourth
// byte unless `threeBytes` (after a 12-byte header).
inline QByteArray palette(std::initializer_list<std::uint32_t> rgb, bool threeBytes = false)
{
    Bytes b;
    for (std::uint32_t c : rgb) {
        b.u8(c).u8(c >> 8).u8(c >> 16);
        if (!threeBytes)
            b.u8(0);
    }
    return b;
}

// A whole file: file header, information header, what comes between it
// and the pixels (masks, palette, a gap), the pixel data. The pixel offset
// points right after `between`.
inline QByteArray bitmap(const QByteArray& infoHeader, const QByteArray& between, const QByteArray& pixels)
{
    const auto offset = std::uint32_t(14 + infoHeader.size() + between.size());
    QByteArray file = Bytes().bytes({'B', 'M'}).u32(offset + std::uint32_t(pixels.size())).u32(0).u32(offset);
    return file + infoHeader + between + pixels;
}

// The same file with its pixel offset changed to `offset`.
inline QByteArray withPixelOffset(QByteArray file, std::uint32_t offset)
{
    file.replace(10, 4, QByteArray(Bytes().u32(offset)));
    return file;
}

// The bitmap as the first element of an OS/2 bitmap array: the array's
// header in front, and the pixel offset moved along, since it counts from
// the start of the file.
inline QByteArray inArray(const QByteArray& bitmapFile)
{
    const QByteArray arrayHeader = Bytes().bytes({'B', 'A'}).u32(14).u32(0).u16(0).u16(0);
    const std::uint32_t offset = std::uint8_t(bitmapFile[10]) | std::uint8_t(bitmapFile[11]) << 8;
    return arrayHeader + withPixelOffset(bitmapFile, offset + 14);
}

// Bits written as text, "1000 0011 ...", the first into the highest bit of
// the first byte; the last byte is filled up with zeros.
inline QByteArray bits(const char* text)
{
    QByteArray bytes;
    int count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c != '0' && *c != '1')
            continue;
        if (count % 8 == 0)
            bytes.append('\0');
        if (*c == '1')
            bytes[bytes.size() - 1] = char(bytes.back() | (0x80 >> (count % 8)));
        ++count;
    }
    return bytes;
}

} // namespace fixture::variants
