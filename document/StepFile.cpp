/*
 * Turns typed fields into a checksummed file and back through a buffer of kChunk bytes. The writer
 * folds each full chunk into its sum before writing it, and the reader refills at the same
 * boundaries, so both arrive at the same sum. Fields have no names or lengths of their own, so
 * they must be read in the order they were written. Both sides end with finish(); until the
 * reader's returns, values have passed only their range checks.
 */
#include "StepFile.h"

#include "RetriedCalls.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace vantrel {

namespace {

constexpr std::uint64_t kSumStart = 0x6a09e667f3bcc909u;

// Folds one chunk into the checksum, eight bytes at a time, a short tail
// padded with zeros.
std::uint64_t fold(std::uint64_t sum, const std::uint8_t* data, std::size_t size)
{
    // A chunk of 20 bytes gives three words, at 0, 8 and 16, the last holding four bytes and four
    // zeros.
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, std::min<std::size_t>(8, size - i));
        sum = std::rotl(sum ^ word, 29) * 0x9e3779b97f4a7c15u;
    }
    // Mixing in the size tells a padded tail from one that really ends in zeros, and makes the sum
    // depend on where chunks are cut.
    return std::rotl(sum ^ size, 31) * 0xbf58476d1ce4e5b9u;
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    if (writeWhole(fd, data, size) != 0)
        throw StepWriteError("cannot write a step of the history");
}

void readAll(int fd, std::uint8_t* data, std::size_t size)
{
    if (readWhole(fd, data, size) != ssize_t(size))
        throw StepFileDamaged("a step of the history is cut short");
}

[[noreturn]] void damaged(const char* what) { throw StepFileDamaged(what); }

} // namespace

StepWriter::StepWriter(int fd) : fd_(fd), sum_(kSumStart) { buffer_.reserve(stepfile::kChunk); }

void StepWriter::bytes(const void* data, std::size_t size)
{
    const auto* from = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // Never zero, because a full buffer is flushed at once. With 65,530 bytes held and 10
        // arriving, 6 complete the chunk and 4 begin the next.
        const std::size_t room = std::min(size, stepfile::kChunk - buffer_.size());
        buffer_.insert(buffer_.end(), from, from + room);
        from += room;
        size -= room;
        if (buffer_.size() == stepfile::kChunk)
            flush();
    }
}

void StepWriter::flush()
{
    if (buffer_.empty())
        return;
    // The chunk is in the sum before it is on disk, so a writer whose write threw cannot be
    // carried on with.
    sum_ = fold(sum_, buffer_.data(), buffer_.size());
    writeAll(fd_, buffer_.data(), buffer_.size());
    written_ += std::int64_t(buffer_.size());
    buffer_.clear();
}

std::int64_t StepWriter::finish()
{
    flush();
    // Written past the buffer, so that the sum is not folded into itself.
    writeAll(fd_, reinterpret_cast<const std::uint8_t*>(&sum_), sizeof sum_);
    written_ += std::int64_t(sizeof sum_);
    return written_;
}

void StepWriter::table(const TableSnapshot& t)
{
    number(t.ColorCount);
    for (int i = 0; i < t.ColorCount; ++i) {
        byte(std::uint8_t(t.RedTab[std::size_t(i)]));
        byte(std::uint8_t(t.GreenTab[std::size_t(i)]));
        byte(std::uint8_t(t.BlueTab[std::size_t(i)]));
    }
    // The index is written even without a selection, as 0, which keeps the layout fixed and passes
    // the reader's range check.
    flag(t.SelIndex.has_value());
    number(t.SelIndex.value_or(0));
}

void StepWriter::pixels(const PixelSet& set)
{
    number(set.pixelCount());
    flag(set.heldAsBits());
    if (set.heldAsBits()) {
        number(std::int64_t(set.words().size()));
        bytes(set.words().data(), set.words().size() * sizeof(std::uint64_t));
    } else {
        number(std::int64_t(set.runs().size()));
        bytes(set.runs().data(), set.runs().size() * sizeof(PixelSet::Run));
    }
}

StepReader::StepReader(int fd, std::int64_t size) : fd_(fd), contents_(size - 8), sum_(kSumStart)
{
    if (size < 8)
        damaged("a step of the history is cut short");
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        damaged("a step of the history cannot be read");
}

void StepReader::refill()
{
    // What the descriptor still has before the checksum. Capping the refill at it keeps the
    // checksum's own bytes out of the buffer and the sum.
    const std::int64_t unread = contents_ - taken_ - std::int64_t(buffer_.size() - at_);
    if (unread <= 0)
        damaged("a step of the history is cut short");
    buffer_.resize(std::size_t(std::min<std::int64_t>(unread, std::int64_t(stepfile::kChunk))));
    readAll(fd_, buffer_.data(), buffer_.size());
    sum_ = fold(sum_, buffer_.data(), buffer_.size());
    at_ = 0;
}

void StepReader::bytes(void* data, std::size_t size)
{
    // Checked before anything is copied, so an oversized request fails whole instead of running
    // into the checksum.
    if (std::int64_t(size) > left())
        damaged("a step of the history is cut short");
    auto* to = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (at_ == buffer_.size())
            refill();
        const std::size_t part = std::min(size, buffer_.size() - at_);
        std::memcpy(to, buffer_.data() + at_, part);
        at_ += part;
        to += part;
        size -= part;
        taken_ += std::int64_t(part);
    }
}

std::uint8_t StepReader::byte()
{
    std::uint8_t value = 0;
    bytes(&value, 1);
    return value;
}

bool StepReader::flag()
{
    const std::uint8_t value = byte();
    if (value > 1)
        damaged("a flag of the history's steps is neither 0 nor 1");
    return value == 1;
}

std::int64_t StepReader::number(std::int64_t least, std::int64_t most)
{
    std::int64_t value = 0;
    bytes(&value, sizeof value);
    if (value < least || value > most)
        damaged("a number of the history's steps is out of its range");
    return value;
}

Bgr StepReader::colour()
{
    Bgr c;
    c.b = byte();
    c.g = byte();
    c.r = byte();
    return c;
}

TableSnapshot StepReader::table()
{
    TableSnapshot t;
    // Only ColorCount entries are stored; the rest must hold EmptyMark for tables to compare equal
    // over their whole arrays.
    t.RedTab.fill(EmptyMark);
    t.GreenTab.fill(EmptyMark);
    t.BlueTab.fill(EmptyMark);
    t.ColorCount = std::int16_t(number(0, kTableSize));
    for (int i = 0; i < t.ColorCount; ++i) {
        t.RedTab[std::size_t(i)] = byte();
        t.GreenTab[std::size_t(i)] = byte();
        t.BlueTab[std::size_t(i)] = byte();
    }
    const bool selected = flag();
    const std::int64_t index = number(0, kTableSize - 1);
    if (selected)
        t.SelIndex = std::int16_t(index);
    return t;
}

PixelSet StepReader::pixels(std::int64_t pixelCount)
{
    if (number(0, INT64_MAX) != pixelCount)
        damaged("a pixel set of the history is of another picture");
    const bool asBits = flag();
    const std::size_t each = asBits ? sizeof(std::uint64_t) : sizeof(PixelSet::Run);
    // No more than the file holds, before anything is allocated.
    const std::int64_t count = number(0, left() / std::int64_t(each));
    // Stays empty when the words or runs read do not form a set for this many pixels.
    std::optional<PixelSet> set;
    if (asBits) {
        std::vector<std::uint64_t> words(std::size_t(count), 0);
        bytes(words.data(), words.size() * each);
        set = PixelSet::fromWords(pixelCount, std::move(words));
    } else {
        std::vector<PixelSet::Run> runs(std::size_t(count), PixelSet::Run{0, 0});
        bytes(runs.data(), runs.size() * each);
        set = PixelSet::fromRuns(pixelCount, std::move(runs));
    }
    if (!set)
        damaged("a pixel set of the history is not one");
    return std::move(*set);
}

void StepReader::finish()
{
    // With every content byte taken, the last chunk has been folded and the descriptor stands
    // exactly at the checksum, which the next read relies on.
    if (left() != 0)
        damaged("a step of the history is longer than its contents");
    std::uint64_t stored = 0;
    readAll(fd_, reinterpret_cast<std::uint8_t*>(&stored), sizeof stored);
    if (stored != sum_)
        damaged("a step of the history fails its checksum");
    // Only end of file gives 0 here; a further byte means the file is longer than the size the
    // reader was given.
    std::uint8_t more = 0;
    if (::read(fd_, &more, 1) != 0)
        damaged("a step of the history is longer than its contents");
}

} // namespace vantrel
