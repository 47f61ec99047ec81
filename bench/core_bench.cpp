// Speed of the passes over a mapped bitmap, each as a ratio to memcpy of
// the same pixel bytes in the same run. The mappings are warm (one untimed
// run first): this measures the passes, not page faults, which the road
// benchmark counts as part of each command.
//
//   core_bench [--data DIR] [--sizes 4096,8192] [--runs N]

#include "BenchSupport.h"

#include "ColourTable.h"
#include "Geometry.h"
#include "InvertPass.h"
#include "MappedFile.h"
#include "PixelSet.h"
#include "ReplacePass.h"
#include "ScanPass.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 7;

// A bitmap mapped for passes, with its geometry and a table as Open leaves
// it.
struct Subject {
    MappedFile file;
    Geometry geometry;
    EditorState state;

    Subject(const fs::path& path, MappedFile::Access access)
        : file(path.string(), access), geometry(readGeometry(file))
    {
        resetTable(state);
    }
    void freshTable()
    {
        resetTable(state);
        state.ColorCount = 0;
    }
    const std::uint8_t* pixels() const { return file.data(Geometry::kPixelArrayOffset); }
    std::size_t pixelBytes() const { return std::size_t(geometry.requiredFileSize() - Geometry::kPixelArrayOffset); }
};

class Report {
public:
    explicit Report(double memcpyMs) : memcpyMs_(memcpyMs) {}
    void line(const std::string& pass, double ms) const
    {
        std::printf("%s: %s ms, %s x memcpy\n", pass.c_str(), bench::milliseconds(ms).c_str(),
                    bench::fixed(ms / memcpyMs_, 2).c_str());
        std::fflush(stdout);
    }

private:
    double memcpyMs_;
};

// One untimed run to fault the mapping in, then the median of `runs`.
double warmMedian(int runs, const std::function<void(int)>& pass)
{
    pass(-1);
    return bench::medianMs(runs, pass);
}

void benchSize(const bench::Options& options, int side)
{
    const std::string size = std::to_string(side);
    const std::string suffix = " " + size;
    const fs::path blocks = options.data / ("core-blocks-" + size + ".bmp");
    const fs::path noise = options.data / ("core-noise-" + size + ".bmp");
    const fs::path scratch = options.data / ("core-scratch-" + size + ".bmp");
    bench::writeTestBitmap(blocks.string(), side, bench::Pattern::Blocks);
    bench::writeTestBitmap(noise.string(), side, bench::Pattern::Noise);

    Subject blockImage(blocks, MappedFile::Access::Read);
    const double copyMs = bench::memcpyMs(blockImage.pixels(), blockImage.pixelBytes(), options.runs);
    std::printf("memcpy%s: %s ms of %s MiB\n", suffix.c_str(), bench::milliseconds(copyMs).c_str(),
                bench::fixed(double(blockImage.pixelBytes()) / (1 << 20)).c_str());
    const Report report(copyMs);

    // The scan lists the table and counts every colour of the whole picture.
    for (const auto& [name, path] : {std::pair{"blocks", blocks}, std::pair{"noise", noise}}) {
        Subject image(path, MappedFile::Access::Read);
        const double ms = warmMedian(options.runs, [&](int) {
            image.freshTable();
            scanPass(image.file, image.geometry, image.state);
        });
        report.line(std::string("scan and count ") + name + suffix, ms);
        std::printf("  (%d colours listed, %lld distinct)\n", int(image.state.ColorCount),
                    static_cast<long long>(image.state.Present.distinct()));
    }

    // The background becomes the replacement colour and back, so that each
    // run rewrites half the pixels; what it rewrote is kept, as for undo,
    // and painted back.
    fs::copy_file(blocks, scratch, fs::copy_options::overwrite_existing);
    {
        Subject image(scratch, MappedFile::Access::ReadWrite);
        const Bgr background = bench::kBackground, replacement = bench::kReplacement;
        std::int64_t kept = 0;
        const double ms = warmMedian(options.runs, [&](int run) {
            PixelSet rewritten(image.geometry.pixelCount());
            const bool forth = run % 2 == 0;
            replacePass(image.file, image.geometry, forth ? background : replacement,
                        forth ? replacement : background, &rewritten);
            kept = rewritten.bytes();
        });
        report.line("replace" + suffix, ms);
        std::printf("  (%s KiB kept for undo)\n", bench::fixed(double(kept) / 1024).c_str());

        // A fresh copy: half of it in the background colour again.
        fs::copy_file(blocks, scratch, fs::copy_options::overwrite_existing);
        PixelSet rewritten(image.geometry.pixelCount());
        replacePass(image.file, image.geometry, background, replacement, &rewritten);
        const double paintMs = warmMedian(options.runs, [&](int run) {
            paintPass(image.file, image.geometry, rewritten, run % 2 == 0 ? background : replacement);
        });
        report.line("undo or redo paint" + suffix, paintMs);
    }

    for (const auto& [name, path] : {std::pair{"blocks", blocks}, std::pair{"noise", noise}}) {
        fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
        Subject image(scratch, MappedFile::Access::ReadWrite);
        const double ms = warmMedian(options.runs, [&](int) { invertPass(image.file, image.geometry); });
        report.line(std::string("invert ") + name + suffix, ms);
    }
    for (const fs::path& path : {blocks, noise, scratch})
        fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::parseOptions(argc, argv, "vantrel-core-bench", {4096, 8192}, kDefaultRuns);
    for (const int side : options.sizes)
        benchSize(options, side);
    return 0;
}
