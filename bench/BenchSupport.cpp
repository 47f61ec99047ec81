/*
 * Gives the benchmarks their options, test bitmaps and timing helpers. Bitmaps come from
 * generators with fixed seeds, so the same size and pattern give the same pixels in every run.
 * memcpyMs times a plain copy of a buffer, a yardstick for other work on the same bytes.
 */
#include "BenchSupport.h"

#include "BitmapLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::size_t kPage = 4096;


// The background comes first, then distinct random colours. kReplacement is never drawn, and
// fillBlocksRow relies on index 0 being the background.
std::vector<Bgr> blockPalette()
{
    std::vector<Bgr> palette{kBackground};
    bench::Random random{42};
    while (palette.size() < std::size_t(kBlockColours)) {
        const std::uint64_t v = random.next();
        const Bgr c{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)};
        if (c != kReplacement && std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    }
    return palette;
}

// Checkerboard of blocks: the even squares in kBackground, the odd ones in
// the other palette colours in turn, so that every colour appears.
void fillBlocksRow(char* row, int width, int y, const std::vector<Bgr>& palette)
{
    // Rounded up, so that a partial block at the right edge counts as one.
    const int blocksPerRow = (width + kBlockSide - 1) / kBlockSide;
    const int by = y / kBlockSide;
    for (int x = 0; x < width; ++x) {
        const int bx = x / kBlockSide;
        const int block = by * blocksPerRow + bx;
        // Odd squares in a row are two blocks apart, so block / 2 steps by one. With four blocks a
        // row, blocks 1 and 3 take palette[1] and palette[2], and blocks 4 and 6 of the next row
        // palette[3] and palette[4]. The modulo leaves out the background.
        const Bgr c = (bx + by) % 2 == 0 ? palette[0] : palette[1 + (block / 2) % (kBlockColours - 1)];
        row[3 * x] = char(c.b);
        row[3 * x + 1] = char(c.g);
        row[3 * x + 2] = char(c.r);
    }
}

void fillNoiseRow(char* row, int width, Random& random)
{
    const int bytes = width * 3;
    for (int i = 0; i < bytes; i += 8) {
        const std::uint64_t v = random.next();
        // The last piece may be short: a width of 3 is 9 bytes, copied as 8 and 1, which leaves
        // the row's padding alone.
        std::memcpy(row + i, &v, std::size_t(std::min(8, bytes - i)));
    }
}

} // namespace

// Reads flag and value in pairs over the defaults passed in. An unknown flag is skipped with its
// value, and a last flag without one is ignored; std::stoi throws on text that is no number.
Options parseOptions(int argc, char** argv, const std::string& folder, std::vector<int> sizes, int runs)
{
    Options options{{}, std::move(sizes), runs};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--data") {
            options.data = value;
        } else if (flag == "--runs") {
            // At least one run, since a median needs a value.
            options.runs = std::max(1, std::stoi(value));
        } else if (flag == "--sizes") {
            options.sizes.clear();
            for (std::size_t at = 0; at < value.size();) {
                // For "512,1024" the first comma is at 3 and the next search starts at 4; finding
                // none, it is held to the length 8, and at becomes 9, which ends the loop.
                const std::size_t comma = std::min(value.find(',', at), value.size());
                options.sizes.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma + 1;
            }
        }
    }
    if (options.data.empty())
        options.data = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(options.data);
    return options;
}

const char* patternName(Pattern pattern) { return pattern == Pattern::Blocks ? "blocks" : "noise"; }

std::int64_t pixelBytesOf(int width, int height) { return vantrel::bmp::canonicalStride(width) * height; }
std::int64_t fileBytesOf(int width, int height) { return vantrel::bmp::canonicalFileSize(width, height); }

void writeTestBitmap(const std::string& path, int width, int height, Pattern pattern)
{
    const std::int64_t stride = vantrel::bmp::canonicalStride(width);
    std::uint8_t header[vantrel::bmp::kCanonicalHeaderSize];
    vantrel::bmp::writeCanonicalHeader(header, width, height);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    const std::vector<Bgr> palette = blockPalette();
    bench::Random random{7};
    // Zeroed once and reused: the fill functions write only the pixels, so the padding stays zero.
    std::vector<char> row(std::size_t(stride), '\0');
    for (int y = 0; y < height; ++y) {
        if (pattern == Pattern::Blocks)
            fillBlocksRow(row.data(), width, y, palette);
        else
            fillNoiseRow(row.data(), width, random);
        out.write(row.data(), stride);
    }
    // A failed write leaves the stream in error, so this one check covers all of them.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// `times` must not be empty. It is sorted as a copy; an even number gives the mean of the middle
// two, so 1, 2, 4, 9 gives 3.
double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double memcpyMs(const std::uint8_t* source, std::size_t size, int runs)
{
    // The target gets the source's offset within a page, so that both sides are aligned alike.
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(source) % kPage;
    // aligned_alloc() wants a multiple of the alignment: offset 16 and size 8192 round up to
    // 12288.
    const std::size_t capacity = (offset + size + kPage - 1) / kPage * kPage;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(std::aligned_alloc(kPage, capacity)), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    std::uint8_t* target = buffer.get() + offset;
    std::memcpy(target, source, size); // faults both sides in
    volatile std::uint8_t sink = 0;
    const double ms = medianMs(runs, [&](int) {
        std::memcpy(target, source, size);
        // Reading a copied byte into a volatile keeps the copy from being optimised away; size
        // must be at least 1.
        sink = sink + target[size / 2];
    });
    return ms;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Short times keep a digit more: 9.5 gives "9.50", 12.34 gives "12.3".
std::string milliseconds(double ms) { return fixed(ms, ms < 10 ? 2 : 1); }

} // namespace bench
