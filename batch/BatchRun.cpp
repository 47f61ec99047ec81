#include "BatchRun.h"

#include "BatchPicture.h"
#include "BitmapError.h"
#include "CoreBridge.h"
#include "FailureMessage.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Messages.h"
#include "OutputSync.h"
#include "SharedRoom.h"
#include "StandardOutput.h"
#include "TerminalProgress.h"
#include "ThreadShares.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

namespace texts = messages::batch;

// Hands stdout to one file at a time, in the order of the files: a job
// whose file is not next waits, holding only its own picture, for those
// before it, each of which some other job is working on.
class OrderedOutput {
public:
    explicit OrderedOutput(std::size_t files) : finished_(files, false) {}

    // Runs print() once every file before `file` is finished, then marks
    // `file` finished.
    template <typename Print>
    void finish(std::size_t file, TerminalProgress& progress, Print&& print)
    {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return next_ == file; });
        progress.writing(print);
        markLocked(file);
    }
    // Marks `file` finished, with nothing to print.
    void finish(std::size_t file)
    {
        const std::lock_guard lock(mutex_);
        markLocked(file);
    }

private:
    void markLocked(std::size_t file)
    {
        finished_[file] = true;
        while (next_ < finished_.size() && finished_[next_])
            ++next_;
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<bool> finished_;
    std::size_t next_ = 0;
};

void writeOut(const std::string& text) { standardOutput::write(text.data(), text.size()); }

void writeOut(const QString& text) { standardOutput::writeLine(text); }

// #RRGGBB<TAB>count, one line a colour, each after `prefix`, written in
// large pieces.
void writeListing(const ColourCensus& census, const std::string& prefix)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    constexpr std::size_t kPiece = 1 << 16;
    text.reserve(kPiece + 64);
    for (const ColourCensus::Entry& e : census.colours()) {
        const std::uint8_t bytes[3] = {e.colour.r, e.colour.g, e.colour.b};
        text += prefix;
        text += '#';
        for (const std::uint8_t b : bytes) {
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
        text += '\t';
        text += std::to_string(e.pixels);
        text += '\n';
        if (text.size() >= kPiece) {
            writeOut(text);
            text.clear();
            if (interruption::requested())
                return; // the rest is not wanted
        }
    }
    writeOut(text);
}

struct Shared {
    const BatchOptions& options;
    const std::vector<BatchJob>& jobs;
    OrderedOutput output;
    TerminalProgress& progress;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> stopped{false};
    OutputSync outputSync{};
    SweptFolders swept{};
    SharedRoom room{};
};

// What one file gives for stdout, made before its turn comes.
struct Report {
    std::optional<std::int64_t> distinct;
    std::optional<QString> wouldWrite;
    bool listed = false;
};

// Above this a file's own progress (reading, the pass, writing) shows on
// the terminal's line.
constexpr std::int64_t kLargeFile = std::int64_t(64) << 20;

// The document's long work on the worker's own thread, watched by the
// terminal's line while the file is a large one.
class WatchedWork : public WorkRunner {
public:
    explicit WatchedWork(TerminalProgress& progress) : progress_(progress) {}
    // The file worked on from now on, and whether it is watched.
    void setFile(const QString& name, bool large)
    {
        name_ = name;
        large_ = large;
    }
    void run(WorkProgress& progress, const std::function<void()>& work) override
    {
        // A stop cancels what may be cancelled (a picture being read in).
        const interruption::Cancelling cancelling(progress);
        if (!large_) {
            work();
            return;
        }
        struct Watch {
            TerminalProgress& line;
            const WorkProgress& progress;
            Watch(TerminalProgress& l, const QString& name, const WorkProgress& p) : line(l), progress(p) { line.watch(name, p); }
            ~Watch() { line.unwatch(progress); }
        } watch(progress_, name_, progress);
        work();
    }

private:
    TerminalProgress& progress_;
    QString name_;
    bool large_ = false;
};

std::int64_t sizeOfFile(const QString& path)
{
    struct stat st {};
    return ::stat(bytesOfName(path).constData(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

// A failure on one line, naming the file it is about (as shown).
QString oneLineAbout(const QString& shown, QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.contains(shown))
        text = shown + QStringLiteral(": ") + text;
    return QStringLiteral("vantrel-batch: ") + text;
}

// The file is given up: told on stderr, and its turn on stdout passed on,
// so that the files after it are not kept waiting.
void failed(Shared& shared, std::size_t index, BatchPicture& picture, std::int64_t bytes, const QString& message)
{
    shared.failed = true;
    shared.progress.message(message);
    picture.close();
    shared.output.finish(index);
    shared.progress.fileDone(bytes);
}

// The replacements the job held back are synced and take their names
// (see BatchPicture::save); a failure is that file's, told as such.
void settle(Shared& shared, BatchPicture& picture) noexcept
{
    try {
        std::vector<PendingSync> leftToSync;
        for (const BatchPicture::Unsettled& u : picture.settleHeld(leftToSync)) {
            shared.failed = true;
            shared.progress.message(oneLineAbout(shownName(u.target), failureMessage(u.failure)));
        }
        shared.outputSync.add(leftToSync);
    } catch (const std::exception&) {
        shared.failed = true; // no memory to tell it
    }
}

// What the dry run says it would do with the job's target.
QString whatWouldBeWritten(const BatchJob& job, std::int64_t replaced, std::int64_t colours)
{
    using Way = texts::WriteWay;
    if (job.toStandardOutput)
        return texts::wouldWrite(job.source, {}, replaced, Way::StandardOutput, {}, colours);
    const std::string path = toStatePath(job.target);
    // One that cannot be looked at fails here, as its save would.
    const SaveTarget target = reportingBitmapErrors([&] { return inspectSaveTarget(path); });
    if (target.stream())
        return texts::wouldWrite(job.source, job.target, replaced, Way::Stream, {}, colours);
    if (target.path != path)
        return texts::wouldWrite(job.source, job.target, replaced, Way::ThroughLink, fromStatePath(target.path), colours);
    return texts::wouldWrite(job.source, job.target, replaced, Way::File, {}, colours);
}

void workOn(Shared& shared, std::size_t index, BatchPicture& picture, WatchedWork& watched,
            std::optional<ColourCensus>& census)
{
    const BatchOptions& o = shared.options;
    const BatchJob& job = shared.jobs[index];
    const QString shown = job.standardInput ? texts::standardInput() : shownName(job.source);
    const auto started = std::chrono::steady_clock::now();
    Report report;
    std::int64_t bytes = 0;
    RoomHeld held(shared.room);
    try {
        watched.setFile(shown, !job.standardInput && sizeOfFile(job.source) > kLargeFile);
        if (job.standardInput)
            picture.openStandardInput(shown);
        else
            shared.room.openWhenThereIsRoom([&] { picture.open(job.source); });
        bytes = picture.bytes();
        if (bytes > kLargeFile)
            watched.setFile(shown, true);
        std::int64_t replaced = 0;
        std::optional<std::int64_t> colours; // told with a tolerance
        if (!o.map.empty() && o.fuzz > 0) {
            const BatchPicture::Rewritten rewritten = picture.applySimilar(o.map, o.fuzz, o.keepShading);
            replaced = rewritten.pixels;
            colours = rewritten.colours;
        } else if (!o.map.empty()) {
            replaced = picture.apply(o.map);
        }
        if (o.invert)
            picture.invert();
        if (o.list) {
            if (!census)
                census.emplace();
            census->clear();
            picture.takeCensus(*census);
            report.listed = true;
            if (o.count)
                report.distinct = std::int64_t(census->colours().size());
        } else if (o.count) {
            report.distinct = picture.distinctColours();
        }
        if (o.writes()) {
            if (o.dryRun)
                report.wouldWrite = whatWouldBeWritten(job, replaced, colours.value_or(-1));
            else if (interruption::requested())
                shared.stopped = true; // its target stays as it was
            else if (job.toStandardOutput)
                picture.writeToStandardOutput();
            else {
                if (picture.held() >= BatchPicture::kMostHeld)
                    settle(shared, picture);
                std::vector<PendingSync> leftToSync;
                picture.save(job.target, leftToSync, shared.swept);
                shared.outputSync.add(leftToSync);
                if (!picture.heldLeaveRoom())
                    settle(shared, picture);
            }
        } else if (o.dryRun && o.edits()) {
            report.wouldWrite = texts::wouldChange(job.source, replaced, colours.value_or(-1));
        }
        if (o.verbose && !shared.stopped) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            shared.progress.message(QStringLiteral("vantrel-batch: ") + texts::fileDone(shown, replaced, o.invert, seconds));
        }
    } catch (const interruption::Stopped&) {
        shared.stopped = true;
        picture.close();
        shared.output.finish(index);
        shared.progress.fileDone(bytes);
        return;
    } catch (const std::exception&) {
        failed(shared, index, picture, bytes, oneLineAbout(shown, failureMessage(std::current_exception())));
        return;
    }

    // With several inputs each line starts with its file's name and a TAB,
    // for awk, sort and grep; the name as the messages show it, so that a
    // newline or a TAB in it cannot split or shift the lines.
    const std::string prefix = shared.jobs.size() > 1 ? (shownName(job.source) + '\t').toUtf8().toStdString() : std::string();
    const bool toStdout = report.listed || report.distinct;
    // Its picture goes before the file waits for its turn on stdout: what
    // it prints is made already, and the room is another file's.
    picture.close();
    held.release();
    if (toStdout || report.wouldWrite) {
        shared.output.finish(index, shared.progress, [&] {
            if (report.listed)
                writeListing(*census, prefix);
            if (report.distinct)
                writeOut(prefix + std::to_string(*report.distinct) + '\n');
            if (report.wouldWrite) {
                // With a listing on stdout, the dry run speaks on stderr, so
                // that stdout still pipes.
                if (toStdout)
                    TerminalProgress::writeLine(*report.wouldWrite);
                else
                    writeOut(*report.wouldWrite);
            }
        });
    } else {
        shared.output.finish(index);
    }
    shared.progress.fileDone(bytes);
}

void worker(Shared& shared)
{
    try {
        BatchPicture picture;
        // Whatever ends the job, its last replacement is settled.
        struct Settled {
            Shared& shared;
            BatchPicture& picture;
            ~Settled() { settle(shared, picture); }
        } settled{shared, picture};
        picture.allowLargePictures(shared.options.allowLarge);
        const BatchOptions& o = shared.options;
        picture.keepColours(o.count || (!o.map.empty() && o.fuzz > 0));
        WatchedWork watched(shared.progress);
        picture.setRunner(&watched);
        std::optional<ColourCensus> census;
        for (;;) {
            if (interruption::requested()) {
                shared.stopped = true;
                return;
            }
            const std::size_t index = shared.next++;
            if (index >= shared.jobs.size())
                return;
            workOn(shared, index, picture, watched, census);
        }
    } catch (const std::exception&) {
        // A job that cannot even start (no memory for its census): the
        // files it did not take are left to the others.
        shared.failed = true;
        shared.progress.message(QStringLiteral("vantrel-batch: ") + failureMessage(std::current_exception()));
    }
}

// The folders the jobs' outputs go to, each once.
std::set<std::string> foldersOf(const std::vector<BatchJob>& jobs)
{
    std::set<std::string> folders;
    for (const BatchJob& job : jobs)
        if (!job.toStandardOutput && !job.target.isEmpty())
            folders.insert(bytesOfName(QFileInfo(job.target).absolutePath()).toStdString());
    return folders;
}

} // namespace

int runBatch(const BatchOptions& options, const std::vector<BatchJob>& jobs)
{
    // A list that names no file (a find that matched nothing) is no work,
    // as a loop over nothing is: no folder made, nothing said.
    if (jobs.empty())
        return 0;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = options.jobs > 0 ? std::size_t(options.jobs) : cores;
    const std::size_t count = std::max<std::size_t>(1, std::min(wanted, jobs.size()));

    TerminalProgress progress(std::int64_t(jobs.size()), !options.quiet && ::isatty(STDERR_FILENO) == 1);
    Shared shared{options, jobs, OrderedOutput(jobs.size()), progress};
    std::vector<std::string> madeIn;
    if (const QString failure = makeOutputFolder(options, madeIn); !failure.isEmpty()) {
        progress.message(QStringLiteral("vantrel-batch: ") + failure);
        return 1;
    }
    for (const std::string& folder : madeIn)
        shared.outputSync.add({{std::string(), folder}});
    if (options.writes() && !options.dryRun)
        for (const std::string& folder : foldersOf(jobs))
            shared.outputSync.watch(folder);
    runShares(unsigned(count), [&](unsigned) { worker(shared); });

    // Every output written, also before a stop or beside a failure, is
    // made durable before the tool says it is done.
    bool synced = true;
    try {
        shared.outputSync.syncAll();
    } catch (const BitmapError& error) {
        synced = false;
        progress.message(QStringLiteral("vantrel-batch: ") + texts::outputsNotDurable(messages::bitmapError(error)));
    }
    if (interruption::interrupted()) {
        progress.message(QStringLiteral("vantrel-batch: ") + texts::interrupted());
        return interruption::statusAfterSignal();
    }
    return shared.failed || !synced || standardOutput::failed() ? 1 : 0;
}

} // namespace vantrel
