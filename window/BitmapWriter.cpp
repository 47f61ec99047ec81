#include "BitmapWriter.h"

#include "BitmapHeader.h"
#include "Messages.h"
#include "UserError.h"

#include <QSaveFile>

#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <limits>

namespace vantrel {

namespace {

using namespace bmp;
constexpr int kHeaderSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t k96Dpi = 3780; // pixels per metre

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

// Gathers pieces of memory and writes them to a descriptor in order, up to
// IOV_MAX of them a system call; a short write (the disk full, the size
// limit reached) is carried on from where it stopped until it fails.
class GatheredWriter {
public:
    explicit GatheredWriter(int fd) : fd_(fd) {}

    void add(const void* data, std::size_t size)
    {
        if (failed_)
            return;
        if (count_ == kPieces)
            flush();
        pieces_[count_++] = {const_cast<void*>(data), size};
    }
    // Writes what is left; false if any write failed, with error() its errno.
    bool finish()
    {
        flush();
        return !failed_;
    }
    int error() const { return error_; }

private:
    static constexpr int kPieces = IOV_MAX;

    void flush()
    {
        iovec* next = pieces_;
        int left = count_;
        count_ = 0;
        while (left > 0 && !failed_) {
            const ssize_t written = ::writev(fd_, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                failed_ = true;
                error_ = written < 0 ? errno : ENOSPC; // no progress at all: count it as a full disk
                return;
            }
            // Steps over the pieces written whole and into a cut one.
            std::size_t done = std::size_t(written);
            while (left > 0 && done >= next->iov_len) {
                done -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<char*>(next->iov_base) + done;
                next->iov_len -= done;
            }
        }
    }

    int fd_;
    iovec pieces_[kPieces];
    int count_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(path, file.errorString());
    // The header and the rows go to the file straight from where they lie,
    // bottom row first, with the fill bytes of each row from `zeros`:
    // nothing is copied on the way but by the kernel.
    static constexpr char zeros[3] = {};
    const std::size_t fill = std::size_t(stride - rowBytes);
    GatheredWriter out(file.handle());
    out.add(header, kHeaderSize);
    for (int y = image.height() - 1; y >= 0; --y) {
        out.add(image.constScanLine(y), std::size_t(rowBytes));
        if (fill != 0)
            out.add(zeros, fill);
    }
    // A write that fails leaves the file uncommitted, so QSaveFile discards
    // it and any earlier file of that name stays as it was.
    if (!out.finish())
        fail(path, qt_error_string(out.error()));
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace vantrel
