#include "BitmapWriter.h"

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "FileDescriptor.h"
#include "SizeLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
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

// A new file beside the target, removed unless committed.
class FileBeside {
public:
    explicit FileBeside(const std::string& target)
    {
        const std::size_t slash = target.rfind('/');
        folder_ = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        // A name no one else uses, made like mkstemp's but with the mode a
        // new file should have, so that the umask applies.
        std::uint64_t seed = std::uint64_t(::getpid()) << 32 ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(this));
        for (int attempt = 0; attempt < 100; ++attempt) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            path_ = folder_ + "." + base + "." + std::to_string(seed >> 40) + ".part";
            fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (fd_ || errno != EEXIST)
                break;
        }
        if (!fd_)
            writeFailed(target, errno);
    }
    ~FileBeside()
    {
        fd_.reset();
        if (!committed_)
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_.get(); }

    // Syncs the file, renames it over `target`, and syncs the folder, so
    // that the new name survives a crash too.
    void commitAs(const std::string& target)
    {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd_.get(), existing.st_mode & 07777);
        if (::fsync(fd_.get()) != 0)
            writeFailed(target, errno);
        if (fd_.close() != 0)
            writeFailed(target, errno);
        if (::rename(path_.c_str(), target.c_str()) != 0)
            writeFailed(target, errno);
        committed_ = true;
        const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A file system that cannot sync a folder (EINVAL) has done what
        // it can.
        if (folder && ::fsync(folder.get()) != 0 && errno != EINVAL)
            writeFailed(target, errno);
    }

private:
    std::string folder_;
    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

} // namespace

void copyFileBytes(int from, int to, std::int64_t size, const std::string& target, Writeback writeback)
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
        const std::size_t wanted = std::size_t(asItGoes ? std::min<off_t>(kPieceBytes, size - in) : size - in);
        ssize_t done = -1;
        if (inKernel) {
            done = ::copy_file_range(from, &in, to, &out, wanted, 0);
            if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                inKernel = false;
                continue;
            }
        } else {
            constexpr std::size_t kBlock = std::size_t(8) << 20;
            buffer.resize(kBlock);
            const ssize_t got = ::pread(from, buffer.data(), std::min<std::size_t>(kBlock, wanted), in);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                writeFailed(target, got < 0 ? errno : EIO);
            done = 0;
            while (done < got) {
                const ssize_t put = ::pwrite(to, buffer.data() + done, std::size_t(got - done), out + done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    writeFailed(target, put < 0 ? errno : ENOSPC);
                done += put;
            }
            in += done;
            out += done;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            writeFailed(target, errno);
        if (done == 0)
            writeFailed(target, inKernel ? EIO : ENOSPC); // the source ended early
    }
}

void saveCopy(int fd, std::int64_t size, const std::string& target)
{
    FileBeside file(target);
    copyFileBytes(fd, file.fd(), size, target, Writeback::AsItGoes);
    file.commitAs(target);
}

} // namespace vantrel
