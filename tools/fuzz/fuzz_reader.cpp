// The bitmap reader on arbitrary bytes written as a file. The reader may
// refuse the file with a BitmapError, at its headers or at its pixels;
// whatever it accepts must decode the same way twice, into rows that start
// out differently, so that every pixel is shown to be written and none is
// left as memory held it; row fill must stay zero and the bytes after the
// last row untouched. AddressSanitizer catches any read or write out of
// bounds. Pictures of more than 2^20 pixels are read to their headers
// only, so that runs stay fast. Anything else aborts the run, so that
// libFuzzer keeps the input.

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "BitmapSource.h"
#include "CanonicalPixels.h"
#include "FuzzInput.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

constexpr std::int64_t kMostPixels = std::int64_t(1) << 20;
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0x5a;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

// Rows whose pixel bytes start as `start`, their fill zero, a guard after.
struct Rows {
    CanonicalPixels view;
    std::vector<std::uint8_t> memory;

    Rows(const BitmapHeaders& headers, std::uint8_t start)
    {
        view.width = headers.width;
        view.height = headers.height;
        const auto stride = std::size_t(view.stride());
        memory.assign(stride * std::size_t(view.height) + kGuardBytes, 0);
        for (std::size_t row = 0; row < std::size_t(view.height); ++row)
            std::memset(memory.data() + row * stride, start, std::size_t(view.rowBytes()));
        std::memset(memory.data() + memory.size() - kGuardBytes, kGuard, kGuardBytes);
        view.bottomRow = memory.data();
    }

    bool guardIntact() const
    {
        for (std::size_t i = memory.size() - kGuardBytes; i < memory.size(); ++i)
            if (memory[i] != kGuard)
                return false;
        return true;
    }
    bool fillZero() const
    {
        for (std::int32_t row = 0; row < view.height; ++row)
            for (std::int64_t f = view.rowBytes(); f < view.stride(); ++f)
                if (view.row(row)[f] != 0)
                    return false;
        return true;
    }
};

// Decodes into `rows`; the reason it was refused for, or -1.
int decode(const BitmapSource& source, const BitmapHeaders& headers, Rows& rows)
{
    try {
        decodePixels(source, headers, rows.view);
    } catch (const BitmapError& refused) {
        if (!rows.guardIntact())
            fault("a refused decode wrote past the last row");
        return int(refused.reason());
    }
    if (!rows.guardIntact())
        fault("the decode wrote past the last row");
    if (!rows.fillZero())
        fault("the decode left row fill that is not zero");
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzInput input("fuzz_reader");
    const BitmapSource source(input.write(data, size));
    if (!hasBitmapSignature(source) && size >= 2 && data[0] == 'B' && (data[1] == 'M' || data[1] == 'A'))
        fault("a bitmap signature was not seen");

    BitmapHeaders headers;
    try {
        headers = readBitmapHeaders(source);
    } catch (const BitmapError&) {
        return 0;
    }
    if (headers.width < 1 || headers.height < 1
        || bmp::canonicalFileSize(headers.width, headers.height) > bmp::kLargestFile)
        fault("accepted headers of a size the working copy cannot have");
    if (headers.embedded != BitmapHeaders::Embedded::None) {
        if (headers.streamOffset < 0 || headers.streamSize < 0
            || headers.streamOffset + headers.streamSize > std::int64_t(size))
            fault("an embedded stream outside the file");
        return 0;
    }
    if (std::int64_t(headers.width) * headers.height > kMostPixels)
        return 0;

    Rows first(headers, 0x00), second(headers, 0xa5);
    const int firstReason = decode(source, headers, first);
    const int secondReason = decode(source, headers, second);
    if (firstReason != secondReason)
        fault("the same file was decoded once and refused once, or refused for two reasons");
    if (firstReason < 0 && first.memory != second.memory)
        fault("the same file decoded to two pictures: a pixel was left unwritten");
    return 0;
}
