#include "BitmapWriter.h"

#include "BitmapError.h"
#include "BitmapLayout.h"

#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vantrel {

namespace {

// Gathers pieces of memory and writes them to a descriptor in order, up to
// IOV_MAX of them a system call; a short write (the disk full, the size
// limit reached) is carried on from where it stopped until it fails.
class GatheredWriter {
public:
    explicit GatheredWriter(int fd) : fd_(fd) {}

    void add(const void* data, std::size_t size)
    {
        if (count_ == kPieces)
            flush();
        pieces_[count_++] = {const_cast<void*>(data), size};
    }
    // Writes what is left; the errno of the first failed write, or 0.
    int finish()
    {
        flush();
        return error_;
    }

private:
    static constexpr int kPieces = IOV_MAX;

    void flush()
    {
        iovec* next = pieces_;
        int left = count_;
        count_ = 0;
        while (left > 0 && error_ == 0) {
            const ssize_t written = ::writev(fd_, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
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
    int error_ = 0;
};

} // namespace

void writeCanonicalBitmap(int fd, const std::string& path, std::int32_t width, std::int32_t height,
                          const RowSource& rowAt)
{
    const std::int64_t fileSize = bmp::canonicalFileSize(width, height);
    if (fileSize > bmp::kLargestFile)
        throw BitmapError(BitmapError::Reason::TooLarge, path, "larger than a bitmap file can be", 0, fileSize);

    std::uint8_t header[bmp::kCanonicalHeaderSize];
    bmp::writeCanonicalHeader(header, width, height);
    static constexpr std::uint8_t zeros[3] = {};
    const std::size_t rowBytes = std::size_t(width) * bmp::kBytesPerPixel;
    const std::size_t fill = std::size_t(bmp::rowFillFor(std::int32_t(rowBytes)));

    GatheredWriter out(fd);
    out.add(header, sizeof header);
    for (std::int32_t row = 0; row < height; ++row) {
        out.add(rowAt(row), rowBytes);
        if (fill != 0)
            out.add(zeros, fill);
    }
    if (const int error = out.finish())
        throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

} // namespace vantrel
