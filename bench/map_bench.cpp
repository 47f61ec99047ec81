// Speed of the colour map's pass against memcpy of the same pixel bytes and
// against the replace pass doing the same job, in the same run, on a warm
// mapping: one colour (the replace pass's own job), a swap, a cycle of
// three, and 24 colours (through the lookup), each with what it rewrote
// kept for undo as the edit keeps it, and without.
//
//   map_bench [--data DIR] [--sizes 4096,8192] [--runs N]

#include "BenchSupport.h"

#include "ColourMapPass.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "PixelSet.h"
#include "ReplacePass.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 7;

double warmMedian(int runs, const std::function<void(int)>& pass)
{
    pass(-1);
    return bench::medianMs(runs, pass);
}

// A map and the same map turned back, so that runs alternate between them
// and each rewrites the same pixels.
struct MapPair {
    ColourMap forth, back;
};

MapPair cycleOf(const std::vector<Bgr>& colours)
{
    MapPair maps;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Bgr& next = colours[(i + 1) % colours.size()];
        maps.forth.add(colours[i], next);
        maps.back.add(next, colours[i]);
    }
    return maps;
}

std::string manyName(std::size_t colours)
{
    char name[32];
    std::snprintf(name, sizeof name, "cycle of %zu", colours);
    return name;
}

void benchSize(const bench::Options& options, int side)
{
    char text[64];
    std::snprintf(text, sizeof text, " %d", side);
    const std::string suffix = text;
    std::snprintf(text, sizeof text, "map-blocks-%d.bmp", side);
    const fs::path path = options.data / text;
    bench::writeTestBitmap(path.string(), side, bench::Pattern::Blocks);
    MappedFile file(path.string(), MappedFile::Access::ReadWrite);
    const Geometry g = readGeometry(file);
    const std::size_t bytes = std::size_t(g.requiredFileSize() - Geometry::kPixelArrayOffset);
    const double copyMs = bench::memcpyMs(file.data(Geometry::kPixelArrayOffset), bytes, options.runs);

    // The first stored row holds the background and a few block colours.
    std::vector<Bgr> rowColours;
    for (std::int32_t x = 0; x < g.width() && rowColours.size() < 24; ++x) {
        const Bgr c = Bgr::at(file.data(Geometry::kPixelArrayOffset + 3 * x));
        if (std::find(rowColours.begin(), rowColours.end(), c) == rowColours.end())
            rowColours.push_back(c);
    }

    const Bgr background = bench::kBackground, replacement = bench::kReplacement;
    const double replaceMs = warmMedian(options.runs, [&](int run) {
        PixelSet rewritten(g.pixelCount());
        const bool forth = run % 2 == 0;
        replacePass(file, g, forth ? background : replacement, forth ? replacement : background, &rewritten);
    });
    std::printf("memcpy%s: %s ms; replace%s: %s ms, %s x memcpy\n", suffix.c_str(), bench::milliseconds(copyMs).c_str(),
                suffix.c_str(), bench::milliseconds(replaceMs).c_str(), bench::fixed(replaceMs / copyMs, 2).c_str());

    MapPair one;
    one.forth.add(background, replacement);
    one.back.add(replacement, background);
    const std::pair<std::string, MapPair> cases[] = {
        {"one colour", one},
        {"swap", cycleOf({rowColours[0], rowColours[1]})},
        {"cycle of 3", cycleOf({rowColours[0], rowColours[1], rowColours[2]})},
        {manyName(rowColours.size()), cycleOf(rowColours)},
    };
    for (const auto& [name, maps] : cases) {
        const double kept = warmMedian(options.runs, [&, &maps = maps](int run) {
            const ColourMap& map = run % 2 == 0 ? maps.forth : maps.back;
            std::vector<PixelSet> rewritten(map.size(), PixelSet(g.pixelCount()));
            colourMapPass(file, g, map, &rewritten);
        });
        const double bare = warmMedian(options.runs, [&, &maps = maps](int run) {
            colourMapPass(file, g, run % 2 == 0 ? maps.forth : maps.back);
        });
        std::printf("map %s%s: kept for undo %s ms, %s x memcpy, %s x replace; not kept %s ms, %s x memcpy\n", name.c_str(),
                    suffix.c_str(), bench::milliseconds(kept).c_str(), bench::fixed(kept / copyMs, 2).c_str(),
                    bench::fixed(kept / replaceMs, 2).c_str(), bench::milliseconds(bare).c_str(),
                    bench::fixed(bare / copyMs, 2).c_str());
    }
    fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::parseOptions(argc, argv, "vantrel-map-bench", {4096, 8192}, kDefaultRuns);
    for (const int side : options.sizes)
        benchSize(options, side);
    return 0;
}
