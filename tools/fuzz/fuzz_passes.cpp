// Arbitrary bytes written as a file and handed to the geometry read. It
// must accept exactly the files that hold the rows their header promises;
// on an accepted file the scan, replace (and the paint that undoes it),
// similar colours (and the record that undoes it) and invert passes run, and each must leave exactly the file, the table and
// the counts that a plain model, one pixel at a time over a copy of the
// bytes, gives. Any difference, including a byte changed outside the pixel
// rows, aborts the run so that libFuzzer keeps the input.
//
// An input that starts with "TILE" is a picture described in a few bytes,
// so that the fuzzer reaches pictures large enough for the passes to share
// them out between threads: a 16-bit width and height (up to 2048 x 2048,
// four million pixels), then bytes repeated over the whole pixel array,
// row fill included.

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "FuzzInput.h"
#include "ColourTable.h"
#include "Geometry.h"
#include "InvertPass.h"
#include "MappedFile.h"
#include "PixelSet.h"
#include "ReplacePass.h"
#include "ScanPass.h"
#include "SimilarPass.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


using namespace vantrel;

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_passes: %s\n", what);
    std::abort();
}

// The file each input is written to.
FuzzInput& input()
{
    static FuzzInput file("fuzz_passes");
    return file;
}

std::int32_t int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return std::int32_t(std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8
                        | std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24);
}

// The passes as plainly as they can be written, over a copy of the file.
struct Model {
    std::vector<std::uint8_t> bytes;
    std::int64_t width = 0, height = 0, stride = 0;
    std::vector<ColourValue> table;
    std::unordered_set<ColourValue> listed;

    // Whether the geometry read must accept the file, and its geometry.
    bool acceptable()
    {
        if (bytes.size() < std::size_t(bmp::kCanonicalHeaderSize))
            return false;
        width = int32At(bytes, 18);
        height = int32At(bytes, 22);
        const std::int64_t rowBytes = width * 3;
        if (rowBytes > INT32_MAX || rowBytes < INT32_MIN)
            return false;
        stride = rowBytes + (rowBytes % 4 == 0 ? 0 : 4 - rowBytes % 4);
        return width < 1 || height < 1 || std::int64_t(bytes.size()) >= bmp::kCanonicalHeaderSize + stride * height;
    }

    template <typename Step>
    void eachPixel(Step step)
    {
        if (width < 1)
            return;
        for (std::int64_t row = 0; row < height; ++row)
            for (std::int64_t x = 0; x < width; ++x)
                step(bytes.data() + bmp::kCanonicalHeaderSize + row * stride + 3 * x);
    }

    void scan()
    {
        eachPixel([&](const std::uint8_t* p) {
            const ColourValue c = makeColour(p[2], p[1], p[0]);
            if (table.size() < std::size_t(kTableSize) && listed.insert(c).second)
                table.push_back(c);
        });
    }

    // The pixels of each colour now, and how many colours there are.
    std::unordered_map<ColourValue, std::int64_t> counts()
    {
        std::unordered_map<ColourValue, std::int64_t> pixels;
        eachPixel([&](const std::uint8_t* p) { ++pixels[makeColour(p[2], p[1], p[0])]; });
        return pixels;
    }

    void replace(ColourValue from, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        eachPixel([&](std::uint8_t* p) {
            if (makeColour(p[2], p[1], p[0]) == from) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        });
    }

    // Each pixel within reach of an entry takes the nearest one's
    // mapping (the first on a tie): its `to`, or moved by to - from.
    void similar(const std::vector<std::pair<Bgr, Bgr>>& entries, std::int32_t reach, bool keepShading)
    {
        eachPixel([&](std::uint8_t* p) {
            int best = -1;
            std::int32_t bestDistance = 0;
            for (std::size_t k = 0; k < entries.size(); ++k) {
                const Bgr f = entries[k].first;
                const std::int32_t d = (p[0] - f.b) * (p[0] - f.b) + (p[1] - f.g) * (p[1] - f.g) + (p[2] - f.r) * (p[2] - f.r);
                if (d <= reach && (best < 0 || d < bestDistance)) {
                    best = int(k);
                    bestDistance = d;
                }
            }
            if (best < 0)
                return;
            const auto& [from, to] = entries[std::size_t(best)];
            const auto moved = [](int v, int by) { return std::uint8_t(v + by < 0 ? 0 : v + by > 255 ? 255 : v + by); };
            p[0] = keepShading ? moved(p[0], to.b - from.b) : to.b;
            p[1] = keepShading ? moved(p[1], to.g - from.g) : to.g;
            p[2] = keepShading ? moved(p[2], to.r - from.r) : to.r;
        });
    }

    void invert()
    {
        eachPixel([](std::uint8_t* p) {
            std::uint8_t b = p[0], g = p[1], r = p[2];
            if (b == g && g == r) {
                b = std::uint8_t(255 - b);
                g = std::uint8_t(255 - g);
                r = std::uint8_t(255 - r);
            }
            p[0] = r;
            p[1] = g;
            p[2] = b;
        });
    }
};

void compareTable(const EditorState& s, Model& model, const char* after)
{
    const auto counts = model.counts();
    bool same = s.ColorCount == std::int64_t(model.table.size()) && s.Present.distinct() == std::int64_t(counts.size());
    for (int i = 0; same && i < s.ColorCount; ++i) {
        const ColourValue c = model.table[std::size_t(i)];
        const auto found = counts.find(c);
        same = entryColour(s, i) == c && s.Listed.pixels(c) == (found == counts.end() ? 0 : found->second);
    }
    for (int i = s.ColorCount; same && i < kTableSize; ++i)
        same = s.RedTab[std::size_t(i)] == EmptyMark && s.GreenTab[std::size_t(i)] == EmptyMark
            && s.BlueTab[std::size_t(i)] == EmptyMark;
    if (!same) {
        std::fprintf(stderr, "fuzz_passes: the table after %s differs from the model's\n", after);
        std::abort();
    }
}

void compareFile(const MappedFile& file, const Model& model, const char* after)
{
    if (file.size() != std::int64_t(model.bytes.size())
        || (file.size() > 0 && std::memcmp(file.data(), model.bytes.data(), model.bytes.size()) != 0)) {
        std::fprintf(stderr, "fuzz_passes: the file after %s differs from the model's\n", after);
        std::abort();
    }
}

constexpr std::uint8_t kTiled[4] = {'T', 'I', 'L', 'E'};
constexpr std::size_t kTiledHeader = 8;
constexpr std::int32_t kLargestSide = 2048;

// The canonical bitmap a tiled input describes, or nothing when it is too
// short to describe one.
std::optional<std::vector<std::uint8_t>> untiled(const std::uint8_t* data, std::size_t size)
{
    if (size < kTiledHeader + 1 || std::memcmp(data, kTiled, sizeof kTiled) != 0)
        return std::nullopt;
    const std::int32_t width = 1 + (data[4] | data[5] << 8) % kLargestSide;
    const std::int32_t height = 1 + (data[6] | data[7] << 8) % kLargestSide;
    std::vector<std::uint8_t> bytes(std::size_t(bmp::canonicalFileSize(width, height)));
    bmp::writeCanonicalHeader(bytes.data(), width, height);
    const std::uint8_t* pattern = data + kTiledHeader;
    const std::size_t patternSize = size - kTiledHeader;
    for (std::size_t i = bmp::kCanonicalHeaderSize, p = 0; i < bytes.size(); ++i, p = p + 1 == patternSize ? 0 : p + 1)
        bytes[i] = pattern[p];
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Model model;
    if (const auto picture = untiled(data, size)) {
        model.bytes = *picture;
    } else if (size >= sizeof kTiled && std::memcmp(data, kTiled, sizeof kTiled) == 0) {
        return 0;
    } else {
        model.bytes.assign(data, data + size);
    }
    input().write(model.bytes.data(), model.bytes.size());
    const bool acceptable = model.acceptable();

    // One state for every run, emptied as the program empties it, which also
    // keeps the set of listed colours in step.
    static EditorState& s = *new EditorState;
    resetTable(s);
    s.ColorCount = 0;

    std::optional<MappedFile> opened;
    Geometry g;
    try {
        opened.emplace(input().path(), MappedFile::Access::ReadWrite);
        g = readGeometry(*opened);
    } catch (const BitmapError&) {
        if (acceptable)
            fault("the geometry read refused a file that holds its rows");
        return 0;
    }
    if (!acceptable)
        fault("the geometry read accepted a file that does not hold its rows");
    MappedFile& file = *opened;
    if (g.RowBytes != model.width * 3 || g.ImgHeight != model.height || (g.RowBytes > 0 && g.stride() != model.stride))
        fault("the geometry read gave another geometry");

    scanPass(file, g, s);
    model.scan();
    compareTable(s, model, "the scan");
    compareFile(file, model, "the scan");

    if (s.ColorCount > 0) {
        // The replaced entry and the new colour come from the input's last
        // bytes, so that the fuzzer steers them too.
        const int entry = data[size - 1] % s.ColorCount;
        const Bgr from = Bgr::of(entryColour(s, entry)), to{data[size - 2], data[size - 3], data[size - 4]};
        std::vector<std::uint8_t> other = model.bytes; // as before the replacement
        PixelSet rewritten(g.pixelCount());
        const std::int64_t count = replacePass(file, g, from, to, &rewritten);
        model.replace(from.colour(), to.b, to.g, to.r);
        compareFile(file, model, "the replacement");
        if (count != rewritten.size())
            fault("the replacement kept another number of pixels than it rewrote");
        // Painting what it rewrote takes it back, and does it again.
        paintPass(file, g, rewritten, from);
        std::swap(model.bytes, other);
        compareFile(file, model, "the undo of the replacement");
        std::swap(model.bytes, other);
        paintPass(file, g, rewritten, to);
        compareFile(file, model, "the redo of the replacement");
    }

    if (s.ColorCount > 0 && size >= 8) {
        // Up to three of the table's colours, a tolerance and a way from
        // the input's last bytes.
        std::vector<std::pair<Bgr, Bgr>> entries;
        ColourMap map;
        for (int k = 0; k < 1 + data[size - 5] % 3; ++k) {
            const Bgr from = Bgr::of(entryColour(s, (data[size - 6] + 7 * k) % s.ColorCount));
            const Bgr to{std::uint8_t(data[size - 7] + k), data[size - 2], data[size - 3]};
            if (map.add(from, to))
                entries.push_back({from, to});
        }
        const std::int32_t reach = SimilarColours::reachOf(data[size - 8] % 101);
        const bool keepShading = data[size - 5] & 0x80;
        const SimilarColours similar(map, reach, keepShading ? SimilarColours::Way::KeepShading : SimilarColours::Way::Flat);
        std::vector<std::uint8_t> other = model.bytes;
        const std::int64_t counted = countSimilar(file, g, similar);
        SimilarRecord record;
        const std::int64_t count = similarPass(file, g, similar, &record);
        model.similar(entries, reach, keepShading);
        compareFile(file, model, "the replacement of similar colours");
        if (count != counted || count != record.pixels() || !record.fits(g.width(), g.ImgHeight))
            fault("the replacement of similar colours counted or kept another number of pixels than it rewrote");
        putBack(file, g, record);
        std::swap(model.bytes, other);
        compareFile(file, model, "the undo of the replacement of similar colours");
        std::swap(model.bytes, other);
        similarPass(file, g, similar);
        compareFile(file, model, "the redo of the replacement of similar colours");
    }

    invertPass(file, g);
    model.invert();
    compareFile(file, model, "the invert");

    // A second scan without a reset appends only the colours not yet
    // listed, and counts afresh.
    scanPass(file, g, s);
    model.scan();
    compareTable(s, model, "a second scan");
    return 0;
}
