#include "BitmapWriter.h"

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "FileDescriptor.h"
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

// The temporary files of saves: "." + the target's name + ".vantrel-" +
// 16 hex digits + ".part", beside the target. A save holds an exclusive
// lock on its own for as long as it runs.
constexpr char kPartTag[] = ".vantrel-";
constexpr char kPartEnd[] = ".part";
constexpr std::size_t kPartDigits = 16;

bool isPartName(const std::string& name)
{
    const std::size_t tail = sizeof kPartTag - 1 + kPartDigits + sizeof kPartEnd - 1;
    if (name.size() <= tail + 1 || name[0] != '.')
        return false;
    const std::size_t at = name.size() - tail;
    if (name.compare(at, sizeof kPartTag - 1, kPartTag) != 0
        || name.compare(name.size() - (sizeof kPartEnd - 1), std::string::npos, kPartEnd) != 0)
        return false;
    const std::size_t digits = at + sizeof kPartTag - 1;
    for (std::size_t i = digits; i < digits + kPartDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the temporary files that saves killed before they finished left
// in `folder`: this program's pattern, regular files of this user that no
// running save holds locked. Nothing here may fail the save.
void removeStaleParts(const std::string& folder)
{
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor listing(dir ? ::dup(dir.get()) : -1);
    DIR* entries = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!entries)
        return;
    listing.release(); // the listing owns it now
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isPartName(name))
            continue;
        const FileDescriptor fd(
            ::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat held {}, named {};
        if (fd && ::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            ::unlinkat(dir.get(), name.c_str(), 0);
    }
    ::closedir(entries);
}

// The new file of a save, beside the target and locked while it is
// written. Where the file system allows it has no name until it is
// complete (O_TMPFILE), so that a save killed half-way leaves nothing
// behind; elsewhere it has a temporary name of the pattern above from the
// start, which the next save into the folder removes.
class FileBeside {
public:
    explicit FileBeside(const std::string& target)
    {
        const std::size_t slash = target.rfind('/');
        folder_ = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
        base_ = slash == std::string::npos ? target : target.substr(slash + 1);
        seed_ = std::uint64_t(::getpid()) << 32 ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(this))
            ^ std::uint64_t(::time(nullptr));
        removeStaleParts(folder_);

        // Naming an unnamed file takes /proc (linkat of /proc/self/fd/N).
        if (::access("/proc/self/fd", X_OK) == 0)
            fd_ = FileDescriptor(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (!fd_) {
            for (int attempt = 0; attempt < 100; ++attempt) {
                path_ = nextName();
                fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                if (fd_ || errno != EEXIST)
                    break;
            }
            if (!fd_)
                writeFailed(target, errno);
        }
        ::flock(fd_.get(), LOCK_EX);
        // Made with 0666, the umask applied: what a new file gets.
        struct stat made {};
        newFileMode_ = ::fstat(fd_.get(), &made) == 0 ? made.st_mode & 0777 : 0600;
    }
    ~FileBeside()
    {
        if (!committed_ && !path_.empty())
            ::unlink(path_.c_str());
        fd_.reset();
    }
    int fd() const { return fd_.get(); }

    // Syncs the file, names it if it has no name yet, renames it over
    // `target`, and syncs the folder, so that the new name survives a
    // crash too. A replaced regular file (the name itself, not where a
    // link leads) passes on its permission bits, but never setuid, setgid
    // or sticky and never more than a new file would get.
    void commitAs(const std::string& target)
    {
        struct stat existing {};
        mode_t mode = newFileMode_;
        if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            mode = existing.st_mode & 0777 & newFileMode_;
        if (::fchmod(fd_.get(), mode) != 0)
            writeFailed(target, errno);
        if (::fsync(fd_.get()) != 0)
            writeFailed(target, errno);
        if (path_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            for (int attempt = 0; attempt < 100; ++attempt) {
                const std::string name = nextName();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    path_ = name;
                    break;
                }
                if (errno != EEXIST)
                    writeFailed(target, errno);
            }
            if (path_.empty())
                writeFailed(target, EEXIST);
        }
        // Still locked, so that no other save's sweep takes it for a stale one.
        if (::rename(path_.c_str(), target.c_str()) != 0)
            writeFailed(target, errno);
        committed_ = true;
        fd_.reset();
        const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A file system that cannot sync a folder (EINVAL) has done what
        // it can.
        if (folder && ::fsync(folder.get()) != 0 && errno != EINVAL)
            writeFailed(target, errno);
    }

private:
    std::string nextName()
    {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        char digits[kPartDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(seed_));
        return folder_ + "." + base_ + kPartTag + digits + kPartEnd;
    }

    std::string folder_, base_;
    std::string path_; // empty while the file has no name
    std::uint64_t seed_ = 0;
    FileDescriptor fd_; // locked while the save runs
    mode_t newFileMode_ = 0600;
    bool committed_ = false;
};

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
        if (progress) {
            progress->advance(done);
            progress->stopIfAsked();
        }
    }
}

void saveWritten(const std::string& target, const std::function<void(int fd)>& write)
{
    FileBeside file(target);
    write(file.fd());
    file.commitAs(target);
}

void writeAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& path, WorkProgress* progress)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            writeFailed(path, put < 0 ? errno : ENOSPC);
        done += std::size_t(put);
    }
    if (progress) {
        progress->advance(std::int64_t(size));
        progress->stopIfAsked();
    }
}

void saveCopy(int fd, std::int64_t size, const std::string& target, WorkProgress* progress)
{
    FileBeside file(target);
    if (progress)
        progress->setTotal(size);
    copyFileBytes(fd, file.fd(), size, target, Writeback::AsItGoes, progress);
    file.commitAs(target);
}

} // namespace vantrel
