#include "PictureReader.h"

#include "BitmapError.h"
#include "BitmapHeader.h"
#include "BitmapFile.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "UserError.h"

#include <QImageReader>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace vantrel {

namespace {

using namespace bmp;

std::uint32_t read32(const BitmapFile& file, int offset) { return std::uint32_t(file.readInt32(offset + 1)); }
std::uint16_t read16(const BitmapFile& file, int offset)
{
    return std::uint16_t(file.readByte(offset + 1) | file.readByte(offset + 2) << 8);
}

constexpr std::uintptr_t kPage = 4096;
// The file is copied this much at a time (see copyRows).
constexpr std::int64_t kCopyBlockBytes = std::int64_t(8) << 20;

const std::uint8_t* pageDown(const std::uint8_t* p)
{
    return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(p) / kPage * kPage);
}

[[noreturn]] void outOfMemory(const QString& path)
{
    throw UserError(messages::cannotReadPicture(path, QStringLiteral("الذاكرة لا تكفي لهذه الصورة.")));
}

// A picture read from a bitmap lives in a mapping of its own rather than
// on the heap, so that
// - it can start at the same offset within a page as the file's rows. A
//   copy whose destination lies a few bytes after its source modulo 4 KiB
//   runs at half speed, its loads waiting on unrelated stores; placed so,
//   no row copy of a picture whose rows fill whole pages (4096 or 8192
//   pixels wide, say) is.
// - it can ask for huge pages: one page fault per 2 MiB instead of per
//   4 KiB, which otherwise costs more than the copy itself.
struct PictureMemory {
    void* base;
    std::size_t length;
};

void releasePictureMemory(void* info)
{
    const auto* memory = static_cast<PictureMemory*>(info);
    ::munmap(memory->base, memory->length);
    delete memory;
}

// An empty Format_BGR888 picture with the bitmap's row stride (Qt pads its
// rows to 4 bytes too) whose first row starts at likeRow's offset in a page,
// rounded down to the 4-byte alignment Qt asks of a picture's rows. A
// destination a few bytes before its source does not slow the copy.
QImage pictureFor(int width, int rows, std::int64_t stride, const std::uint8_t* likeRow, const QString& path)
{
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(likeRow) % kPage / 4 * 4;
    const std::size_t length = (offset + std::size_t(stride) * std::size_t(rows) + kPage - 1) / kPage * kPage;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        outOfMemory(path);
    ::madvise(base, length, MADV_HUGEPAGE);
    auto* memory = new PictureMemory{base, length};
    QImage image(static_cast<uchar*>(base) + offset, width, rows, qsizetype(stride), QImage::Format_BGR888,
                 releasePictureMemory, memory);
    if (image.isNull()) {
        releasePictureMemory(memory);
        outOfMemory(path);
    }
    return image;
}

// Copies the pixel bytes of each row stored from `first` on, in file order,
// to rowOf(stored index). The file is read a block at a time and each
// block's pages are let go of once copied: the page cache keeps them, but
// this process holds one copy of the picture instead of two.
template <typename RowOf>
void copyRows(const std::uint8_t* first, std::int64_t stride, std::int64_t rowBytes, std::int64_t rows,
              RowOf&& rowOf)
{
    const std::int64_t rowsPerBlock = std::max<std::int64_t>(1, kCopyBlockBytes / stride);
    for (std::int64_t block = 0; block < rows; block += rowsPerBlock) {
        const std::int64_t end = std::min(rows, block + rowsPerBlock);
        for (std::int64_t stored = block; stored < end; ++stored)
            std::memcpy(rowOf(stored), first + stored * stride, std::size_t(rowBytes));
        // Only whole pages: the last one may still hold the next block's bytes.
        const std::uint8_t* from = pageDown(first + block * stride);
        const std::uint8_t* to = pageDown(first + end * stride);
        if (to > from)
            ::madvise(const_cast<std::uint8_t*>(from), std::size_t(to - from), MADV_DONTNEED);
    }
}

// What the headers of a bitmap file say about its pixel rows, from either
// the 40-byte (or later, larger) information header or the old 12-byte one.
struct StoredRows {
    std::int64_t headerSize;
    std::int64_t width;
    std::int64_t height; // negative for top-down rows
    unsigned bitsPerPixel;
    std::uint32_t compression;
    std::int64_t start; // offset of the first row

    bool uncompressed() const
    {
        return compression == kUncompressed || compression == kBitFields || compression == kAlphaBitFields;
    }
    std::int64_t rows() const { return height < 0 ? -height : height; }
    std::int64_t stride() const { return (width * bitsPerPixel + 31) / 32 * 4; }
};

// No value for a file that does not start as a bitmap.
std::optional<StoredRows> readStoredRows(const BitmapFile& file)
{
    if (file.size() < kFileHeaderSize + kCoreHeaderSize || file.readByte(1) != 'B' || file.readByte(2) != 'M')
        return std::nullopt;
    StoredRows r{read32(file, kInfoSize), 0, 0, 0, kUncompressed, read32(file, kPixelOffset)};
    if (r.headerSize == kCoreHeaderSize) {
        r.width = read16(file, kCoreWidth);
        r.height = read16(file, kCoreHeight);
        r.bitsPerPixel = read16(file, kCoreBitCount);
    } else if (r.headerSize >= kInfoHeaderSize && file.size() >= kFileHeaderSize + kInfoHeaderSize) {
        r.width = std::int32_t(read32(file, kWidth));
        r.height = std::int32_t(read32(file, kHeight));
        r.bitsPerPixel = read16(file, kBitCount);
        r.compression = read32(file, kCompression);
    } else {
        return std::nullopt;
    }
    return r;
}

// Qt's decoder takes uncompressed rows that stop early, or start past the
// end of the file, and makes up the missing pixels from whatever memory
// held; such a file is refused here before Qt sees it.
void requireStoredRows(const BitmapFile& file, const StoredRows& r)
{
    if (!r.uncompressed() || r.width < 1 || r.height == 0 || r.bitsPerPixel == 0 || r.bitsPerPixel > 32)
        return; // Qt refuses these itself
    if (r.start >= file.size() || (file.size() - r.start) / r.stride() < r.rows())
        throw BitmapError(BitmapError::Reason::CutShort, file.path(), "pixel rows cut short");
}

// The rows of a plain 24-bit bitmap, copied as they are; no value when the
// file is of another kind, which Qt's decoder then reads.
std::optional<QImage> readPlainBitmap(const BitmapFile& file, const StoredRows& r, const QString& path)
{
    if (r.headerSize < kInfoHeaderSize || r.bitsPerPixel != 24 || r.compression != kUncompressed || r.width < 1
        || r.height == 0 || r.width > std::numeric_limits<int>::max() / 3
        || r.height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;

    const std::int64_t rows = r.rows();
    const std::int64_t stride = r.stride();
    if (r.start < kFileHeaderSize + r.headerSize || !file.holds(r.start + 1, stride * rows))
        throw BitmapError(BitmapError::Reason::CutShort, file.path(), "pixel rows cut short");

    const std::uint8_t* firstStored = file.rowData(r.start + 1);
    QImage image = pictureFor(int(r.width), int(rows), stride, firstStored, path);
    const bool bottomUp = r.height > 0;
    copyRows(firstStored, stride, r.width * 3, rows, [&](std::int64_t stored) {
        return image.scanLine(int(bottomUp ? rows - 1 - stored : stored));
    });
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
    const std::optional<QImage> plain = reportingBitmapErrors([&]() -> std::optional<QImage> {
        const BitmapFile file(toStatePath(path), BitmapFile::Access::Read);
        const std::optional<StoredRows> rows = readStoredRows(file);
        if (!rows)
            return std::nullopt;
        if (std::optional<QImage> image = readPlainBitmap(file, *rows, path))
            return image;
        requireStoredRows(file, *rows);
        return std::nullopt;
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
        outOfMemory(path);
    return image;
}

} // namespace vantrel
