// Speed of the passes over a mapped bitmap, each as a ratio to memcpy of
// the same pixel bytes in the same run. The mappings are warm (one untimed
// run first): this measures the passes, not page faults, which the road
// benchmark counts as part of each command.
//
//   core_bench [--data DIR] [--sizes 4096,8192] [--runs N]

#include "BenchSupport.h"

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "ColourTable.h"
#include "InvertPass.h"
#include "PixelWalk.h"
#include "ReplacePass.h"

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

struct Options {
    fs::path data;
    std::vector<int> sizes{4096, 8192};
    int runs = kDefaultRuns;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--data")
            options.data = value;
        else if (flag == "--runs")
            options.runs = std::max(1, std::stoi(value));
        else if (flag == "--sizes") {
            options.sizes.clear();
            for (std::size_t at = 0; at < value.size();) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                options.sizes.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma + 1;
            }
        }
    }
    if (options.data.empty())
        options.data = fs::temp_directory_path() / "vantrel-core-bench";
    fs::create_directories(options.data);
    return options;
}

// A bitmap opened for passes, with its geometry and a table as Open leaves
// it (reset, then filled by the scan when asked).
struct Subject {
    BitmapFile file;
    EditorState state;

    Subject(const fs::path& path, BitmapFile::Access access) : file(path.string(), access)
    {
        readGeometry(file, state);
        resetTable(state);
    }
    void freshTable()
    {
        resetTable(state);
        state.ColorCount = 0;
    }
    const std::uint8_t* pixels() const { return file.rowData(bitmap::PixelStart + 1); }
    std::size_t pixelBytes() const { return std::size_t(requiredFileSize(state) - bitmap::kHeaderSize); }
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

void benchSize(const Options& options, int side)
{
    const std::string size = std::to_string(side);
    const std::string suffix = " " + size;
    const fs::path blocks = options.data / ("core-blocks-" + size + ".bmp");
    const fs::path noise = options.data / ("core-noise-" + size + ".bmp");
    const fs::path scratch = options.data / ("core-scratch-" + size + ".bmp");
    bench::writeTestBitmap(blocks.string(), side, bench::Pattern::Blocks);
    bench::writeTestBitmap(noise.string(), side, bench::Pattern::Noise);

    Subject blockImage(blocks, BitmapFile::Access::Read);
    const double copyMs = bench::memcpyMs(blockImage.pixels(), blockImage.pixelBytes(), options.runs);
    std::printf("memcpy%s: %s ms of %s MiB\n", suffix.c_str(), bench::milliseconds(copyMs).c_str(),
                bench::fixed(double(blockImage.pixelBytes()) / (1 << 20)).c_str());
    const Report report(copyMs);

    for (const auto& [name, path] : {std::pair{"blocks", blocks}, std::pair{"noise", noise}}) {
        Subject image(path, BitmapFile::Access::Read);
        const double ms = warmMedian(options.runs, [&](int) {
            image.freshTable();
            scanPass(image.file, image.state);
        });
        report.line(std::string("scan ") + name + suffix, ms);
        std::printf("  (%d colours listed)\n", int(image.state.ColorCount));
    }

    {
        volatile unsigned sink = 0;
        const double ms = warmMedian(options.runs, [&](int) {
            unsigned sum = 0;
            walkPixels(blockImage.state, [&](PixelPositions p) {
                sum += blockImage.file.readByte(p.blue) ^ blockImage.file.readByte(p.green)
                    ^ blockImage.file.readByte(p.red);
            });
            sink = sum;
        });
        report.line("walk read" + suffix, ms);
    }

    fs::copy_file(blocks, scratch, fs::copy_options::overwrite_existing);
    {
        Subject image(scratch, BitmapFile::Access::ReadWrite);
        const double ms = warmMedian(options.runs, [&](int) {
            walkPixels(image.state, [&](PixelPositions p) {
                image.file.writeByte(p.blue, image.file.readByte(p.red));
                image.file.writeByte(p.green, std::uint8_t(~image.file.readByte(p.green)));
                image.file.writeByte(p.red, image.file.readByte(p.blue));
            });
        });
        report.line("walk write" + suffix, ms);
    }

    // Entry 0 is the background, entry 1 the replacement colour: the runs
    // turn one into the other and back, so each rewrites half the pixels.
    fs::copy_file(blocks, scratch, fs::copy_options::overwrite_existing);
    {
        Subject image(scratch, BitmapFile::Access::ReadWrite);
        EditorState& s = image.state;
        for (const bench::Bgr c : {bench::kBackground, bench::kReplacement}) {
            s.PixB = c.b, s.PixG = c.g, s.PixR = c.r;
            findOrAdd(s);
        }
        const double ms = warmMedian(options.runs, [&](int run) {
            const bench::Bgr to = run % 2 == 0 ? bench::kReplacement : bench::kBackground;
            s.NewB = to.b, s.NewG = to.g, s.NewR = to.r;
            replacePass(image.file, s, run % 2 == 0 ? 0 : 1);
        });
        report.line("replace" + suffix, ms);
    }

    for (const auto& [name, path] : {std::pair{"blocks", blocks}, std::pair{"noise", noise}}) {
        fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
        Subject image(scratch, BitmapFile::Access::ReadWrite);
        const double ms = warmMedian(options.runs, [&](int) { invertPass(image.file, image.state); });
        report.line(std::string("invert ") + name + suffix, ms);
    }
    for (const fs::path& path : {blocks, noise, scratch})
        fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    for (const int side : options.sizes)
        benchSize(options, side);
    return 0;
}
