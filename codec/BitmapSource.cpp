/*
 * Reads byte ranges of one regular file, opened once and held by descriptor. Every transfer names
 * its own offset, so no file position is shared and a large read can be split among threads. The
 * looping read returns a short count at the end of the file; the exact and scattered reads turn
 * that into a CutShort error. Bytes are reported to readSoFar as they arrive.
 */
#include "BitmapSource.h"

#include "BitmapError.h"
#include "RetriedCalls.h"
#include "ThreadShares.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <thread>
#include <vector>

namespace vantrel {

BitmapSource::BitmapSource(std::string path) : path_(std::move(path))
{
    // O_NOFOLLOW is not used: a user may well open a picture through a link.
    // A terminal named as a picture never becomes the program's own.
    fd_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd_)
        throw BitmapError(BitmapError::Reason::CannotOpen, path_, std::strerror(errno), errno);
    struct stat info {};
    // Checked on the open descriptor, so the answer is about the very file that will be read.
    // O_NONBLOCK lets a FIFO get this far instead of waiting for a writer.
    if (::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        throw BitmapError(BitmapError::Reason::CannotOpen, path_, "not a regular file", error);
    }
    size_ = info.st_size;
}

std::size_t BitmapSource::readUpTo(std::int64_t offset, void* into, std::size_t count) const
{
    // Read in pieces when watched, so that progress moves and a stop is
    // heard within one piece.
    constexpr std::size_t kWatchedPiece = std::size_t(8) << 20;
    auto* to = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < count) {
        // A watched read of 20 MiB asks for 8, 8 and then 4 MiB, if each call delivers in full.
        const std::size_t wanted = progress_ ? std::min(count - done, kWatchedPiece) : count - done;
        const ssize_t got = retried([&] { return ::pread(fd_.get(), to + done, wanted, offset + std::int64_t(done)); });
        if (got < 0)
            throw BitmapError(BitmapError::Reason::CannotOpen, path_, std::strerror(errno), errno);
        // End of file is no error here: the caller compares the count.
        if (got == 0)
            break;
        done += std::size_t(got);
        readSoFar(std::size_t(got));
    }
    return done;
}

void BitmapSource::read(std::int64_t offset, void* into, std::size_t count) const
{
    // Copying out of the page cache is the kernel's work on the caller's
    // processor: a large read goes faster as shares read on a few threads
    // at once, each into its own part of `into`.
    constexpr std::size_t kBytesAShare = std::size_t(64) << 20;
    constexpr std::size_t kMostShares = 8;
    // With 4 cores, 200 MiB gives 3 shares. Under 64 MiB, or with an unknown core count (0), the
    // minimum of 1 applies.
    const std::size_t shares =
        std::clamp<std::size_t>(std::min<std::size_t>(count / kBytesAShare, std::thread::hardware_concurrency()), 1,
                                kMostShares);
    const auto cutShort = [&] {
        return BitmapError(BitmapError::Reason::CutShort, path_,
                           "file ends before byte " + std::to_string(offset + std::int64_t(count)));
    };
    if (shares == 1) {
        // A negative offset is tested first, so that it counts as CutShort and never reaches
        // pread.
        if (offset < 0 || readUpTo(offset, into, count) != count)
            throw cutShort();
        return;
    }
    // One char a share, not vector<bool>, whose packed bits neighbouring threads could not write
    // independently.
    std::vector<char> whole(shares, 0);
    std::vector<std::exception_ptr> failed(shares);
    const auto share = [&](std::size_t i) {
        const std::size_t from = count / shares * i;
        // The last share also takes the remainder: 200 MiB in 3 gives 69905066 bytes twice, then
        // 69905068.
        const std::size_t part = i + 1 == shares ? count - from : count / shares;
        try {
            whole[i] = offset >= 0 && readUpTo(offset + std::int64_t(from), static_cast<std::uint8_t*>(into) + from,
                                               part) == part;
        } catch (...) {
            // Kept for the calling thread, since an exception leaving a std::thread's function
            // ends the program.
            failed[i] = std::current_exception();
        }
    };
    runShares(unsigned(shares), share);
    // Read errors go before the short-file check, because a share that threw also left its `whole`
    // entry at 0.
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
    if (std::find(whole.begin(), whole.end(), 0) != whole.end())
        throw cutShort();
}

void BitmapSource::readScattered(std::int64_t offset, const Piece* pieces, std::size_t count) const
{
    // The end of the whole range, for the error messages.
    std::int64_t wanted = offset;
    for (std::size_t i = 0; i < count; ++i)
        wanted += std::int64_t(pieces[i].count);
    if (offset < 0)
        throw BitmapError(BitmapError::Reason::CutShort, path_, "file ends before byte " + std::to_string(wanted));

    // A working copy, because the loop moves its entries forward after partial reads.
    std::vector<iovec> left(count);
    for (std::size_t i = 0; i < count; ++i)
        left[i] = {pieces[i].into, pieces[i].count};
    iovec* next = left.data();
    iovec* const end = next + count;
    std::int64_t at = offset;
    while (next != end) {
        // Empty pieces are skipped: a preadv of nothing but these returns 0, which would pass for
        // the end of the file.
        if (next->iov_len == 0) {
            ++next;
            continue;
        }
        // preadv refuses more than IOV_MAX buffers in one call.
        const int batch = int(std::min<std::ptrdiff_t>(end - next, IOV_MAX));
        const ssize_t got = retried([&] { return ::preadv(fd_.get(), next, batch, at); });
        if (got < 0)
            throw BitmapError(BitmapError::Reason::CannotOpen, path_, std::strerror(errno), errno);
        if (got == 0)
            throw BitmapError(BitmapError::Reason::CutShort, path_,
                              "file ends before byte " + std::to_string(wanted));
        at += got;
        readSoFar(std::size_t(got));
        // Steps over the pieces filled whole and into a part-filled one.
        std::size_t done = std::size_t(got);
        // With pieces of 4 and 6 bytes and 7 read, the first is passed and the second resumes 3
        // bytes in, with 3 to go.
        while (next != end && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
        }
        if (next != end) {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

} // namespace vantrel
