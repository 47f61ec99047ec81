// Open and Save of a 32-bit bitmap with alpha, through the document as the
// window and vantrel-batch take them (the Open with its colour count, the
// Save synced), against cp of the same file (and cp then sync, for the
// Save) in the same run; and the same road for the 24-bit file of the same
// colours, for what the alpha plane adds. The last line is the peak
// resident memory against the 32-bit file.
//
//   alpha_bench [--data DIR] [--sizes 4096,8192] [--runs N]

#include "BenchSupport.h"
#include "PeerTools.h"

#include "AlphaBitmapWriter.h"
#include "BitmapLayout.h"
#include "BitmapWriter.h"
#include "Document.h"
#include "FileDescriptor.h"
#include "MappedFile.h"
#include "PictureWriter.h"
#include "WorkingFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/resource.h>
#include <fcntl.h>

#include <cstdio>
#include <vector>

using bench::fail;
using bench::runTool;

namespace {

constexpr int kBytesPerMiB = 1 << 20;

// The 32-bit file of the 24-bit test picture at `from`, with an alpha that
// runs through every value across the picture (a sprite's soft edges, a
// gradient) and is 0 in a quarter of it.
void writeAlphaFile(const std::string& from, const std::string& to, int side)
{
    const vantrel::MappedFile source(from, vantrel::MappedFile::Access::Read);
    const vantrel::CanonicalPixels rows{source.data(vantrel::bmp::kCanonicalHeaderSize), side, side};
    std::vector<std::uint8_t> alpha(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha[std::size_t(y) * std::size_t(side) + std::size_t(x)] =
                x < side / 2 && y < side / 2 ? 0 : std::uint8_t((x + y) & 0xff);
    const vantrel::FileDescriptor fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        fail(QString::fromStdString("cannot write " + to));
    vantrel::writeAlphaBitmap(rows, {alpha.data(), side, side}, {}, to, [&](const std::uint8_t* bytes, std::size_t size) {
        vantrel::writeAll(fd.get(), bytes, size, to);
    });
}

struct Road {
    double open = 0, save = 0;
};

// The median Open and Save of `source` through a document of its own
// working folder.
Road timeRoad(const QString& source, const QString& saved, const QString& folder, int runs, bool alpha)
{
    std::vector<double> opens, saves;
    for (int run = 0; run < runs; ++run) {
        vantrel::WorkingFiles files(QFile::encodeName(folder).toStdString());
        vantrel::Document document(files);
        opens.push_back(bench::elapsedMs([&] { document.open(source); }));
        if ((document.copy().alpha() != nullptr) != alpha)
            fail(source + (alpha ? " opened without its alpha" : " opened with an alpha plane"));
        saves.push_back(bench::elapsedMs([&] { document.saveTo(saved, vantrel::BitmapFileWriter()); }));
        if (QFileInfo(saved).size() != QFileInfo(source).size())
            fail(saved + " is not the size of " + source);
    }
    return {bench::medianOf(opens), bench::medianOf(saves)};
}

struct Copies {
    double cp = 0, cpSync = 0;
};

Copies timeCopies(const QString& source, const QString& copy, int runs)
{
    Copies c;
    c.cp = bench::medianMs(runs, [&](int) { runTool("cp", {"--reflink=never", source, copy}); });
    c.cpSync = bench::medianMs(runs, [&](int) {
        runTool("cp", {"--reflink=never", source, copy});
        runTool("sync", {copy});
    });
    QFile::remove(copy);
    return c;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv, "vantrel-alpha-bench", {4096, 8192}, 5);
    const QDir data(QString::fromStdString(options.data.string()));
    const QString folder = data.filePath("work");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    double largestMiB = 0;
    for (const int side : options.sizes) {
        const QString opaque = data.filePath(QString("alpha-source-%1.bmp").arg(side));
        const QString withAlpha = data.filePath(QString("alpha-%1.bmp").arg(side));
        const QString saved = data.filePath("alpha-saved.bmp");
        bench::writeTestBitmap(opaque.toStdString(), side, bench::Pattern::Blocks);
        writeAlphaFile(opaque.toStdString(), withAlpha.toStdString(), side);
        const int runs = side >= 8192 ? std::min(options.runs, 3) : options.runs;

        const Road alpha = timeRoad(withAlpha, saved, folder, runs, true);
        const Copies alphaCopies = timeCopies(withAlpha, saved, runs);
        const Road plain = timeRoad(opaque, saved, folder, runs, false);
        const Copies plainCopies = timeCopies(opaque, saved, runs);
        const double mib = double(QFileInfo(withAlpha).size()) / kBytesPerMiB;
        largestMiB = std::max(largestMiB, mib);
        std::printf("cp 32-bit alpha %d: %s ms, cp + sync %s ms (%s MiB); cp 24-bit %d: %s ms, cp + sync %s ms\n", side,
                    bench::fixed(alphaCopies.cp).c_str(), bench::fixed(alphaCopies.cpSync).c_str(),
                    bench::fixed(mib).c_str(), side, bench::fixed(plainCopies.cp).c_str(),
                    bench::fixed(plainCopies.cpSync).c_str());
        std::printf("open 32-bit alpha %d: %s ms, %s x cp (24-bit: %s ms, %s x cp)\n", side,
                    bench::milliseconds(alpha.open).c_str(), bench::fixed(alpha.open / alphaCopies.cp, 2).c_str(),
                    bench::milliseconds(plain.open).c_str(), bench::fixed(plain.open / plainCopies.cp, 2).c_str());
        std::printf("save 32-bit alpha %d: %s ms, %s x cp + sync (24-bit: %s ms, %s x cp + sync)\n", side,
                    bench::milliseconds(alpha.save).c_str(), bench::fixed(alpha.save / alphaCopies.cpSync, 2).c_str(),
                    bench::milliseconds(plain.save).c_str(), bench::fixed(plain.save / plainCopies.cpSync, 2).c_str());
        std::fflush(stdout);
        QFile::remove(opaque);
        QFile::remove(withAlpha);
        QFile::remove(saved);
    }
    const double peak = peakResidentMiB();
    std::printf("peak resident memory: %s MiB, %s x the largest 32-bit file (%s MiB)\n", bench::fixed(peak).c_str(),
                bench::fixed(peak / largestMiB, 2).c_str(), bench::fixed(largestMiB).c_str());
    return 0;
}
