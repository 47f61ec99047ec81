#include "IconDirectory.h"

#include "BitmapLayout.h"

#include <cstring>

namespace vantrel {

namespace {

constexpr int kHeaderSize = 6;
constexpr int kType = 2;  // 1 icon, 2 cursor
constexpr int kCount = 4; // images in the file
constexpr int kEntrySize = 16;
constexpr int kEntryWidth = 0;  // one byte, 0 for 256
constexpr int kEntryHeight = 1; // one byte, 0 for 256
constexpr int kEntryOffset = 12;
constexpr int kLargestSide = 256;
// 256 x 256 images of 32 bits with their masks, a few dozen of them: no
// icon comes near it, and the file is read whole.
constexpr std::int64_t kLargestIcon = std::int64_t(64) << 20;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kPngWidth = 16; // in the IHDR chunk, big-endian, after the signature and the chunk's length and type
constexpr int kPngHeight = 20;

std::uint32_t bigEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

struct Size {
    std::int64_t width = 0, height = 0;
};

// The size an image's own header gives (`image` holds its first 24 bytes
// or fewer); 0 x 0 for one it does not tell.
Size sizeOfImage(const std::uint8_t* image, std::size_t held)
{
    if (held >= 24 && std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0)
        return {bigEndian32(image + kPngWidth), bigEndian32(image + kPngHeight)};
    if (held < 12)
        return {};
    const std::uint32_t infoSize = bmp::get32(image + bmp::kInfoSize);
    if (infoSize == std::uint32_t(bmp::kCoreHeaderSize))
        return {bmp::get16(image + bmp::kCoreWidth), bmp::get16(image + bmp::kCoreHeight) / 2};
    if (infoSize < std::uint32_t(bmp::kInfoHeaderSize))
        return {};
    const std::int64_t height = std::int32_t(bmp::get32(image + bmp::kHeight));
    return {std::int32_t(bmp::get32(image + bmp::kWidth)), (height < 0 ? -height : height) / 2};
}

// The number of images an icon or cursor file says it holds, with room
// for their directory; 0 for another file.
int imageCount(const BitmapSource& file)
{
    std::uint8_t header[kHeaderSize];
    if (file.size() > kLargestIcon || file.readUpTo(0, header, sizeof header) != sizeof header
        || bmp::get16(header) != 0 || (bmp::get16(header + kType) != 1 && bmp::get16(header + kType) != 2))
        return 0;
    const int count = bmp::get16(header + kCount);
    return kHeaderSize + std::int64_t(count) * kEntrySize <= file.size() ? count : 0;
}

} // namespace

std::optional<std::int64_t> firstIconImage(const BitmapSource& file)
{
    std::uint8_t entry[kEntrySize];
    if (imageCount(file) == 0 || file.readUpTo(kHeaderSize, entry, sizeof entry) != sizeof entry)
        return std::nullopt;
    const std::int64_t at = bmp::get32(entry + kEntryOffset);
    return at < file.size() ? std::optional(at) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> iconWithSizesOfItsImages(const BitmapSource& file)
{
    const int count = imageCount(file);
    if (count == 0)
        return std::nullopt;

    std::vector<std::uint8_t> bytes(std::size_t(file.size()));
    if (file.readUpTo(0, bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    bool mended = false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* entry = bytes.data() + kHeaderSize + i * kEntrySize;
        const std::int64_t at = bmp::get32(entry + kEntryOffset);
        if (at >= std::int64_t(bytes.size()))
            continue;
        const Size own = sizeOfImage(bytes.data() + at, std::size_t(std::int64_t(bytes.size()) - at));
        if (own.width < 1 || own.width > kLargestSide || own.height < 1 || own.height > kLargestSide)
            continue;
        const std::uint8_t width = std::uint8_t(own.width % kLargestSide), height = std::uint8_t(own.height % kLargestSide);
        if (entry[kEntryWidth] != width || entry[kEntryHeight] != height) {
            entry[kEntryWidth] = width;
            entry[kEntryHeight] = height;
            mended = true;
        }
    }
    if (!mended)
        return std::nullopt;
    return bytes;
}

} // namespace vantrel
