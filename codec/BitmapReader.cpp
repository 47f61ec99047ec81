// Placeholder until the reader of every variant lands: plain 24-bit
// uncompressed bitmaps only.
#include "BitmapReader.h"

#include "BitmapError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantrel {

struct BitmapHeaders::Storage {
    std::int64_t pixelOffset = 0;
    bool topDown = false;
};

bool hasBitmapSignature(const BitmapSource& file)
{
    std::uint8_t signature[2] = {};
    if (file.readUpTo(0, signature, 2) != 2)
        return false;
    return signature[0] == 'B' && (signature[1] == 'M' || signature[1] == 'A');
}

BitmapHeaders readBitmapHeaders(const BitmapSource& file)
{
    std::uint8_t h[bmp::kCanonicalHeaderSize];
    file.read(0, h, sizeof h);
    const std::uint8_t* info = h + bmp::kFileHeaderSize;
    const auto width = std::int32_t(bmp::get32(info + bmp::kWidth));
    const auto height = std::int32_t(bmp::get32(info + bmp::kHeight));
    if (bmp::get16(info + bmp::kBitCount) != 24 || bmp::get32(info + bmp::kCompression) != bmp::kUncompressed)
        throw BitmapError(BitmapError::Reason::BadBitCount, file.path(), "not 24-bit");
    if (width < 1 || height == 0 || height == INT32_MIN)
        throw BitmapError(BitmapError::Reason::BadSize, file.path(), "no pixels");
    auto storage = std::make_shared<BitmapHeaders::Storage>();
    storage->pixelOffset = bmp::get32(h + bmp::kPixelOffset);
    storage->topDown = height < 0;
    BitmapHeaders headers;
    headers.width = width;
    headers.height = height < 0 ? -height : height;
    const std::int64_t needed = storage->pixelOffset + bmp::canonicalStride(width) * headers.height;
    if (needed > file.size())
        throw BitmapError(BitmapError::Reason::CutShort, file.path(), "pixel rows cut short");
    headers.storage_ = storage;
    return headers;
}

void decodePixels(const BitmapSource& file, const BitmapHeaders& headers, const CanonicalPixels& into)
{
    const std::int64_t stride = into.stride();
    for (std::int32_t stored = 0; stored < headers.height; ++stored) {
        const std::int32_t fromBottom = headers.storage()->topDown ? headers.height - 1 - stored : stored;
        file.read(headers.storage()->pixelOffset + stride * stored, into.row(fromBottom), std::size_t(into.rowBytes()));
    }
}

} // namespace vantrel
