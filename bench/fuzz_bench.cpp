// Speed of the replacement of similar colours against memcpy of the same
// pixel bytes, in the same run: the pass alone, the whole edit as the
// document applies it (the pass, the record for undo, the picture's
// colours and the table), with one colour and with eight, flat and keeping
// the shading, and its undo, on blocks and on noise.
//
//   fuzz_bench [--data DIR] [--sizes 8192] [--runs N] [--tolerance P]

#include "BenchSupport.h"

#include "Document.h"
#include "SimilarPass.h"
#include "SimilarReplacement.h"
#include "WorkingFiles.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 7;
constexpr double kDefaultTolerance = 10;

// Eight colours to pick: the blocks' background and colours spread over
// the cube.
std::vector<Bgr> picks(std::size_t n)
{
    std::vector<Bgr> colours{bench::kBackground};
    for (std::size_t i = 1; i < n; ++i)
        colours.push_back({std::uint8_t(30 * i), std::uint8_t(255 - 29 * i), std::uint8_t(97 * i)});
    return colours;
}

ColourMap mapOf(const std::vector<Bgr>& from)
{
    ColourMap map;
    for (const Bgr& c : from)
        map.add(c, bench::kReplacement);
    return map;
}

void line(const std::string& what, double ms, double copyMs)
{
    std::printf("fuzz %s: %s ms, %s x memcpy\n", what.c_str(), bench::milliseconds(ms).c_str(),
                bench::fixed(ms / copyMs, 2).c_str());
    std::fflush(stdout);
}

void benchPicture(const bench::Options& options, double tolerance, int side, bench::Pattern pattern)
{
    const std::string name = std::string(bench::patternName(pattern)) + " " + std::to_string(side);
    const fs::path path = options.data / ("fuzz-" + name.substr(0, name.find(' ')) + "-" + std::to_string(side) + ".bmp");
    bench::writeTestBitmap(path.string(), side, pattern);

    WorkingFiles files(WorkingFiles::runtimeDirFromEnvironment(), WorkingFiles::tempDirFromEnvironment());
    Document document(files);
    document.open(QString::fromStdString(path.string()));
    const WorkingCopy& copy = document.copy();
    const std::size_t bytes = std::size_t(copy.geometry().requiredFileSize() - Geometry::kPixelArrayOffset);
    const double copyMs = bench::memcpyMs(copy.file().data(Geometry::kPixelArrayOffset), bytes, options.runs);
    std::printf("fuzz memcpy %s: %s ms of %s MiB (tolerance %s %%)\n", name.c_str(), bench::milliseconds(copyMs).c_str(),
                bench::fixed(double(bytes) / (1 << 20)).c_str(), bench::fixed(tolerance).c_str());

    const std::int32_t reach = SimilarColours::reachOf(tolerance);
    for (const std::size_t colours : {std::size_t(1), std::size_t(8)}) {
        for (const auto way : {SimilarColours::Way::Flat, SimilarColours::Way::KeepShading}) {
            const SimilarColours similar(mapOf(picks(colours)), reach, way);
            const std::string what = std::to_string(colours) + (colours == 1 ? " colour " : " colours ")
                + (way == SimilarColours::Way::Flat ? "flat " : "keeping shading ") + name;
            // The pass alone, each run on the picture as it was: the
            // record puts it back between runs.
            std::int64_t rewritten = 0;
            std::vector<double> passTimes;
            for (int run = -1; run < options.runs; ++run) {
                SimilarRecord record;
                const double ms = bench::elapsedMs([&] {
                    rewritten = similarPass(const_cast<MappedFile&>(copy.file()), copy.geometry(), similar, &record);
                });
                putBack(const_cast<MappedFile&>(copy.file()), copy.geometry(), record);
                if (run >= 0)
                    passTimes.push_back(ms);
            }
            line("pass " + what, bench::medianOf(passTimes), copyMs);
            // The edit, and its undo, through the document.
            std::vector<double> applyTimes, undoTimes;
            std::int64_t colourCount = 0;
            for (int run = -1; run < options.runs; ++run) {
                const double applyMs
                    = bench::elapsedMs([&] { document.apply(std::make_unique<SimilarReplacement>(similar)); });
                colourCount = static_cast<const SimilarReplacement&>(document.history().stepToUndo()).coloursRewritten();
                const double undoMs = bench::elapsedMs([&] { document.undo(); });
                if (run >= 0) {
                    applyTimes.push_back(applyMs);
                    undoTimes.push_back(undoMs);
                }
            }
            line("edit " + what, bench::medianOf(applyTimes), copyMs);
            line("undo " + what, bench::medianOf(undoTimes), copyMs);
            std::printf("  (%lld pixels in %lld colours)\n", static_cast<long long>(rewritten),
                        static_cast<long long>(colourCount));
        }
    }
    document.close();
    files.remove();
    fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double tolerance = kDefaultTolerance;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tolerance") == 0 && i + 1 < argc)
            tolerance = std::atof(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    const bench::Options options
        = bench::parseOptions(int(rest.size()), rest.data(), "vantrel-fuzz-bench", {8192}, kDefaultRuns);
    for (const int side : options.sizes)
        for (const auto pattern : {bench::Pattern::Blocks, bench::Pattern::Noise})
            benchPicture(options, tolerance, side, pattern);
    return 0;
}
