/*
 * Keeps the undo history on disk as one file for each step plus an index that lists them in order.
 * keepUp() writes the steps not yet stored, removes those the history dropped and then replaces
 * the index; read() starts from the index and gives back either the whole history or an empty one.
 * stored_ maps each serial to the length of its file, and decides what still has to be written.
 * Without an index the step files count for nothing, so removing it is how a history is withdrawn.
 */
#include "StoredHistory.h"

#include "Document.h"
#include "EditKind.h"
#include "StepFile.h"
#include "WorkingFiles.h"

#include <sys/stat.h>

#include <set>

namespace vantrel {

namespace {

const std::string kStepPrefix = "step-";
// The first number of each file, so that one file is never taken for the
// other or for another layout.
constexpr std::int64_t kIndexMark = 0x3130'5848'4e54'5601;
constexpr std::int64_t kStepMark = 0x3130'5053'544e'5602;
// An index past this is not one this program wrote.
constexpr std::int64_t kLongestIndex = std::int64_t(64) << 20;
// Bounds the step count read from the index. An index of 3 steps takes 112 bytes: seven numbers,
// two more for each step, and the checksum.
constexpr std::int64_t kMostSteps = std::int64_t(1) << 22;

// The length of an open file.
std::int64_t lengthOf(const FileDescriptor& fd)
{
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw StepFileDamaged("not a file of the history");
    return std::int64_t(st.st_size);
}

FileDescriptor openForReading(WorkingFiles& files, const std::string& name)
{
    return files.folder().openFile(name, WorkingFolder::Access::ReadOnly);
}

std::unique_ptr<Edit> loadEdit(StepReader& in, std::int64_t pixelCount)
{
    // The kind comes first because it chooses the loader for the bytes that follow.
    const EditKind* kind = editKindStoredAs(in.byte());
    if (!kind)
        throw StepFileDamaged("a step of the history of no known kind");
    return kind->load(in, pixelCount);
}

// Whether a step leaves the table as the next one found it (the selection
// aside, which moves between edits).
bool sameTable(const TableSnapshot& a, const TableSnapshot& b)
{
    // Whole arrays are compared, unused entries included; StepReader::table() fills those with
    // EmptyMark.
    return a.ColorCount == b.ColorCount && a.RedTab == b.RedTab && a.GreenTab == b.GreenTab && a.BlueTab == b.BlueTab;
}

struct IndexEntry {
    std::uint64_t serial;
    std::int64_t length;
};

} // namespace

const std::string StoredHistory::kIndex = "history";

std::string StoredHistory::stepName(std::uint64_t serial) { return kStepPrefix + std::to_string(serial); }

// The step files and stored_ stay, so the next keepUp() need not write those steps again.
void StoredHistory::rowsChanging() noexcept { files_.removeFile(kIndex); }

void StoredHistory::folderReplaced()
{
    // With nothing counted as stored, the next keepUp() writes every step into the new folder.
    stored_.clear();
    folder_ = files_.folderPath();
}

void StoredHistory::opened(const Document& document)
{
    const QString folder = files_.folderPath();
    if (folder == folder_)
        return; // the same folder: the files of the last picture's steps go at keepUp
    // Another folder (a recovered one, or the first): what is stored is
    // what the history holds now, the recovered steps just read from it.
    folder_ = folder;
    stored_.clear();
    const History& history = document.history();
    std::set<std::string> kept;
    for (std::size_t i = 0; i < history.size(); ++i) {
        try {
            // The right side is evaluated first, so a file that cannot be opened leaves no entry
            // in stored_, and keepUp() sees the step as missing.
            stored_[history.serial(i)] = lengthOf(openForReading(files_, stepName(history.serial(i))));
            kept.insert(stepName(history.serial(i)));
        } catch (const std::exception&) {
            // Written again at keepUp.
        }
    }
    // Steps of a history that did not come back, and one the dead instance
    // was writing when it died.
    try {
        for (const std::string& name : files_.folder().fileNames())
            if (name.rfind(kStepPrefix, 0) == 0 && !kept.count(name))
                files_.removeFile(name);
    } catch (const std::exception&) {
    }
}

void StoredHistory::keepUp(const Document& document)
{
    try {
        const History& history = document.history();
        std::map<std::uint64_t, std::int64_t> kept;
        for (std::size_t i = 0; i < history.size(); ++i) {
            const std::uint64_t serial = history.serial(i);
            // A step is written once and then kept under its serial. If 1, 2 and 3 are stored and
            // the history now holds 1, 2 and 4, only step 4 is written and the file of step 3 is
            // removed.
            if (!stored_.count(serial))
                writeStep(history.step(i), serial);
            kept[serial] = stored_[serial];
        }
        for (const auto& [serial, length] : stored_)
            if (!kept.count(serial))
                files_.removeFile(stepName(serial));
        // Must come before writeIndex(), which takes the lengths from stored_.
        stored_ = std::move(kept);
        writeIndex(document);
    } catch (...) {
        // A failure may leave files that the old index no longer describes, so the index goes too.
        rowsChanging();
        throw;
    }
}

void StoredHistory::writeStep(const Edit& edit, std::uint64_t serial)
{
    const std::string name = stepName(serial);
    try {
        FileDescriptor fd = files_.createFile(name);
        StepWriter out(fd.get());
        out.number(kStepMark);
        // Repeats the serial in the file's name, so that read() can tell a file standing under
        // another step's name.
        out.number(std::int64_t(serial));
        edit.store(out);
        const std::int64_t length = out.finish();
        // Some write errors are reported only at close, so the length is recorded after it
        // succeeds.
        if (fd.close() != 0)
            throw StepWriteError("cannot write a step of the history");
        stored_[serial] = length;
    } catch (...) {
        files_.removeFile(name);
        throw;
    }
}

void StoredHistory::writeIndex(const Document& document)
{
    const History& history = document.history();
    const Geometry& g = document.geometry();
    files_.replaceFile(kIndex, [&](int fd) {
        StepWriter out(fd);
        out.number(kIndexMark);
        out.number(g.RowBytes);
        out.number(g.ImgHeight);
        out.number(g.RowPad);
        out.number(std::int64_t(history.size()));
        out.number(std::int64_t(history.doneCount()));
        const std::optional<std::size_t> clean = history.cleanStep();
        // Step 0 is a real position, so -1 stands for no clean step.
        out.number(clean ? std::int64_t(*clean) : -1);
        for (std::size_t i = 0; i < history.size(); ++i) {
            out.number(std::int64_t(history.serial(i)));
            out.number(stored_.at(history.serial(i)));
        }
        out.finish();
        return true;
    });
}

RecoveredHistory StoredHistory::read(WorkingFiles& files, const Geometry& g) noexcept
{
    try {
        std::vector<IndexEntry> entries;
        RecoveredHistory found;
        {
            const FileDescriptor fd = openForReading(files, kIndex);
            const std::int64_t length = lengthOf(fd);
            if (length > kLongestIndex)
                return {};
            StepReader in(fd.get(), length);
            // The fields are read in the order writeIndex() wrote them, which holds because ||
            // works from left to right and stops at the first mismatch.
            if (in.number(kIndexMark, kIndexMark) != kIndexMark || in.number(0, INT32_MAX) != g.RowBytes
                || in.number(0, INT32_MAX) != g.ImgHeight || in.number(0, INT16_MAX) != g.RowPad)
                return {};
            const std::int64_t steps = in.number(0, kMostSteps);
            found.done = std::size_t(in.number(0, steps));
            // A position between steps, so with 3 steps it may be 0 to 3, or -1 for none.
            const std::int64_t clean = in.number(-1, steps);
            if (clean >= 0)
                found.clean = std::size_t(clean);
            std::uint64_t last = 0;
            for (std::int64_t i = 0; i < steps; ++i) {
                // Serials must rise strictly, from 1 at least: 4 then 7 passes, 7 then 7 is
                // damage. No step file can thus be listed twice.
                const auto serial = std::uint64_t(in.number(std::int64_t(last) + 1, INT64_MAX));
                entries.push_back({serial, in.number(1, INT64_MAX)});
                last = serial;
            }
            // The checksum is settled before any entry is used to open a file.
            in.finish();
        }
        for (const IndexEntry& entry : entries) {
            const FileDescriptor fd = openForReading(files, stepName(entry.serial));
            if (lengthOf(fd) != entry.length)
                return {};
            StepReader in(fd.get(), entry.length);
            if (in.number(kStepMark, kStepMark) != kStepMark
                || in.number(0, INT64_MAX) != std::int64_t(entry.serial))
                return {};
            std::unique_ptr<Edit> edit = loadEdit(in, g.pixelCount());
            in.finish();
            // Each step must begin with the table the one before it left, or undo and redo would
            // not join up. The first step has nothing to be compared with.
            if (!found.steps.empty() && !sameTable(found.steps.back().edit->tableAfter(), edit->tableBefore()))
                return {};
            found.steps.push_back({std::move(edit), entry.serial});
        }
        return found;
    } catch (...) {
        // Missing, damaged or not this picture's: no history, the picture
        // still comes back.
        return {};
    }
}

} // namespace vantrel
