// Painting the picture area, at fit and at 1:1, on a view the size of a
// 1920 x 1080 screen's picture area, offscreen. Each figure is a ratio to
// memcpy of the bytes the view shows (its device pixels, three bytes
// each), timed in the same run: the cost should follow the screen, not
// the picture. Three figures a line: the whole paint (sampling and Qt
// drawing it into the window's backing store), the sampling alone, and
// the first paint after the file is mapped afresh (its page faults). The
// `fuzz preview` lines give the paint with the marks of the pixels within
// 10 % of a colour against the plain paint of the same run, on blocks and
// on noise (where every sample is another colour).
//
//   view_bench [--data DIR] [--runs N] [--sizes 8192]
//   view_bench --huge [--data DIR]    also 32768 x 16384

#include "BenchSupport.h"

#include "BitmapLayout.h"
#include "MappedFile.h"
#include "PictureView.h"
#include "SimilarColours.h"
#include "ZoomedRows.h"

#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 15;
// The picture area of a maximized window on a 1920 x 1080 screen.
constexpr int kViewWidth = 1918, kViewHeight = 758;
constexpr int kHugeWidth = 32768, kHugeHeight = 16384;

CanonicalPixels pixelsOf(const MappedFile& file, int width, int height)
{
    return {file.data(bmp::kCanonicalHeaderSize), width, height};
}

struct Figures {
    double paint, sample, first, memcpy;
    std::int64_t shownBytes;
    double marked;      // the paint with the marks of a preview, each one marking afresh
    double markedAgain; // the same part painted again, as the marks stay
};

// Times the view at `zoom` (fit when empty), scrolled to the middle.
Figures measure(const std::string& path, int width, int height, std::optional<Zoom> zoom, int runs)
{
    auto file = std::make_unique<MappedFile>(path, MappedFile::Access::Read);
    PictureView view(nullptr);
    view.resize(kViewWidth, kViewHeight);
    view.show();
    QApplication::processEvents();
    const auto place = [&](PictureView& v, const MappedFile& f) {
        v.setPicture(pixelsOf(f, width, height));
        if (zoom)
            v.setZoom(*zoom);
        else
            v.zoomToFit();
        v.scrollTo(QPoint(v.horizontalScrollBar()->maximum() / 2, v.verticalScrollBar()->maximum() / 2));
    };

    // The first paint on a fresh mapping: every page it reads is a fault.
    place(view, *file);
    const double first = bench::elapsedMs([&] { view.viewport()->repaint(); });

    const double paint = bench::medianMs(runs, [&](int) { view.viewport()->repaint(); });
    ColourMap picked;
    picked.add(bench::kBackground, bench::kBackground);
    const SimilarColours marks(picked, SimilarColours::reachOf(10), SimilarColours::Way::Flat);
    std::vector<double> markedTimes;
    for (int run = 0; run < runs; ++run) {
        view.setMarks(marks); // marked afresh
        markedTimes.push_back(bench::elapsedMs([&] { view.viewport()->repaint(); }));
    }
    const double marked = bench::medianOf(markedTimes);
    const double markedAgain = bench::medianMs(runs, [&](int) { view.viewport()->repaint(); });
    view.setMarks(std::nullopt);

    // The sampling alone, into a buffer the size of the view.
    const qreal d = view.devicePixelRatioF();
    const QSize device = view.viewport()->size() * d;
    const Zoom z = view.zoom();
    const int shownWidth = int(std::min<std::int64_t>(device.width(), z.extent(width)));
    const int shownHeight = int(std::min<std::int64_t>(device.height(), z.extent(height)));
    const QPoint at = view.scrollPosition();
    std::vector<std::uint8_t> out(std::size_t(shownWidth) * kOutBytes * std::size_t(shownHeight));
    std::vector<std::int64_t> columns;
    const CanonicalPixels pixels = pixelsOf(*file, width, height);
    const double sample = bench::medianMs(runs, [&](int) {
        sampleZoomed(pixels, z, at.x(), at.y(), shownWidth, shownHeight, out.data(), std::ptrdiff_t(shownWidth) * kOutBytes,
                     columns);
    });

    const std::int64_t shownBytes = std::int64_t(shownWidth) * 3 * shownHeight;
    const double copy = bench::memcpyMs(file->data(bmp::kCanonicalHeaderSize), std::size_t(shownBytes), runs);
    return {paint, sample, first, copy, shownBytes, marked, markedAgain};
}

void report(const char* label, const Figures& f)
{
    std::printf("  %-22s paint %8s ms = %5s x memcpy   sampling alone %5s x   first paint %6s x"
                "   (memcpy of the %.1f MB shown: %s ms)\n",
                label, bench::milliseconds(f.paint).c_str(), bench::fixed(f.paint / f.memcpy, 2).c_str(),
                bench::fixed(f.sample / f.memcpy, 2).c_str(), bench::fixed(f.first / f.memcpy, 2).c_str(),
                double(f.shownBytes) / 1e6, bench::milliseconds(f.memcpy).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool huge = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--huge")
            huge = true;
        else
            rest.push_back(argv[i]);
    }
    const bench::Options options =
        bench::parseOptions(int(rest.size()), rest.data(), "vantrel-bench", {8192}, kDefaultRuns);
    QApplication app(argc, argv);

    std::vector<std::pair<int, int>> sizes;
    for (int side : options.sizes)
        sizes.emplace_back(side, side);
    if (huge)
        sizes.emplace_back(kHugeWidth, kHugeHeight);

    std::printf("view of %d x %d device pixels, offscreen; medians of %d paints\n", kViewWidth, kViewHeight,
                options.runs);
    for (const auto& [width, height] : sizes) {
        const fs::path path = options.data / ("view-blocks-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        if (!fs::exists(path) || std::int64_t(fs::file_size(path)) != bench::fileBytesOf(width, height))
            bench::writeTestBitmap(path.string(), width, height, bench::Pattern::Blocks);
        std::printf("%d x %d (%.0f MiB)\n", width, height, double(bench::fileBytesOf(width, height)) / (1 << 20));
        const Figures fit = measure(path.string(), width, height, std::nullopt, options.runs);
        report("fit", fit);
        const Figures actual = measure(path.string(), width, height, Zoom{}, options.runs);
        report("1:1, the middle", actual);
        const fs::path noise = options.data / ("view-noise-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        if (!fs::exists(noise) || std::int64_t(fs::file_size(noise)) != bench::fileBytesOf(width, height))
            bench::writeTestBitmap(noise.string(), width, height, bench::Pattern::Noise);
        const Figures noiseFit = measure(noise.string(), width, height, std::nullopt, options.runs);
        const Figures noiseActual = measure(noise.string(), width, height, Zoom{}, options.runs);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        for (const auto& [label, f] : {std::pair{"fit blocks", fit}, std::pair{"1:1 blocks", actual},
                                       std::pair{"fit noise", noiseFit}, std::pair{"1:1 noise", noiseActual}})
            std::printf("fuzz preview %s %s: paint %s ms; marked afresh %s ms, %s x the plain paint; painted again %s ms, %s x\n",
                        label, size.c_str(), bench::milliseconds(f.paint).c_str(), bench::milliseconds(f.marked).c_str(),
                        bench::fixed(f.marked / f.paint, 2).c_str(), bench::milliseconds(f.markedAgain).c_str(),
                        bench::fixed(f.markedAgain / f.paint, 2).c_str());
    }
    return 0;
}
