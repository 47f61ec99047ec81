#include "PictureReader.h"

#include "BitmapError.h"
#include "BitmapFile.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "UserError.h"

#include <QImageReader>

#include <cstring>
#include <limits>
#include <optional>

namespace vantrel {

namespace {

// Fields of the bitmap file and information headers, as offsets.
constexpr int kPixelOffset = 10; // bfOffBits
constexpr int kInfoSize = 14;    // biSize: 40, or larger for later versions
constexpr int kWidth = 18;       // biWidth
constexpr int kHeight = 22;      // biHeight: negative for top-down rows
constexpr int kBitCount = 28;    // biBitCount
constexpr int kCompression = 30; // biCompression: 0 for uncompressed
constexpr int kInfoHeaderSize = 40;
constexpr int kFileHeaderSize = 14;

std::uint32_t read32(const BitmapFile& file, int offset) { return std::uint32_t(file.readInt32(offset + 1)); }
std::uint16_t read16(const BitmapFile& file, int offset)
{
    return std::uint16_t(file.readByte(offset + 1) | file.readByte(offset + 2) << 8);
}

// The rows of a plain 24-bit bitmap, copied as they are; no value when the
// file is of another kind, which Qt's decoder then reads.
std::optional<QImage> readPlainBitmap(const BitmapFile& file, const QString& path)
{
    if (file.size() < kFileHeaderSize + kInfoHeaderSize || file.readByte(1) != 'B' || file.readByte(2) != 'M')
        return std::nullopt;
    const std::uint32_t infoSize = read32(file, kInfoSize);
    const std::int64_t width = std::int32_t(read32(file, kWidth));
    const std::int64_t height = std::int32_t(read32(file, kHeight));
    if (infoSize < kInfoHeaderSize || read16(file, kBitCount) != 24 || read32(file, kCompression) != 0
        || width < 1 || height == 0 || width > std::numeric_limits<int>::max() / 3
        || height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;

    const std::int64_t rows = height < 0 ? -height : height;
    const std::int64_t rowBytes = width * 3;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    const std::int64_t start = read32(file, kPixelOffset);
    if (start < kFileHeaderSize + infoSize || !file.holds(start + 1, stride * rows))
        throw BitmapError(BitmapError::Reason::TooShort, file.path(), "pixel rows cut short");

    QImage image(int(width), int(rows), QImage::Format_BGR888);
    if (image.isNull())
        throw UserError(messages::cannotReadPicture(path, QStringLiteral("الذاكرة لا تكفي لهذه الصورة.")));
    const bool bottomUp = height > 0;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t stored = bottomUp ? rows - 1 - y : y;
        std::memcpy(image.scanLine(int(y)), file.rowData(start + 1 + stored * stride), std::size_t(rowBytes));
    }
    return image;
}

} // namespace

void allowLargePictures()
{
    // In megabytes of decoded picture: 32768 x 32768 at 4 bytes a pixel.
    QImageReader::setAllocationLimit(4096);
}

QImage readPicture(const QString& path)
{
    const std::optional<QImage> plain = reportingBitmapErrors([&] {
        const BitmapFile file(toStatePath(path), BitmapFile::Access::Read);
        return readPlainBitmap(file, path);
    });
    if (plain)
        return *plain;

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw UserError(messages::cannotReadPicture(path, reader.errorString()));
    if (image.format() != QImage::Format_BGR888)
        image.convertTo(QImage::Format_BGR888);
    if (image.isNull())
        throw UserError(messages::cannotReadPicture(path, QStringLiteral("الذاكرة لا تكفي لهذه الصورة.")));
    return image;
}

} // namespace vantrel
