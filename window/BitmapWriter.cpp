#include "BitmapWriter.h"

#include "Messages.h"
#include "UserError.h"

#include <QSaveFile>

#include <cstring>
#include <limits>

namespace vantrel {

namespace {

// BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes).
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeaderSize = kFileHeaderSize + kInfoHeaderSize;
constexpr int kSignature = 0;    // "BM"
constexpr int kFileSize = 2;     // bfSize: whole file, bytes
constexpr int kPixelOffset = 10; // bfOffBits: start of the pixel rows
constexpr int kInfoSize = 14;    // biSize: 40
constexpr int kWidth = 18;       // biWidth
constexpr int kHeight = 22;      // biHeight: positive, rows stored bottom-up
constexpr int kPlanes = 26;      // biPlanes: 1
constexpr int kBitCount = 28;    // biBitCount: 24
constexpr int kImageSize = 34;   // biSizeImage: bytes of the pixel rows
constexpr int kXPixelsPerMetre = 38;
constexpr int kYPixelsPerMetre = 42;
constexpr std::uint32_t k96Dpi = 3780; // pixels per metre
// Rows are gathered into chunks of about this size before each write.
constexpr qint64 kChunkBytes = qint64(1) << 20;

void put16(char* at, std::uint16_t v)
{
    at[0] = char(v);
    at[1] = char(v >> 8);
}
void put32(char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char(v >> (8 * i));
}

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw UserError(messages::cannotWriteBitmap(path, reason));
}

} // namespace

void writeBitmap24(const QImage& picture, const QString& path)
{
    const QImage image = picture.format() == QImage::Format_BGR888
        ? picture
        : picture.convertToFormat(QImage::Format_BGR888);
    if (image.isNull())
        fail(path, {});
    const qint64 rowBytes = qint64(image.width()) * 3;
    const qint64 stride = (rowBytes + 3) / 4 * 4;
    const qint64 pixelBytes = stride * image.height();
    if (kHeaderSize + pixelBytes > std::numeric_limits<std::uint32_t>::max())
        fail(path, QStringLiteral("الصورة أكبر مما يتسع له ملف bitmap."));

    char header[kHeaderSize] = {};
    header[kSignature] = 'B';
    header[kSignature + 1] = 'M';
    put32(header + kFileSize, std::uint32_t(kHeaderSize + pixelBytes));
    put32(header + kPixelOffset, kHeaderSize);
    put32(header + kInfoSize, kInfoHeaderSize);
    put32(header + kWidth, std::uint32_t(image.width()));
    put32(header + kHeight, std::uint32_t(image.height()));
    put16(header + kPlanes, 1);
    put16(header + kBitCount, 24);
    put32(header + kImageSize, std::uint32_t(pixelBytes));
    put32(header + kXPixelsPerMetre, k96Dpi);
    put32(header + kYPixelsPerMetre, k96Dpi);

    QSaveFile file(path);
    // Unbuffered, so that a short write on a full disk shows in write()'s
    // count: buffered, the loss surfaced nowhere and commit() still
    // renamed the cut file over the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(path, file.errorString());
    if (file.write(header, kHeaderSize) != kHeaderSize)
        fail(path, file.errorString()); // the partial file is discarded uncommitted

    const int rowsPerChunk = int(std::max<qint64>(1, kChunkBytes / std::max<qint64>(stride, 1)));
    QByteArray chunk(qsizetype(std::min<qint64>(rowsPerChunk, image.height()) * stride), '\0');
    for (int y = image.height() - 1; y >= 0;) {
        qint64 filled = 0;
        for (int n = 0; n < rowsPerChunk && y >= 0; ++n, --y, filled += stride)
            std::memcpy(chunk.data() + filled, image.constScanLine(y), std::size_t(rowBytes));
        if (file.write(chunk.constData(), filled) != filled)
            fail(path, file.errorString());
    }
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace vantrel
