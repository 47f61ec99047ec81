#pragma once

#include "Bgr.h"
#include "PixelSet.h"
#include "TableSnapshot.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vantrel {

// The bytes of one file of the stored history (a step, or the index of the
// steps) in the working folder: written by this program and read back by
// its next start on the same machine, so numbers are in the machine's own
// order. The file ends with a checksum of everything before it, so that a
// flipped bit in a pixel set is found rather than painted.
//
// The contents go through a buffer of kChunk bytes, and the checksum is
// taken chunk by chunk, so that a huge pixel set is neither copied whole
// nor read twice.
namespace stepfile {
constexpr std::size_t kChunk = 64 * 1024;
} // namespace stepfile

// A file that cannot be written whole.
struct StepWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that is not what this program wrote: cut short, too long, a field
// out of its range, or the checksum wrong.
struct StepFileDamaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StepWriter {
public:
    // Writes from the start of `fd`, which the caller keeps.
    explicit StepWriter(int fd);

    void byte(std::uint8_t value) { bytes(&value, 1); }
    void flag(bool value) { byte(value ? 1 : 0); }
    void number(std::int64_t value) { bytes(&value, sizeof value); }
    void bytes(const void* data, std::size_t size);
    void colour(Bgr c) { bytes(&c, 3); }
    void table(const TableSnapshot& t);
    void pixels(const PixelSet& set);
    // Writes what is left and the checksum; the file's length. Throws
    // StepWriteError (as every write does).
    std::int64_t finish();

private:
    void flush();

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t sum_;
    std::int64_t written_ = 0;
};

class StepReader {
public:
    // Reads `fd` from its start; `size` is its length. Throws
    // StepFileDamaged when it is too short to hold a checksum.
    StepReader(int fd, std::int64_t size);

    std::uint8_t byte();
    bool flag();
    // A number from `least` to `most`, else damaged.
    std::int64_t number(std::int64_t least, std::int64_t most);
    void bytes(void* data, std::size_t size);
    Bgr colour();
    TableSnapshot table();
    // A set of pixels of a picture of `pixelCount`.
    PixelSet pixels(std::int64_t pixelCount);
    // Requires that every byte was read and that the checksum is right.
    void finish();

private:
    void refill();
    // Bytes not yet read before the checksum.
    std::int64_t left() const { return contents_ - taken_; }

    int fd_;
    std::int64_t contents_; // bytes before the checksum
    std::int64_t taken_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::uint64_t sum_;
};

} // namespace vantrel
