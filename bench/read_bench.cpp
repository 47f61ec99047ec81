// Speed of the bitmap reader: pictures of the main variants, read from a
// warm page cache (one untimed read first) into a warm, zeroed working
// copy, each as a ratio to memcpy of the working copy's pixel bytes, timed
// in the same run just before it. Then pictures with an embedded colour
// profile (a wide-gamut RGB one, gamma 2.2), each as a ratio to the same
// picture without it, timed in the same run.
//
//   read_bench [--data DIR] [--sizes 8192] [--runs N]

#include "BenchSupport.h"

#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "BitmapSource.h"
#include "CanonicalPixels.h"

#include "../tests/support/RgbProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultSide = 8192;
constexpr int kDefaultRuns = 7;

// A bitmap file written a row at a time, so that making it costs no more
// memory than a row.
class BitmapWriterFile {
public:
    BitmapWriterFile(const fs::path& path, int side, int bitCount, std::uint32_t compression,
                     const std::vector<std::uint8_t>& between)
        : out_(path, std::ios::binary | std::ios::trunc)
    {
        std::uint8_t header[bmp::kCanonicalHeaderSize] = {'B', 'M'};
        const auto offset = std::uint32_t(bmp::kCanonicalHeaderSize + between.size());
        bmp::put32(header + bmp::kPixelOffset, offset);
        std::uint8_t* info = header + bmp::kFileHeaderSize;
        bmp::put32(info + bmp::kInfoSize, bmp::kInfoHeaderSize);
        bmp::put32(info + bmp::kWidth, std::uint32_t(side));
        bmp::put32(info + bmp::kHeight, std::uint32_t(side));
        bmp::put16(info + bmp::kPlanes, 1);
        bmp::put16(info + bmp::kBitCount, std::uint16_t(bitCount));
        bmp::put32(info + bmp::kCompression, compression);
        out_.write(reinterpret_cast<const char*>(header), sizeof header);
        write(between);
    }
    void write(const std::vector<std::uint8_t>& bytes)
    {
        out_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void finish()
    {
        if (!out_.flush())
            throw std::runtime_error("cannot write a test picture");
    }

private:
    std::ofstream out_;
};

std::int64_t storedStride(int side, int bitCount) { return (std::int64_t(side) * bitCount + 31) / 32 * 4; }

// Uncompressed rows of random bytes, which are valid pixels of every
// variant here (the 8-bit picture has all 256 palette entries).
void writeNoise(const fs::path& path, int side, int bitCount, std::uint32_t compression,
                const std::vector<std::uint8_t>& between)
{
    BitmapWriterFile file(path, side, bitCount, compression, between);
    bench::Random random{7};
    std::vector<std::uint8_t> row(std::size_t(storedStride(side, bitCount)));
    for (int y = 0; y < side; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = std::uint8_t(random.next());
        file.write(row);
    }
    file.finish();
}

std::vector<std::uint8_t> greyPalette()
{
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(255 - i), 0});
    return palette;
}

// RLE8 as a drawing codes it: runs of 8 to 128 pixels, one segment in
// four stored as an absolute run of 3 to 32 pixels, an end of line after
// every row.
void writeRle8(const fs::path& path, int side)
{
    BitmapWriterFile file(path, side, 8, bmp::kRle8, greyPalette());
    bench::Random random{11};
    std::vector<std::uint8_t> row;
    for (int y = 0; y < side; ++y) {
        row.clear();
        for (int x = 0; x < side;) {
            const int left = side - x;
            if (random.below(4) == 0 && left >= 3) {
                const int count = std::min(left, 3 + random.below(30));
                row.insert(row.end(), {0, std::uint8_t(count)});
                for (int i = 0; i < count; ++i)
                    row.push_back(std::uint8_t(random.next()));
                if (count % 2 != 0)
                    row.push_back(0);
                x += count;
            } else {
                const int count = std::min(left, 8 + random.below(121));
                row.insert(row.end(), {std::uint8_t(count), std::uint8_t(random.next())});
                x += count;
            }
        }
        row.insert(row.end(), {0, bmp::kRleEndOfLine});
        file.write(row);
    }
    file.write({0, bmp::kRleEndOfBitmap});
    file.finish();
}

std::vector<std::uint8_t> masks565()
{
    std::vector<std::uint8_t> masks(bmp::kBitFieldsSize);
    bmp::put32(masks.data(), 0xf800);
    bmp::put32(masks.data() + 4, 0x07e0);
    bmp::put32(masks.data() + 8, 0x001f);
    return masks;
}

// A wide-gamut RGB profile with gamma 2.2, as cameras and editors embed.
std::vector<std::uint8_t> wideGamutProfile()
{
    const double xy[6] = {0.6400, 0.3300, 0.2100, 0.7100, 0.1500, 0.0600};
    return fixture::rgbProfile(xy, cmsBuildGamma(nullptr, 2.2));
}

// Random rows with a 124-byte header, and `profile` embedded after the
// pixels (none when it is empty: then the colour space is sRGB).
void writeNoiseV5(const fs::path& path, int side, int bitCount, const std::vector<std::uint8_t>& palette,
                  const std::vector<std::uint8_t>& profile)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> header(bmp::kFileHeaderSize + bmp::kV5HeaderSize, 0);
    const auto offset = std::uint32_t(header.size() + palette.size());
    const std::int64_t stride = storedStride(side, bitCount);
    header[0] = 'B';
    header[1] = 'M';
    bmp::put32(header.data() + bmp::kPixelOffset, offset);
    std::uint8_t* info = header.data() + bmp::kFileHeaderSize;
    bmp::put32(info + bmp::kInfoSize, bmp::kV5HeaderSize);
    bmp::put32(info + bmp::kWidth, std::uint32_t(side));
    bmp::put32(info + bmp::kHeight, std::uint32_t(side));
    bmp::put16(info + bmp::kPlanes, 1);
    bmp::put16(info + bmp::kBitCount, std::uint16_t(bitCount));
    bmp::put32(info + bmp::kColourSpaceType, profile.empty() ? 0x73524742 : bmp::kProfileEmbedded);
    if (!profile.empty()) {
        const std::int64_t profileAt = offset + stride * side - bmp::kFileHeaderSize;
        bmp::put32(info + bmp::kV5ProfileData, std::uint32_t(profileAt));
        bmp::put32(info + bmp::kV5ProfileSize, std::uint32_t(profile.size()));
    }
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(palette.data()), std::streamsize(palette.size()));
    bench::Random random{7};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (int y = 0; y < side; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = std::uint8_t(random.next());
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    out.write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write a test picture");
}

struct Variant {
    const char* name;
    const char* file;
    std::function<void(const fs::path&, int)> write;
};

// Each variant read at side x side into a warm working copy, against
// memcpy of its pixel bytes.
void benchReading(const bench::Options& options, int side, const std::vector<Variant>& variants)
{
    CanonicalPixels into;
    into.width = side;
    into.height = side;
    // Zeroed and written once: warm.
    std::vector<std::uint8_t> workingCopy(std::size_t(into.stride() * side), 0);
    into.bottomRow = workingCopy.data();
    const std::size_t pixelBytes = std::size_t(side) * side * bmp::kBytesPerPixel;

    for (const Variant& variant : variants) {
        const fs::path path = options.data / variant.file;
        variant.write(path, side);
        const BitmapSource source(path.string());
        auto read = [&](int) {
            const BitmapHeaders headers = readBitmapHeaders(source);
            decodePixels(source, headers, into);
        };
        read(-1);
        // memcpy right before each variant, so that both see the same
        // machine: on a shared one the speed of memory drifts.
        const double copyMs = bench::memcpyMs(workingCopy.data(), pixelBytes, options.runs);
        const double ms = bench::medianMs(options.runs, read);
        std::printf("read %s %d: %s ms, %s x memcpy (%s ms)\n", variant.name, side, bench::milliseconds(ms).c_str(),
                    bench::fixed(ms / copyMs, 2).c_str(), bench::milliseconds(copyMs).c_str());
        std::fflush(stdout);
        fs::remove(path);
    }
}

// The same picture with and without an embedded profile, each read
// into a warm working copy; the profiled read as a ratio to the plain one.
void benchProfiles(const bench::Options& options, int side)
{
    CanonicalPixels into;
    into.width = side;
    into.height = side;
    std::vector<std::uint8_t> workingCopy(std::size_t(into.stride() * side), 0);
    into.bottomRow = workingCopy.data();
    const std::vector<std::uint8_t> profile = wideGamutProfile();

    struct Kind {
        const char* name;
        int bitCount;
        std::vector<std::uint8_t> palette;
    };
    for (const Kind& kind : {Kind{"24-bit", 24, {}}, Kind{"8-bit palette", 8, greyPalette()}}) {
        auto timeReading = [&](const std::vector<std::uint8_t>& embedded) {
            const fs::path path = options.data / "read-profiled.bmp";
            writeNoiseV5(path, side, kind.bitCount, kind.palette, embedded);
            const BitmapSource source(path.string());
            auto read = [&](int) {
                const BitmapHeaders headers = readBitmapHeaders(source);
                decodePixels(source, headers, into);
            };
            read(-1);
            const double ms = bench::medianMs(options.runs, read);
            fs::remove(path);
            return ms;
        };
        const double plainMs = timeReading({});
        const double profiledMs = timeReading(profile);
        std::printf("read %s %d with an embedded profile: %s ms, %s x the same picture without it (%s ms)\n",
                    kind.name, side, bench::milliseconds(profiledMs).c_str(),
                    bench::fixed(profiledMs / plainMs, 2).c_str(), bench::milliseconds(plainMs).c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::parseOptions(argc, argv, "vantrel-read-bench", {kDefaultSide}, kDefaultRuns);
    const std::vector<Variant> variants = {
        {"24-bit", "read-24.bmp", [](const fs::path& p, int s) { writeNoise(p, s, 24, bmp::kUncompressed, {}); }},
        {"32-bit 8-8-8-8", "read-32.bmp",
         [](const fs::path& p, int s) { writeNoise(p, s, 32, bmp::kUncompressed, {}); }},
        {"8-bit palette", "read-8.bmp",
         [](const fs::path& p, int s) { writeNoise(p, s, 8, bmp::kUncompressed, greyPalette()); }},
        {"16-bit 5-6-5", "read-565.bmp",
         [](const fs::path& p, int s) { writeNoise(p, s, 16, bmp::kBitFields, masks565()); }},
        {"RLE8", "read-rle8.bmp", [](const fs::path& p, int s) { writeRle8(p, s); }},
    };

    for (const int side : options.sizes) {
        benchReading(options, side, variants);
        benchProfiles(options, side);
    }
    return 0;
}
