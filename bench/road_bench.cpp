// The whole editing road on the real window, offscreen, with scripted
// dialogs: open, replace (a colour covering half of the blocks picture),
// invert (its reopen included) and save, each until the window has painted.
// In the same run, ImageMagick does the same jobs as whole processes on the
// same files, and memcpy copies the same pixel bytes in process; every
// figure is a ratio to those. The last line is the peak resident memory of
// the run against the largest file.
//
//   road_bench [--data DIR] [--runs N] [--sizes 4096,8192]
//   road_bench --huge [--data DIR]    16384 x 16384, once, and checked
//   road_bench --road-only ...        without ImageMagick, for profiling

#include "BenchSupport.h"

#include "../tests/support/WindowFixture.h"

#include "BitmapFile.h"
#include "BitmapGeometry.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kRuns = 5;
constexpr int kRunsFrom8192 = 3;
constexpr int kLargeSide = 8192;
constexpr int kHugeSide = 16384;
constexpr int kBytesPerMiB = 1 << 20;
// The road's steps, in the order a user takes them.
const char* const kSteps[] = {"open", "replace", "invert", "save"};

const QString kConvert = QStringLiteral("convert-im6.q16");
const QString kIdentify = QStringLiteral("identify-im6.q16");
// ImageMagick's default policy would spill an 8192 x 8192 picture to disk,
// and then fails the invert's four of them. Its policy file caps what -limit
// may ask for, so the run gives it a policy of its own that allows these
// limits (and pictures of that many pixels).
const QStringList kLimits{"-limit", "memory", "2GiB", "-limit", "map", "4GiB"};
const char* const kMagickPolicy = R"(<policymap>
  <policy domain="resource" name="memory" value="2GiB"/>
  <policy domain="resource" name="map" value="4GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
</policymap>
)";

struct Options {
    QString data;
    QList<int> sizes{4096, kLargeSide};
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
                options.sizes << size.toInt();
            ++i;
        }
    }
    if (options.huge)
        options.sizes = {kHugeSide}, options.runs = 1;
    if (options.data.isEmpty())
        options.data = QDir::temp().filePath("vantrel-road-bench");
    QDir().mkpath(options.data);
    return options;
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "road_bench: %s\n", qPrintable(what));
    std::exit(EXIT_FAILURE);
}

QString hexOf(bench::Bgr c) { return QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b); }

// Writes the policy file into `folder` and has ImageMagick read it.
void setUpMagickPolicy(const QString& folder)
{
    QDir().mkpath(folder);
    QFile policy(QDir(folder).filePath("policy.xml"));
    if (!policy.open(QIODevice::WriteOnly | QIODevice::Truncate) || policy.write(kMagickPolicy) < 0)
        fail("cannot write " + policy.fileName());
    qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(folder));
}

// Runs an ImageMagick tool to its end; its standard output.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(program + " " + args.join(' ') + ": " + process.readAllStandardError());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The colour of the first stored pixel: table entry 0 and swatch 0 after
// Open, so the colour the road replaces.
bench::Bgr firstPixel(const QString& path)
{
    const vantrel::BitmapFile file(path.toStdString(), vantrel::BitmapFile::Access::Read);
    const vantrel::OneBasedPos blue = vantrel::bitmap::PixelStart + 1;
    return {file.readByte(blue), file.readByte(blue + 1), file.readByte(blue + 2)};
}

// What the road makes of a pixel: the replacement, then the invert (grey
// pixels inverted, then every pixel's bytes reversed).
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
void checkSaved(const QString& source, const QString& saved, int side, bench::Bgr replaced)
{
    QFile in(source), out(saved);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly))
        fail(saved + ": cannot read back");
    if (in.size() != out.size())
        fail(saved + ": saved file has the wrong size");
    in.seek(vantrel::bitmap::kHeaderSize);
    out.seek(vantrel::bitmap::kHeaderSize);
    const qint64 stride = bench::pixelBytesOf(side) / side;
    for (int row = 0; row < side; ++row) {
        const QByteArray from = in.read(stride), to = out.read(stride);
        for (int x = 0; x < side * 3; x += 3) {
            const auto byte = [](const QByteArray& bytes, int at) { return std::uint8_t(bytes[at]); };
            const bench::Bgr want = expectedAfterRoad({byte(from, x), byte(from, x + 1), byte(from, x + 2)}, replaced);
            if (want != bench::Bgr{byte(to, x), byte(to, x + 1), byte(to, x + 2)})
                fail(saved + QString::asprintf(": wrong pixel at row %d, byte %d", row, x));
        }
    }
}

// memcpy of the picture's pixel bytes, timed in a child process: its two
// copies of the picture then do not count in this process's peak memory,
// which is the road's.
double memcpyInChild(const QString& source, int side, int runs)
{
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        const vantrel::BitmapFile file(source.toStdString(), vantrel::BitmapFile::Access::Read);
        const double ms = bench::memcpyMs(file.rowData(vantrel::bitmap::PixelStart + 1),
                                          std::size_t(bench::pixelBytesOf(side)), runs);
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

    std::vector<double> run()
    {
        fixture::Window w;
        std::vector<double> times;
        const auto step = [&](const char* name, auto&& gesture) {
            times.push_back(bench::elapsedMs([&] {
                gesture();
                QCoreApplication::processEvents();
            }));
            if (!w.platform.errors.isEmpty())
                fail(QString("%1 of %2 showed: %3").arg(name, source_, w.platform.errors.join('\n')));
            if (!w.platform.allAnswered())
                fail(QString("%1 of %2 left a dialog unasked").arg(name, source_));
        };
        step("open", [&] { w.open(source_); });
        if (w.state().ColorCount == 0)
            fail(source_ + ": Open listed no colour");
        w.platform.answerColour(fixture::rgb({bench::kReplacement.b, bench::kReplacement.g, bench::kReplacement.r}));
        step("replace", [&] { w.clickSwatch(0); });
        step("invert", [&] { fixture::Window::click(w.form.imgRe()); });
        w.platform.answerYesNo(true);
        w.platform.answerSave(saved_);
        step("save", [&] { fixture::Window::click(w.form.imgSave()); });
        return times;
    }

private:
    QString source_, saved_;
};

struct Measured {
    QString label;
    std::vector<double> road; // one median for each of kSteps
    double readWrite = 0, replace = 0, invert = 0, memcpy = 0;
};

Measured measure(const Options& options, int side, bench::Pattern pattern)
{
    Measured m;
    m.label = QString("%1 %2").arg(bench::patternName(pattern)).arg(side);
    const QDir data(options.data);
    const QString source = data.filePath(QString("road-%1-%2.bmp").arg(bench::patternName(pattern)).arg(side));
    const QString saved = data.filePath("road-saved.bmp");
    const QString magickOut = data.filePath("road-magick.bmp");
    bench::writeTestBitmap(source.toStdString(), side, pattern);
    const int runs = options.runs > 0 ? options.runs : side >= kLargeSide ? kRunsFrom8192 : kRuns;
    const bench::Bgr replaced = firstPixel(source);

    // The road: the median of each step over the runs; the first run's
    // saved file is checked pixel by pixel.
    std::vector<std::vector<double>> steps(std::size(kSteps));
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> times = Road(source, saved).run();
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i].push_back(times[i]);
        if (run == 0) {
            checkSaved(source, saved, side, replaced);
            std::printf("checked %s: the saved file holds the replaced and inverted picture\n", qPrintable(m.label));
        }
    }
    for (auto& times : steps)
        m.road.push_back(bench::medianOf(times));

    if (options.magick) {
        const QString out = "BMP3:" + magickOut;
        const auto magick = [&](const QStringList& job) {
            return bench::medianMs(runs, [&](int) { runTool(kConvert, kLimits + QStringList{source} + job + QStringList{out}); });
        };
        m.readWrite = magick({});
        m.replace = magick({"-fill", hexOf(bench::kReplacement), "-opaque", hexOf(replaced)});
        m.invert = magick({"+negate", "-separate", "-swap", "0,2", "-combine"});

        QString colours;
        const double identifyMs = bench::elapsedMs(
            [&] { colours = runTool(kIdentify, kLimits + QStringList{"-format", "%k", source}); });
        std::printf("identify %s: %s ms, %s distinct colours\n", qPrintable(m.label), bench::fixed(identifyMs).c_str(),
                    qPrintable(colours));
        std::printf("imagemagick %s: read+write %s ms, replace %s ms, invert %s ms\n", qPrintable(m.label),
                    bench::fixed(m.readWrite).c_str(), bench::fixed(m.replace).c_str(), bench::fixed(m.invert).c_str());
        QFile::remove(magickOut);
    }

    m.memcpy = memcpyInChild(source, side, runs);
    QFile::remove(saved);
    QFile::remove(source);
    return m;
}

// One line for each step; open and save are set against ImageMagick's
// read and write, replace and invert against its own.
void report(const Measured& m, bool withMagick)
{
    const double magick[] = {m.readWrite, m.replace, m.invert, m.readWrite};
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        const double ms = m.road[i];
        std::printf("%s %s: %s ms", kSteps[i], qPrintable(m.label), bench::milliseconds(ms).c_str());
        if (withMagick)
            std::printf(", %s x ImageMagick", bench::fixed(ms / magick[i], 3).c_str());
        std::printf(", %s x memcpy\n", bench::fixed(ms / m.memcpy, 2).c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (options.magick && QStandardPaths::findExecutable(kConvert).isEmpty())
        fail(kConvert + " not found: install imagemagick (bench/run does)");
    if (options.magick)
        setUpMagickPolicy(QDir(options.data).filePath("magick"));

    int largest = 0;
    for (const int side : options.sizes) {
        for (const bench::Pattern pattern : {bench::Pattern::Blocks, bench::Pattern::Noise}) {
            report(measure(options, side, pattern), options.magick);
            largest = std::max(largest, side);
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
    const double fileMiB = double(bench::fileBytesOf(largest)) / kBytesPerMiB;
    std::printf("peak resident memory: %s MiB, %s x the largest file (%s MiB)\n", bench::fixed(peakMiB).c_str(),
                bench::fixed(peakMiB / fileMiB, 2).c_str(), bench::fixed(fileMiB).c_str());
    return 0;
}
