// vantrel-batch as whole processes, each figure a ratio to baselines timed
// in the same run: a two-colour swap of one 8192 x 8192 file against cp of
// it then sync (the floor: read it, write it, make it durable) and against
// ImageMagick's and GraphicsMagick's three-pass swap; --count of a
// 4096 x 4096 noise picture against ImageMagick's identify -format %k; and
// a swap over a folder of 1000 256 x 256 bitmaps into a new folder, one
// invocation with -j as many as the cores, against one cp of the files
// into a new folder and one sync, and against ImageMagick and
// GraphicsMagick run over the same files xargs -P as wide (which do not
// sync); then the same swap --in-place. Every line of figures starts with
// "batch".
//
//   batch_bench [--data DIR] [--runs N]

#include "BenchSupport.h"
#include "PeerTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using bench::fail;
using bench::runTool;
using bench::setUpMagickPolicy;

namespace {

constexpr int kRuns = 3;
constexpr int kLargeSide = 8192;
constexpr int kNoiseSide = 4096;
constexpr int kManyFiles = 1000;
constexpr int kSmallSide = 256;

const QString kTool = QStringLiteral(VANTREL_BATCH);
const QString kGm = QStringLiteral("gm");

QString hexOf(bench::Bgr c) { return QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b); }

// The first two colours of the first stored row: the swap's pair.
std::pair<bench::Bgr, bench::Bgr> twoColoursOf(const QString& path, int width)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::vector<char> row(std::size_t(width) * 3);
    in.seekg(54);
    in.read(row.data(), std::streamsize(row.size()));
    const auto at = [&](std::size_t x) {
        return bench::Bgr{std::uint8_t(row[3 * x]), std::uint8_t(row[3 * x + 1]), std::uint8_t(row[3 * x + 2])};
    };
    for (std::size_t x = 1; x < std::size_t(width); ++x)
        if (!(at(x) == at(0)))
            return {at(0), at(x)};
    fail("the test picture's first row has one colour");
}

// The three-pass swap through a colour no picture has.
QStringList magickSwap(bench::Bgr a, bench::Bgr b)
{
    const QString spare = hexOf(bench::kReplacement);
    return {"-fill", spare, "-opaque", hexOf(a), "-fill", hexOf(a), "-opaque", hexOf(b), "-fill", hexOf(b), "-opaque", spare};
}

QStringList toolSwap(bench::Bgr a, bench::Bgr b)
{
    return {"-r", hexOf(a) + "=" + hexOf(b), "-r", hexOf(b) + "=" + hexOf(a)};
}

std::string ratio(double ms, double baseline) { return bench::fixed(ms / baseline, 2); }

// The median time of work(), each run after setup() (untimed).
template <typename Setup, typename Work>
double medianAfter(int runs, Setup&& setup, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        times.push_back(bench::elapsedMs(work));
    }
    return bench::medianOf(times);
}

void swapOfOneLargeFile(const QDir& data, int runs)
{
    const QString source = data.filePath("batch-blocks-8192.bmp");
    const QString out = data.filePath("batch-out.bmp");
    bench::writeTestBitmap(source.toStdString(), kLargeSide, bench::Pattern::Blocks);
    const auto [a, b] = twoColoursOf(source, kLargeSide);

    // Every run writes a new file, after the picture just made and the
    // last run's writes are on the disk, so that no run pays for another's
    // (or for the picture's) write-back.
    const auto freshTarget = [&] {
        QFile::remove(out);
        runTool("sync", {});
    };
    const double ours = medianAfter(runs, freshTarget, [&] { runTool(kTool, toolSwap(a, b) + QStringList{"-o", out, source}); });
    const double cpSync = medianAfter(runs, freshTarget, [&] {
        runTool("cp", {"--reflink=never", source, out});
        runTool("sync", {out});
    });
    const double magick = medianAfter(runs, freshTarget, [&] {
        runTool(bench::kConvert, bench::kMagickLimits + QStringList{source} + magickSwap(a, b) + QStringList{"BMP3:" + out});
    });
    const double gm = medianAfter(runs, freshTarget, [&] {
        runTool(kGm, QStringList{"convert", source} + magickSwap(a, b) + QStringList{"BMP3:" + out});
    });
    std::printf("batch swap %d: %s ms, %s x cp + sync, %s x ImageMagick, %s x GraphicsMagick\n", kLargeSide,
                bench::milliseconds(ours).c_str(), ratio(ours, cpSync).c_str(), ratio(ours, magick).c_str(),
                ratio(ours, gm).c_str());
    std::printf("batch swap %d baselines: cp + sync %s ms, ImageMagick %s ms, GraphicsMagick %s ms\n", kLargeSide,
                bench::milliseconds(cpSync).c_str(), bench::milliseconds(magick).c_str(), bench::milliseconds(gm).c_str());
    QFile::remove(out);
}

void countOfNoise(const QDir& data, int runs)
{
    const QString source = data.filePath("batch-noise-4096.bmp");
    bench::writeTestBitmap(source.toStdString(), kNoiseSide, bench::Pattern::Noise);
    QString ourCount, theirCount;
    const double ours = bench::medianMs(runs, [&](int) { ourCount = runTool(kTool, {"--count", source}); });
    // Tens of seconds: once.
    const double identify = bench::elapsedMs([&] { theirCount = runTool(bench::kIdentify, bench::kMagickLimits + QStringList{"-format", "%k", source}); });
    if (ourCount != theirCount)
        fail("the counts differ: " + ourCount + " against identify's " + theirCount);
    std::printf("batch count %d noise: %s ms, %s x ImageMagick identify -format %%k (%s ms; %s colours both)\n", kNoiseSide,
                bench::milliseconds(ours).c_str(), bench::fixed(ours / identify, 4).c_str(), bench::milliseconds(identify).c_str(),
                qPrintable(ourCount));
}

void swapOfManyFiles(const QDir& data, int runs)
{
    const QString folder = data.filePath("batch-many");
    const QString out = data.filePath("batch-many-out");
    const QString inPlace = data.filePath("batch-many-in-place");
    QDir().mkpath(folder);
    QDir().mkpath(inPlace);
    QStringList files, inPlaceFiles;
    for (int i = 0; i < kManyFiles; ++i) {
        const QString name = QString::asprintf("tile-%04d.bmp", i);
        files << QDir(folder).filePath(name);
        if (!QFile::exists(files.back()))
            bench::writeTestBitmap(files.back().toStdString(), kSmallSide, bench::Pattern::Blocks);
        inPlaceFiles << QDir(inPlace).filePath(name);
        QFile::remove(inPlaceFiles.back());
        QFile::copy(files.back(), inPlaceFiles.back());
    }
    const auto [a, b] = twoColoursOf(files.front(), kSmallSide);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Every run writes into a folder that is not there yet, after the last
    // run's writes are on the disk, so that no run pays for another's.
    const auto freshFolder = [&] {
        QDir(out).removeRecursively();
        runTool("sync", {});
    };

    const double ours = medianAfter(runs, freshFolder, [&] {
        runTool(kTool, toolSwap(a, b) + QStringList{"-j", QString::number(cores), "-d", out} + files);
    });
    if (QDir(out).entryList(QDir::Files).size() != kManyFiles)
        fail("vantrel-batch did not write every file");
    // The floor: the same bytes copied into a new folder by one cp, and
    // one sync.
    const double cpSync = medianAfter(runs, freshFolder, [&] {
        runTool("mkdir", {out});
        runTool("cp", QStringList{"--reflink=never"} + files + QStringList{out});
        runTool("sync", {});
    });
    // Over the files themselves: each replacement synced before its rename.
    const double ourInPlace = medianAfter(runs, [&] { runTool("sync", {}); }, [&] {
        runTool(kTool, toolSwap(a, b) + QStringList{"-j", QString::number(cores), "--in-place"} + inPlaceFiles);
    });
    // One process a file, cores of them at a time, each on one thread (as
    // many threads again in each would only fight for the cores); each sh
    // takes 20 files. Neither syncs.
    const auto xargsWide = [&](const QString& perFile) {
        const QString script = QString("for f; do %1 || exit 255; done").arg(perFile);
        const QString line = QString("printf '%s\\n' \"$@\" | xargs -P %1 -n 20 sh -c '%2' sh").arg(cores).arg(script);
        return medianAfter(runs, [&] { freshFolder(); QDir().mkpath(out); }, [&] {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("OMP_NUM_THREADS", "1");
            env.insert("MAGICK_THREAD_LIMIT", "1");
            process.setProcessEnvironment(env);
            process.start("sh", QStringList{"-c", line, "sh"} + files);
            if (!process.waitForFinished(-1) || process.exitCode() != 0)
                fail("xargs " + perFile + ": " + process.readAllStandardError());
        });
    };
    // The colours quoted: '#' would start a comment.
    const QString swap = "\"" + magickSwap(a, b).join("\" \"") + "\"";
    const QString target = QString("\"%1/${f##*/}\"").arg(out);
    const double magick = xargsWide(QString("%1 %2 \"$f\" %3 BMP3:%4").arg(bench::kConvert, bench::kMagickLimits.join(' '), swap, target));
    const double gm = xargsWide(QString("%1 convert \"$f\" %2 BMP3:%3").arg(kGm, swap, target));
    std::printf("batch many %d x %d into a new folder: %s ms, %s x cp + one sync, %s x ImageMagick, %s x GraphicsMagick "
                "(xargs -P %d, no sync; -j %d)\n",
                kManyFiles, kSmallSide, bench::milliseconds(ours).c_str(), ratio(ours, cpSync).c_str(),
                ratio(ours, magick).c_str(), ratio(ours, gm).c_str(), cores, cores);
    std::printf("batch many %d x %d --in-place: %s ms, %s x the new folder's figure, %s x cp + one sync\n", kManyFiles,
                kSmallSide, bench::milliseconds(ourInPlace).c_str(), ratio(ourInPlace, ours).c_str(),
                ratio(ourInPlace, cpSync).c_str());
    std::printf("batch many %d x %d baselines: cp + one sync %s ms, ImageMagick %s ms, GraphicsMagick %s ms\n", kManyFiles,
                kSmallSide, bench::milliseconds(cpSync).c_str(), bench::milliseconds(magick).c_str(),
                bench::milliseconds(gm).c_str());
    QDir(out).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::parseOptions(argc, argv, "vantrel-bench", {}, kRuns);
    const QDir data(QString::fromStdString(options.data.string()));
    for (const QString& tool : {bench::kConvert, bench::kIdentify, kGm})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            fail(tool + " not found: install imagemagick and graphicsmagick (bench/run does)");
    setUpMagickPolicy(data.filePath("magick"));
    swapOfOneLargeFile(data, options.runs);
    countOfNoise(data, options.runs);
    swapOfManyFiles(data, options.runs);
}
