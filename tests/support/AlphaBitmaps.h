#pragma once

// Bitmaps with bit fields, an alpha channel among them, written byte by
// byte; and the fields a test reads back from a saved file.

#include "BitmapFixture.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace fixture {

struct Masks {
    std::uint32_t red, green, blue, alpha;
};
constexpr Masks kArgb32{0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};

// A picture of width x height with bit fields: `rows` are the stored
// pixels in file order (bottom row first), without fill. With a header of
// 56, 108 or 124 bytes the masks are inside it (compression 3); with 40
// they follow it as 16 bytes (compression 6, red, green, blue, alpha).
inline QByteArray bitFieldBitmap(std::int32_t width, std::int32_t height, int bitsPerPixel, const Masks& masks,
                                 const QByteArray& rows, int headerSize = 124, std::int32_t xPerMetre = 2835,
                                 std::int32_t yPerMetre = 2835)
{
    const int rowBytes = width * bitsPerPixel / 8;
    const int stride = (rowBytes + 3) / 4 * 4;
    const int masksAfter = headerSize == 40 ? 16 : 0;
    const int offset = 14 + headerSize + masksAfter;
    QByteArray bytes(offset + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putInt32(bytes, 2, bytes.size());
    putInt32(bytes, 10, offset);
    putInt32(bytes, 14, headerSize);
    putInt32(bytes, 18, width);
    putInt32(bytes, 22, height);
    putInt16(bytes, 26, 1);
    putInt16(bytes, 28, std::int16_t(bitsPerPixel));
    putInt32(bytes, 30, headerSize == 40 ? 6 : 3);
    putInt32(bytes, 38, xPerMetre);
    putInt32(bytes, 42, yPerMetre);
    const int maskAt = 14 + 40;
    putInt32(bytes, maskAt, std::int32_t(masks.red));
    putInt32(bytes, maskAt + 4, std::int32_t(masks.green));
    putInt32(bytes, maskAt + 8, std::int32_t(masks.blue));
    putInt32(bytes, maskAt + 12, std::int32_t(masks.alpha));
    for (int row = 0; row < height; ++row)
        bytes.replace(offset + row * stride, rowBytes, rows.mid(row * rowBytes, rowBytes));
    return bytes;
}

// 32-bit pixels of blue, green, red, alpha, in file order.
struct Bgra {
    std::uint8_t b, g, r, a;
};
inline QByteArray bgraRows(const std::vector<Bgra>& pixels)
{
    QByteArray rows;
    for (const Bgra& p : pixels)
        rows.append(char(p.b)).append(char(p.g)).append(char(p.r)).append(char(p.a));
    return rows;
}

inline std::uint32_t field32(const QByteArray& bytes, int offset)
{
    return std::uint32_t(std::uint8_t(bytes[offset])) | std::uint32_t(std::uint8_t(bytes[offset + 1])) << 8
        | std::uint32_t(std::uint8_t(bytes[offset + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[offset + 3])) << 24;
}

} // namespace fixture
