#include "BatchPicture.h"

#include "ColourMapping.h"
#include "CoreBridge.h"
#include "BatchOptions.h"
#include "BitmapWriter.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Inversion.h"
#include "SimilarReplacement.h"
#include "Messages.h"
#include "RetriedCalls.h"
#include "StandardOutput.h"
#include "UserError.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantrel {

BatchPicture::BatchPicture()
    : files_(WorkingFiles::runtimeDirFromEnvironment(), WorkingFiles::tempDirFromEnvironment()), document_(files_)
{
    // The tool shows no table: its edits and its count need at most the
    // picture's colours (Present).
    document_.setColoursKept(EditorState::Kept::Present);
}

BatchPicture::~BatchPicture()
{
    close();
    files_.remove();
    if (!heldFolder_.empty())
        interruption::releaseWorkingFolder(heldFolder_);
}

void BatchPicture::holdFolder()
{
    files_.ensure();
    const std::string& path = files_.folder().path();
    if (path == heldFolder_)
        return;
    // Replaced (someone had removed it): the new one is held instead.
    interruption::holdWorkingFolder(path);
    if (!heldFolder_.empty())
        interruption::releaseWorkingFolder(heldFolder_);
    heldFolder_ = path;
}

SizeApproval BatchPicture::sizeBrake(const QString& shownAs) const
{
    if (allowLarge_)
        return {};
    return [shownAs](std::int64_t copyBytes, std::int64_t fileBytes) {
        if (copyNeedsApproval(copyBytes, fileBytes))
            throw UserError(messages::batch::pictureTooLarge(shownAs, copyBytes));
        return true;
    };
}

void BatchPicture::open(const QString& source)
{
    close();
    holdFolder();
    if (!document_.open(source, sizeBrake(source)))
        throw interruption::Stopped{}; // the reading was cancelled
}

namespace {

// The working folder's file that holds what came on standard input.
const std::string kStandardInput = "stdin";
// The working folder's files of the replacements held back for their sync:
// this and a number.
const std::string kHeld = "Q.rgn.held.";

// Copies standard input to `to` until it ends; a stop asked meanwhile
// ends the wait for more within a tenth of a second (Stopped).
void copyStandardInput(int to, const QString& shownAs)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    constexpr int kCheckMilliseconds = 100;
    for (;;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        while (retried([&] { return ::poll(&in, 1, kCheckMilliseconds); }) == 0)
            if (interruption::requested())
                throw interruption::Stopped{};
        if (interruption::requested())
            throw interruption::Stopped{};
        const ssize_t got = retried([&] { return ::read(STDIN_FILENO, buffer.data(), buffer.size()); });
        if (got == 0)
            return;
        if (got < 0)
            throw UserError(messages::batch::cannotRead(shownAs, messages::cause(errno)));
        if (const int error = writeWhole(to, buffer.data(), std::size_t(got)))
            throw UserError(messages::batch::cannotKeepStandardInput(messages::cause(error)));
    }
}

} // namespace

void BatchPicture::openStandardInput(const QString& shownAs)
{
    close();
    holdFolder();
    struct Kept {
        WorkingFiles& files;
        ~Kept() { files.removeFile(kStandardInput); }
    } kept{files_};
    {
        FileDescriptor fd = files_.createFile(kStandardInput);
        copyStandardInput(fd.get(), shownAs);
    }
    const QString path = files_.pathOf(kStandardInput);
    try {
        if (!document_.open(path, sizeBrake(shownAs)))
            throw interruption::Stopped{};
    } catch (const UserError& error) {
        QString message = error.message();
        message.replace(shownName(path), shownAs);
        throw UserError(message);
    }
}

std::int64_t BatchPicture::bytes() const { return document_.geometry().requiredFileSize(); }

std::int64_t BatchPicture::apply(const ColourMap& map)
{
    auto mapping = std::make_unique<ColourMapping>(map);
    const ColourMapping& made = *mapping;
    // Kept in the history when it rewrote any pixel; gone with the apply
    // when it rewrote none.
    return document_.apply(std::move(mapping)) ? made.rewritten() : 0;
}

BatchPicture::Rewritten BatchPicture::applySimilar(const ColourMap& map, double percent, bool keepShading)
{
    assert(document_.state().ColoursKept != EditorState::Kept::Nothing); // the colours within reach are looked for there
    const auto way = keepShading ? SimilarColours::Way::KeepShading : SimilarColours::Way::Flat;
    document_.apply(std::make_unique<SimilarReplacement>(SimilarColours(map, SimilarColours::reachOf(percent), way)));
    const History& history = document_.history();
    if (!history.canUndo())
        return {};
    const auto& edit = static_cast<const SimilarReplacement&>(history.stepToUndo());
    return {edit.rewritten(), edit.coloursRewritten()};
}

void BatchPicture::invert() { document_.apply(std::make_unique<Inversion>()); }

void BatchPicture::takeCensus(ColourCensus& census)
{
    const WorkingCopy& copy = document_.copy();
    bool whole = true;
    runGuarded(copy, [&] { whole = census.count(copy.file(), copy.geometry(), &interruption::requested); });
    if (!whole)
        throw interruption::Stopped{};
}

std::int64_t BatchPicture::distinctColours() const
{
    assert(document_.state().ColoursKept != EditorState::Kept::Nothing);
    return document_.state().Present.distinct();
}

void BatchPicture::save(const QString& target, std::vector<PendingSync>& leftToSync, SweptFolders& swept)
{
    SaveRules rules = kSaveRules;
    rules.durability = SaveRules::Durability::LeftToCaller;
    rules.swept = &swept;
    if (!moveCopyTo(target, rules, leftToSync))
        document_.saveTo(target, BitmapFileWriter(), rules, &leftToSync);
}

namespace {

// Renames the file open as `fd` at `file` as moveToTarget does, or where the
// system refuses that across file systems after all (one mounted twice),
// writes its `bytes` as a save writes them. Throws UserError.
void moveOrWrite(int fd, std::int64_t bytes, const std::string& file, const MoveTarget& move, const std::string& name,
                 const SaveRules& rules, std::vector<PendingSync>& leftToSync)
{
    std::optional<PendingSync> pending;
    reportingBitmapErrors([&] {
        if (!moveToTarget(fd, file, move, name, rules, pending))
            pending = saveToTarget(
                name, [&](const SaveSink& sink) { copyFileBytes(fd, sink.fd, bytes, sink.name, Writeback::AsItGoes); },
                rules);
    });
    if (pending)
        leftToSync.push_back(std::move(*pending));
}

} // namespace

bool BatchPicture::moveCopyTo(const QString& target, const SaveRules& rules, std::vector<PendingSync>& leftToSync)
{
    // An opaque picture's working copy holds, byte for byte, the file its
    // Save writes, and is this job's own: renamed to the target, it spares
    // writing the whole picture again. A copy that someone cut or grew
    // meanwhile is left to the save, which tells.
    const WorkingCopy& copy = document_.copy();
    const std::int64_t size = copy.geometry().requiredFileSize();
    if (copy.alpha() || copy.currentSize() != size)
        return false;
    const std::string name = toStatePath(target);
    const std::optional<MoveTarget> move
        = reportingBitmapErrors([&] { return moveTargetFor(copy.descriptor(), name, rules); });
    FileDescriptor fd(move ? ::fcntl(copy.descriptor(), F_DUPFD_CLOEXEC, 0) : -1);
    if (!fd)
        return false;
    const std::string path = copy.path();
    // Unmapped first, so that the sync before a replacement writes the
    // pages back without taking each of them from the mapping.
    document_.close();
    if (move->target.kind == SaveTarget::Kind::RegularFile && rules.durability == SaveRules::Durability::LeftToCaller) {
        // Its sync waits while the job reads its next pictures, its bytes
        // going to the disk meanwhile (only a start: the sync reports
        // failures). The run settles them once they are kMostHeld; were
        // they still held, the first goes now.
        if (held_.size() >= kMostHeld) {
            const Held first = std::move(held_.front());
            held_.erase(held_.begin());
            settle(first, leftToSync);
        }
        const auto inUse = [&](std::size_t n) {
            return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.file == kHeld + std::to_string(n); });
        };
        std::size_t number = 0;
        while (inUse(number))
            ++number;
        std::string file = kHeld + std::to_string(number);
        files_.renameFile(WorkingFiles::kWorkingCopy, file);
        ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        held_.push_back(Held{std::move(fd), std::move(file), size, *move, name, target, rules});
        return true;
    }
    moveOrWrite(fd.get(), size, path, *move, name, rules, leftToSync);
    return true;
}


bool BatchPicture::heldLeaveRoom() const
{
    if (held_.empty())
        return true;
    std::int64_t largest = 0;
    for (const Held& h : held_)
        largest = std::max(largest, h.bytes);
    struct statvfs room {};
    if (::fstatvfs(held_.back().fd.get(), &room) != 0 || room.f_blocks == 0)
        return true; // nothing known: as before
    return std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize) >= largest;
}

std::vector<BatchPicture::Unsettled> BatchPicture::settleHeld(std::vector<PendingSync>& leftToSync)
{
    std::vector<Held> held = std::move(held_);
    held_.clear();
    std::vector<Unsettled> failed;
    for (const Held& h : held) {
        try {
            settle(h, leftToSync);
        } catch (...) {
            failed.push_back({h.target, std::current_exception()});
        }
    }
    return failed;
}

void BatchPicture::settle(const Held& held, std::vector<PendingSync>& leftToSync)
{
    try {
        moveOrWrite(held.fd.get(), held.bytes, toStatePath(files_.pathOf(held.file)), held.move, held.name, held.rules,
                    leftToSync);
    } catch (...) {
        files_.removeFile(held.file);
        throw;
    }
    files_.removeFile(held.file); // still there after a written save
}

void BatchPicture::writeToStandardOutput()
{
    try {
        document_.writeToStream(STDOUT_FILENO, QStringLiteral("-"), BitmapFileWriter());
    } catch (const UserError&) {
        // A reader that took what it wanted and left (`| head -c`) ends the
        // run quietly, as other tools end; any other failure is told.
        if (!standardOutput::readerGone())
            throw;
        standardOutput::markReaderGone();
        throw interruption::Stopped{};
    }
}

void BatchPicture::close() noexcept
{
    document_.close();
    files_.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
