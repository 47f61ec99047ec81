#include "BitmapWriter.h"

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "FileDescriptor.h"
#include "RetriedCalls.h"
#include "SizeLimits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <climits>
#include <cstring>
#include <vector>
#include <algorithm>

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
            const ssize_t written = retried([&] { return ::writev(fd_, next, left); });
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
    checkedCanonicalFileSize(width, height, path);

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

namespace vantrel {

namespace {

[[noreturn]] void writeFailed(const std::string& path, int error)
{
    throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

} // namespace

void copyFileBytes(int from, int to, std::int64_t size, const std::string& target, Writeback writeback,
                   WorkProgress* progress)
{
    // Pieces of this size keep the disk busy while the next one is copied.
    constexpr off_t kPieceBytes = off_t(16) << 20;
    const bool asItGoes = writeback == Writeback::AsItGoes;
    off_t in = 0, out = 0, handedOver = 0;
    bool inKernel = true;
    std::vector<std::uint8_t> buffer;
    while (in < size) {
        if (asItGoes && out - handedOver >= kPieceBytes) {
            // Only a start: the sync that follows the copy reports failures.
            ::sync_file_range(to, handedOver, out - handedOver, SYNC_FILE_RANGE_WRITE);
            handedOver = out;
        }
        // Watched, it goes in pieces too, so that progress moves and a stop
        // is heard within one.
        const bool inPieces = asItGoes || progress;
        const std::size_t wanted = std::size_t(inPieces ? std::min<off_t>(kPieceBytes, size - in) : size - in);
        ssize_t done = -1;
        if (inKernel) {
            // Written at `to`'s own position, so that a stream (a pipe, a
            // device, standard output) takes the bytes as a file does.
            done = retried([&] { return ::copy_file_range(from, &in, to, nullptr, wanted, 0); });
            if (done < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)) {
                inKernel = false; // EBADF: a target open for appending, which the kernel copy refuses
                continue;
            }
            if (done > 0)
                out += done;
        } else {
            constexpr std::size_t kBlock = std::size_t(8) << 20;
            buffer.resize(kBlock);
            const ssize_t got
                = retried([&] { return ::pread(from, buffer.data(), std::min<std::size_t>(kBlock, wanted), in); });
            if (got <= 0)
                writeFailed(target, got < 0 ? errno : EIO);
            if (const int error = writeWhole(to, buffer.data(), std::size_t(got)))
                writeFailed(target, error);
            done = got;
            in += done;
            out += done;
        }
        if (done < 0)
            writeFailed(target, errno);
        if (done == 0)
            writeFailed(target, inKernel ? EIO : ENOSPC); // the source ended early
        if (progress) {
            progress->advance(done);
            progress->stopIfAsked();
        }
    }
}

void FileFeed::operator()(const std::uint8_t* bytes, std::size_t size)
{
    writeAll(fd_, bytes, size, path_, progress_);
    written_ += std::int64_t(size);
    constexpr std::int64_t kPieceBytes = std::int64_t(16) << 20;
    if (asItGoes_ && written_ - handedOver_ >= kPieceBytes) {
        // Only a start: the sync that follows reports failures.
        ::sync_file_range(fd_, handedOver_, written_ - handedOver_, SYNC_FILE_RANGE_WRITE);
        handedOver_ = written_;
    }
}

void writeAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& path, WorkProgress* progress)
{
    if (const int error = writeWhole(fd, bytes, size))
        writeFailed(path, error);
    if (progress) {
        progress->advance(std::int64_t(size));
        progress->stopIfAsked();
    }
}

} // namespace vantrel
