// The whole editing road on the real window, offscreen, with scripted
// dialogs: open, replace (a colour covering half of the blocks picture),
// undo and redo of it, invert (its rescan included) and save, each until
// the window has painted. In the same run, cp copies the file (and syncs
// the copy), ImageMagick does the same jobs as whole processes on the same
// files, and memcpy copies the same pixel bytes in process; every figure
// is a ratio to those. The last line is the peak resident memory of the
// run against the largest file, as it is and above what the program holds
// with a small picture open.
//
//   road_bench [--data DIR] [--runs N] [--sizes 4096,8192]
//   road_bench --huge [--data DIR]    32768 x 16384, once, and checked
//   road_bench --road-only ...        without ImageMagick, for profiling

#include "BackgroundWork.h"
#include "BenchSupport.h"
#include "PeerTools.h"

#include "../tests/support/WindowFixture.h"

#include "BitmapLayout.h"
#include "MappedFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

using bench::fail;
using bench::runTool;
using bench::setUpMagickPolicy;

namespace {

constexpr int kRuns = 5;
constexpr int kRunsFrom8192 = 3;
constexpr int kLargeSide = 8192;
// The huge picture: 1.5 GiB.
constexpr QSize kHuge(32768, 16384);
constexpr int kBytesPerMiB = 1 << 20;
// The road's steps, in the order a user takes them.
enum Step { Open, Replace, Undo, Redo, Invert, Save, kStepCount };
const char* const kSteps[kStepCount] = {"open", "replace", "undo", "redo", "invert", "save"};

struct Options {
    QString data;
    QList<QSize> sizes{{4096, 4096}, {kLargeSide, kLargeSide}};
    int runs = 0; // 0: kRuns, or kRunsFrom8192 for the large sizes
    bool huge = false;
    bool magick = true;
};

Options parse(const QStringList& args)
{
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& flag = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (flag == "--huge")
            options.huge = true, options.magick = false;
        else if (flag == "--road-only")
            options.magick = false;
        else if (flag == "--data")
            options.data = value, ++i;
        else if (flag == "--runs")
            options.runs = value.toInt(), ++i;
        else if (flag == "--sizes") {
            options.sizes.clear();
            for (const QString& size : value.split(','))
                options.sizes << QSize(size.toInt(), size.toInt());
            ++i;
        }
    }
    if (options.huge)
        options.sizes = {kHuge}, options.runs = 1;
    if (options.data.isEmpty())
        options.data = QDir::temp().filePath("vantrel-road-bench");
    QDir().mkpath(options.data);
    return options;
}

QString hexOf(bench::Bgr c) { return QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b); }
QString nameOf(QSize size)
{
    return size.width() == size.height() ? QString::number(size.width())
                                         : QString("%1x%2").arg(size.width()).arg(size.height());
}

// The colour of the first stored pixel: table entry 0 and swatch 0 after
// Open, so the colour the road replaces.
bench::Bgr firstPixel(const QString& path)
{
    const vantrel::MappedFile file(path.toStdString(), vantrel::MappedFile::Access::Read);
    return bench::Bgr::at(file.data(vantrel::bmp::kCanonicalHeaderSize));
}

// What the road makes of a pixel: the replacement (undone and done again),
// then the invert (grey pixels inverted, then every pixel's bytes reversed).
bench::Bgr expectedAfterRoad(bench::Bgr p, bench::Bgr replaced)
{
    if (p == replaced)
        p = bench::kReplacement;
    if (p.b == p.g && p.g == p.r)
        p = {std::uint8_t(~p.b), std::uint8_t(~p.g), std::uint8_t(~p.r)};
    return {p.r, p.g, p.b};
}

// Checks every pixel of the saved file against the source, so that the
// timed road is known to have done the whole job. Reads row by row rather
// than mapping, so that the check adds nothing to the peak memory.
void checkSaved(const QString& source, const QString& saved, QSize size, bench::Bgr replaced)
{
    QFile in(source), out(saved);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly))
        fail(saved + ": cannot read back");
    if (in.size() != out.size())
        fail(saved + ": saved file has the wrong size");
    in.seek(vantrel::bmp::kCanonicalHeaderSize);
    out.seek(vantrel::bmp::kCanonicalHeaderSize);
    const qint64 stride = vantrel::bmp::canonicalStride(size.width());
    for (int row = 0; row < size.height(); ++row) {
        const QByteArray from = in.read(stride), to = out.read(stride);
        const auto* a = reinterpret_cast<const std::uint8_t*>(from.constData());
        const auto* b = reinterpret_cast<const std::uint8_t*>(to.constData());
        for (int x = 0; x < size.width() * 3; x += 3) {
            if (expectedAfterRoad(bench::Bgr::at(a + x), replaced) != bench::Bgr::at(b + x))
                fail(saved + QString::asprintf(": wrong pixel at row %d, byte %d", row, x));
        }
    }
}

// memcpy of the picture's pixel bytes, timed in a child process: its two
// copies of the picture then do not count in this process's peak memory,
// which is the road's.
double memcpyInChild(const QString& source, QSize size, int runs)
{
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        const vantrel::MappedFile file(source.toStdString(), vantrel::MappedFile::Access::Read);
        const double ms = bench::memcpyMs(file.data(vantrel::bmp::kCanonicalHeaderSize),
                                          std::size_t(bench::pixelBytesOf(size.width(), size.height())), runs);
        const bool sent = ::write(channel[1], &ms, sizeof ms) == sizeof ms;
        ::_exit(sent ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    ::close(channel[1]);
    double ms = 0;
    const bool received = child > 0 && ::read(channel[0], &ms, sizeof ms) == sizeof ms;
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!received)
        fail("the memcpy baseline failed");
    return ms;
}

// One road on a fresh window, as a user takes it; every step must end
// without an error shown.
class Road {
public:
    Road(const QString& source, const QString& saved) : source_(source), saved_(saved) {}

    // The progress the window showed during the Open: when it first
    // showed, from the start of the Open, and the gaps between its updates.
    struct Progress {
        std::vector<double> first, gaps;
    };

    std::vector<double> run(bool scrollToTheEnd, std::int64_t* historyBytes, Progress* progress)
    {
        fixture::Window w;
        std::vector<double> times;
        QElapsedTimer sinceOpen;
        double last = -1;
        bool opening = true;
        QObject::connect(&w.form.work(), &vantrel::BackgroundWork::progressed, [&](int, int, bool) {
            if (!opening)
                return;
            const double now = double(sinceOpen.nsecsElapsed()) / 1e6;
            if (last < 0)
                progress->first.push_back(now);
            else
                progress->gaps.push_back(now - last);
            last = now;
        });
        const auto step = [&](const char* name, auto&& gesture) {
            times.push_back(bench::elapsedMs([&] {
                gesture();
                QCoreApplication::processEvents();
            }));
            if (!w.platform.errors.isEmpty())
                fail(QString("%1 of %2 showed: %3").arg(name, source_, w.platform.errors.join('\n')));
        };
        sinceOpen.start();
        step(kSteps[Open], [&] { w.open(source_); });
        opening = false;
        if (w.state().ColorCount == 0)
            fail(source_ + ": Open listed no colour");
        if (scrollToTheEnd) {
            // The last row is in reach: it is shown as the working copy has it.
            w.form.image1()->scrollTo(QPoint(0, w.form.image1()->verticalScrollBar()->maximum()));
            QCoreApplication::processEvents();
            if (w.shown() != w.workingCopyShown())
                fail("the last rows are not shown as the working copy holds them");
        }
        w.platform.answerColour(fixture::rgb(bench::kReplacement));
        step(kSteps[Replace], [&] { w.clickSwatch(0); });
        *historyBytes = w.form.document().history().bytes();
        step(kSteps[Undo], [&] { fixture::Window::click(w.form.imgUndo()); });
        step(kSteps[Redo], [&] { fixture::Window::click(w.form.imgRedo()); });
        step(kSteps[Invert], [&] { fixture::Window::click(w.form.imgRe()); });
        w.platform.answerYesNo(true);
        w.platform.answerSave(saved_);
        step(kSteps[Save], [&] { fixture::Window::click(w.form.imgSave()); });
        return times;
    }

private:
    QString source_, saved_;
};

struct Measured {
    QString label;
    std::vector<double> road; // one median for each step
    std::int64_t historyBytes = 0;
    Road::Progress progress;
    double readWrite = 0, replace = 0, invert = 0, memcpy = 0, cp = 0, cpSync = 0;
};

// cp of the file as a whole process, with and without a sync of the copy.
void timeCopies(const QString& source, const QString& copy, int runs, Measured& m)
{
    m.cp = bench::medianMs(runs, [&](int) { runTool("cp", {"--reflink=never", source, copy}); });
    m.cpSync = bench::medianMs(runs, [&](int) {
        runTool("cp", {"--reflink=never", source, copy});
        runTool("sync", {copy});
    });
    QFile::remove(copy);
}

Measured measure(const Options& options, QSize size, bench::Pattern pattern)
{
    Measured m;
    m.label = QString("%1 %2").arg(bench::patternName(pattern), nameOf(size));
    const QDir data(options.data);
    const QString source = data.filePath(QString("road-%1-%2.bmp").arg(bench::patternName(pattern), nameOf(size)));
    const QString saved = data.filePath("road-saved.bmp");
    const QString magickOut = data.filePath("road-magick.bmp");
    bench::writeTestBitmap(source.toStdString(), size.width(), size.height(), pattern);
    const int runs = options.runs > 0 ? options.runs : size.width() >= kLargeSide ? kRunsFrom8192 : kRuns;
    const bench::Bgr replaced = firstPixel(source);

    // The road: the median of each step over the runs; the first run's
    // saved file is checked pixel by pixel.
    std::vector<std::vector<double>> steps(kStepCount);
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> times = Road(source, saved).run(options.huge, &m.historyBytes, &m.progress);
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i].push_back(times[i]);
        if (run == 0) {
            checkSaved(source, saved, size, replaced);
            std::printf("checked %s: the saved file holds the replaced and inverted picture\n", qPrintable(m.label));
        }
    }
    for (auto& times : steps)
        m.road.push_back(bench::medianOf(times));

    if (options.magick) {
        const QString out = "BMP3:" + magickOut;
        const auto magick = [&](const QStringList& job) {
            return bench::medianMs(runs, [&](int) { runTool(bench::kConvert, bench::kMagickLimits + QStringList{source} + job + QStringList{out}); });
        };
        m.readWrite = magick({});
        m.replace = magick({"-fill", hexOf(bench::kReplacement), "-opaque", hexOf(replaced)});
        m.invert = magick({"+negate", "-separate", "-swap", "0,2", "-combine"});

        QString colours;
        const double identifyMs = bench::elapsedMs(
            [&] { colours = runTool(bench::kIdentify, bench::kMagickLimits + QStringList{"-format", "%k", source}); });
        std::printf("identify %s: %s ms, %s distinct colours\n", qPrintable(m.label), bench::fixed(identifyMs).c_str(),
                    qPrintable(colours));
        std::printf("imagemagick %s: read+write %s ms, replace %s ms, invert %s ms\n", qPrintable(m.label),
                    bench::fixed(m.readWrite).c_str(), bench::fixed(m.replace).c_str(), bench::fixed(m.invert).c_str());
        QFile::remove(magickOut);
    }

    timeCopies(source, saved, runs, m);
    m.memcpy = memcpyInChild(source, size, runs);
    QFile::remove(saved);
    QFile::remove(source);
    return m;
}

// One line for each step: against memcpy of the pixel bytes; open against
// cp and save against cp and sync; and against ImageMagick's same job
// (open and save against its read and write).
void report(const Measured& m, bool withMagick)
{
    const double magick[kStepCount] = {m.readWrite, m.replace, 0, 0, m.invert, m.readWrite};
    const double copy[kStepCount] = {m.cp, 0, 0, 0, 0, m.cpSync};
    std::printf("cp %s: %s ms, cp + sync %s ms, memcpy %s ms\n", qPrintable(m.label), bench::fixed(m.cp).c_str(),
                bench::fixed(m.cpSync).c_str(), bench::milliseconds(m.memcpy).c_str());
    for (int i = 0; i < kStepCount; ++i) {
        const double ms = m.road[std::size_t(i)];
        std::printf("%s %s: %s ms, %s x memcpy", kSteps[i], qPrintable(m.label), bench::milliseconds(ms).c_str(),
                    bench::fixed(ms / m.memcpy, 2).c_str());
        if (copy[i] > 0)
            std::printf(", %s x %s", bench::fixed(ms / copy[i], 2).c_str(), i == Save ? "cp + sync" : "cp");
        if (withMagick && magick[i] > 0)
            std::printf(", %s x ImageMagick", bench::fixed(ms / magick[i], 3).c_str());
        std::printf("\n");
    }
    // The window's progress during the Open, timed on the same road.
    const Road::Progress& p = m.progress;
    if (p.first.empty()) {
        std::printf("progress open %s: none shown (the Open took %s ms, under the 300 ms it waits)\n",
                    qPrintable(m.label), bench::milliseconds(m.road[Open]).c_str());
    } else {
        std::vector<double> gaps = p.gaps;
        const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
        std::printf("progress open %s: first shown %s ms after the Open started (%s x the 300 ms it waits; the Open "
                    "took %s ms), then every %s ms (median, longest %s ms, %zu updates)\n",
                    qPrintable(m.label), bench::milliseconds(bench::medianOf(p.first)).c_str(),
                    bench::fixed(bench::medianOf(p.first) / 300, 2).c_str(), bench::milliseconds(m.road[Open]).c_str(),
                    gaps.empty() ? "-" : bench::milliseconds(bench::medianOf(gaps)).c_str(),
                    bench::milliseconds(longest).c_str(), gaps.size());
    }
    std::printf("history %s: %s KiB kept for the replacement\n", qPrintable(m.label),
                bench::fixed(double(m.historyBytes) / 1024).c_str());
    std::fflush(stdout);
}

// The most this process has held resident so far, in MiB.
double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
}

// What the program holds whatever the picture: its libraries, fonts,
// window and swatches, with a small picture open and counted.
double footprintMiB(const Options& options)
{
    const QString small = QDir(options.data).filePath("road-footprint.bmp");
    bench::writeTestBitmap(small.toStdString(), 16, bench::Pattern::Noise);
    {
        fixture::Window w;
        w.open(small);
        QCoreApplication::processEvents();
        if (!w.platform.errors.isEmpty())
            fail(small + " showed: " + w.platform.errors.join('\n'));
    }
    QFile::remove(small);
    return peakResidentMiB();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (options.magick && QStandardPaths::findExecutable(bench::kConvert).isEmpty())
        fail(bench::kConvert + " not found: install imagemagick (bench/run does)");
    if (options.magick)
        setUpMagickPolicy(QDir(options.data).filePath("magick"));

    const double footprint = footprintMiB(options);
    std::int64_t largest = 0;
    for (const QSize size : options.sizes) {
        const bool both = !options.huge;
        for (const bench::Pattern pattern : {bench::Pattern::Blocks, bench::Pattern::Noise}) {
            if (!both && pattern == bench::Pattern::Noise)
                break;
            report(measure(options, size, pattern), options.magick);
            largest = std::max(largest, bench::fileBytesOf(size.width(), size.height()));
        }
    }

    const double peakMiB = peakResidentMiB();
    const double fileMiB = double(largest) / kBytesPerMiB;
    std::printf("peak resident memory: %s MiB, %s x the largest file (%s MiB); %s MiB above the program's own %s MiB "
                "(a window with a 16 x 16 picture open), %s x the file\n",
                bench::fixed(peakMiB).c_str(), bench::fixed(peakMiB / fileMiB, 2).c_str(), bench::fixed(fileMiB).c_str(),
                bench::fixed(peakMiB - footprint).c_str(), bench::fixed(footprint).c_str(),
                bench::fixed((peakMiB - footprint) / fileMiB, 2).c_str());
    return 0;
}
