#include "Document.h"

#include "BitmapError.h"
#include "BitmapWriter.h"
#include "ColourListing.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "PictureImport.h"
#include "StoredHistory.h"
#include "UserError.h"
#include "WorkingFiles.h"

#include <algorithm>

namespace vantrel {

Document::Document(WorkingFiles& files, std::int64_t historyCap) : files_(files), history_(historyCap)
{
    resetTable(state_);
}

Document::~Document() = default;

void Document::addObserver(DocumentObserver& observer) { observers_.push_back(&observer); }

void Document::removeObserver(DocumentObserver& observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void Document::removeAnalysis(RowAnalysis& analysis)
{
    analyses_.erase(std::remove(analyses_.begin(), analyses_.end(), &analysis), analyses_.end());
}

void Document::notify(unsigned what)
{
    DocumentChange change;
    change.what = what;
    send(change);
}

void Document::send(const DocumentChange& change)
{
    for (DocumentObserver* observer : observers_)
        observer->documentChanged(*this, change);
}

void Document::ensureFolder()
{
    if (files_.ensure())
        notify(DocumentChange::FolderReplaced);
}

void Document::takeCopy(std::unique_ptr<WorkingCopy> copy)
{
    copy_ = std::move(copy);
    state_.WorkPath = copy_->path();
}

void Document::refuseWhileWorking() const
{
    if (working_)
        throw WorkUnderWay();
}

void Document::runWork(WorkProgress& progress, const std::function<void()>& work)
{
    // One piece of work at a time: never a second one on the caller's
    // thread beside the first.
    refuseWhileWorking();
    struct Working {
        bool& flag;
        explicit Working(bool& f) : flag(f) { flag = true; }
        ~Working() { flag = false; }
    } working(working_);
    if (runner_)
        runner_->run(progress, work);
    else
        work();
}

bool Document::open(const QString& path, const SizeApproval& mayTake)
{
    refuseWhileWorking();
    ensureFolder();
    const QString workPath = files_.pathOf(WorkingFiles::kWorkingCopy);
    // The headers first, here: the question about the size comes before
    // any of the long work.
    PictureImport picture(path);
    if (mayTake && picture.needsApproval() && !mayTake(picture.copyBytes(), picture.fileBytes()))
        return false;
    std::unique_ptr<WorkingCopy> copy;
    WorkProgress progress;
    progress.setStage(int(WorkStage::Reading), picture.fileBytes());
    progress.setCancellable(true);
    try {
        runWork(progress, [&] { copy = picture.readInto(files_, workPath, &progress); });
    } catch (const WorkCancelled&) {
        return false; // the copy being made is gone, the open picture as it was
    }
    notify(DocumentChange::Changing);
    // Whatever holds the working copy's name (the last one, or a folder
    // made there behind the program's back) gives way to the new one.
    // The last picture's transparency goes first: a crash between the
    // steps leaves a copy without a plane, never one with another's.
    files_.removeFile(WorkingFiles::kAlphaPlane);
    files_.removeFile(WorkingFiles::kWorkingCopy);
    files_.renameFile(WorkingFiles::kIncoming, WorkingFiles::kWorkingCopy);
    if (copy->alpha())
        files_.renameFile(WorkingFiles::kIncomingAlpha, WorkingFiles::kAlphaPlane);
    install(std::move(copy), path, true);
    return true;
}

void Document::openRecovered(const WorkingFolder::Abandoned& left)
{
    refuseWhileWorking();
    files_.adopt(left);
    FileDescriptor fd = files_.openFile(WorkingFiles::kWorkingCopy);
    const QString workPath = files_.pathOf(WorkingFiles::kWorkingCopy);
    // Told about the user's picture: the copy's own name means nothing to them.
    std::unique_ptr<WorkingCopy> copy;
    try {
        copy = WorkingCopy::adopt(std::move(fd), toStatePath(workPath));
    } catch (const BitmapError& error) {
        throw UserError(messages::recoveredCopyUnusable(fromStatePath(left.sourceName), error));
    }
    adoptAlpha(*copy);
    RecoveredHistory recovered = StoredHistory::read(files_, copy->geometry());
    install(std::move(copy), fromStatePath(left.sourceName), false, &recovered);
}

void Document::adoptAlpha(WorkingCopy& copy)
{
    // A folder left before transparency was kept, or a plane that does not
    // fit the picture: the picture comes back opaque.
    FileDescriptor fd;
    try {
        fd = files_.openFile(WorkingFiles::kAlphaPlane);
    } catch (const UserError&) {
        return;
    }
    const Geometry& g = copy.geometry();
    try {
        copy.setAlpha(AlphaPlane::adopt(std::move(fd), toStatePath(files_.pathOf(WorkingFiles::kAlphaPlane)),
                                        g.width(), g.ImgHeight));
    } catch (const BitmapError&) {
    }
}

void Document::install(std::unique_ptr<WorkingCopy> copy, const QString& source, bool clean,
                       RecoveredHistory* recovered)
{
    // From here on nothing can fail but the scan of a file cut short by
    // someone else while it runs.
    takeCopy(std::move(copy));
    history_.clear();
    if (!clean)
        history_.markNoneClean();
    const bool restoring = recovered && !recovered->steps.empty();
    if (restoring)
        history_.restore(std::move(recovered->steps), recovered->done, recovered->clean);
    state_.SrcName = toStatePath(source);
    // The picture shows before its colours are counted.
    notify(DocumentChange::Opened);
    // The count only reads the rows, which the window may paint meanwhile;
    // the table it makes replaces the shown one once it is back. It is
    // made in the spare state, on the sets the last Open left there.
    EditorState& listed = spare_;
    listed.copyAllButColourSets(state_);
    WorkProgress progress;
    const std::int64_t rows = copy_->geometry().ImgHeight;
    progress.setStage(int(WorkStage::Counting), restoring ? 2 * rows : rows);
    try {
        runWork(progress, [&] {
            listColoursAfresh(*copy_, listed, Presence::Count, &progress);
            // The table in the order the steps' own tables have it, which a
            // scan of the rows need not give.
            if (restoring) {
                const std::size_t done = history_.doneCount();
                restoreTable(*copy_, listed,
                             done > 0 ? history_.step(done - 1).tableAfter() : history_.step(0).tableBefore(),
                             &progress);
            }
        });
    } catch (...) {
        // Never the last picture's table beside this picture: what was
        // counted before the failure.
        std::swap(state_, spare_);
        throw;
    }
    std::swap(state_, spare_);
    notify(DocumentChange::Table | DocumentChange::History | DocumentChange::Saved);
}

void Document::close() noexcept
{
    // Never the rows unmapped under the work.
    if (!copy_ || working_)
        return;
    notify(DocumentChange::Closed);
    copy_.reset();
}

WorkingCopy& Document::checkedCopy()
{
    refuseWhileWorking();
    // The copy still at its name in a sound folder is the common case, told
    // by one look (isSameFile checks the folder first); only when it is not
    // there is the folder asked whether it was replaced.
    if (!files_.isSameFile(WorkingFiles::kWorkingCopy, copy_->descriptor())) {
        if (files_.ensure())
            moveIntoFreshFolder();
        if (!files_.isSameFile(WorkingFiles::kWorkingCopy, copy_->descriptor()))
            throw UserError(messages::workingCopyGone(fromStatePath(copy_->path())));
    }
    WorkingCopy& copy = *copy_;
    reportingBitmapErrors([&] { copy.requireWhole(); });
    return copy;
}

void Document::moveIntoFreshFolder()
{
    // The folder the working copy was in is gone: the copy, still open,
    // moves into the fresh one.
    const std::string path = toStatePath(files_.pathOf(WorkingFiles::kWorkingCopy));
    FileDescriptor fd = files_.createFile(WorkingFiles::kIncoming);
    std::unique_ptr<WorkingCopy> moved = reportingBitmapErrors([&] {
        copyFileBytes(copy_->descriptor(), fd.get(), copy_->geometry().requiredFileSize(), path);
        return WorkingCopy::adopt(std::move(fd), path);
    });
    if (const AlphaPlane* alpha = copy_->alpha()) {
        const std::string alphaPath = toStatePath(files_.pathOf(WorkingFiles::kAlphaPlane));
        FileDescriptor alphaFd = files_.createFile(WorkingFiles::kIncomingAlpha);
        const AlphaRows rows = alpha->rows();
        moved->setAlpha(reportingBitmapErrors([&] {
            copyFileBytes(alpha->descriptor(), alphaFd.get(), rows.bytes(), alphaPath);
            return AlphaPlane::adopt(std::move(alphaFd), alphaPath, rows.width, rows.height);
        }));
        files_.renameFile(WorkingFiles::kIncomingAlpha, WorkingFiles::kAlphaPlane);
    }
    files_.renameFile(WorkingFiles::kIncoming, WorkingFiles::kWorkingCopy);
    takeCopy(std::move(moved));
    notify(DocumentChange::Moved | DocumentChange::FolderReplaced);
}

void Document::read(const std::function<void(const WorkingCopy&)>& work)
{
    refuseWhileWorking();
    const WorkingCopy& copy = checkedCopy();
    WorkProgress progress;
    progress.setStage(int(WorkStage::Counting), copy.geometry().ImgHeight);
    runWork(progress, [&] {
        work(copy);
        progress.advance(copy.geometry().ImgHeight);
    });
}

template <typename Change>
DocumentChange Document::changeRows(Change&& change, const WorkingCopy& copy, const Edit& edit)
{
    const Geometry& g = copy.geometry();
    DocumentChange told;
    try {
        // A pass goes to its end: stopping half-way would leave the
        // picture between two states.
        WorkProgress progress;
        progress.setStage(int(WorkStage::Editing), g.ImgHeight);
        runWork(progress, [&] {
            change();
            told.rows = edit.rowsChanged(g.width(), g.ImgHeight);
            if (auto colours = edit.coloursChanged()) {
                told.wholeTable = false;
                told.colours = std::move(*colours);
            }
            for (RowAnalysis* analysis : analyses_) {
                try {
                    analysis->analyse(copy.pixels(), state_, told);
                } catch (...) {
                    // Only its result is lost; the change stands.
                }
            }
            progress.advance(g.ImgHeight);
        });
    } catch (...) {
        // A pass that failed half-way may have rewritten rows, and was put
        // back as far as it could be: the observers see them as they are.
        told.what = DocumentChange::Pixels | DocumentChange::Table;
        told.rows = {0, g.ImgHeight};
        told.wholeTable = true;
        send(told);
        throw;
    }
    told.what = DocumentChange::Pixels | DocumentChange::Table | DocumentChange::History | DocumentChange::Saved;
    return told;
}

bool Document::apply(std::unique_ptr<Edit> edit)
{
    refuseWhileWorking();
    if (!copy_)
        return false;
    WorkingCopy& copy = checkedCopy();
    notify(DocumentChange::Changing);
    const DocumentChange told = changeRows([&] { edit->apply(copy, state_); }, copy, *edit);
    const bool kept = edit->changedPixels();
    if (kept)
        history_.push(std::move(edit));
    send(told);
    return kept;
}

void Document::undo() { moveInHistory(true); }

void Document::redo() { moveInHistory(false); }

void Document::moveInHistory(bool back)
{
    refuseWhileWorking();
    if (!copy_ || !(back ? history_.canUndo() : history_.canRedo()))
        return;
    WorkingCopy& copy = checkedCopy();
    notify(DocumentChange::Changing);
    Edit& step = back ? history_.stepToUndo() : history_.stepToRedo();
    const DocumentChange told = changeRows(
        [&] {
            if (back)
                step.undo(copy, state_);
            else
                step.apply(copy, state_);
        },
        copy, step);
    if (back)
        history_.undone();
    else
        history_.redone();
    send(told);
}

bool Document::saveTo(const QString& path, const PictureWriter& writer, const SaveRules& rules,
                      std::vector<PendingSync>* leftToSync)
{
    std::optional<PendingSync> pending;
    try {
        runSaving(true, [&](const WorkingCopy& copy, WorkProgress& progress) {
            pending = saveToTarget(
                toStatePath(path), [&](const SaveSink& sink) { writer.write(copy, sink, progress); }, rules);
        });
    } catch (const WorkCancelled&) {
        return false; // the new file is gone, the target as it was
    }
    if (pending && leftToSync)
        leftToSync->push_back(std::move(*pending));
    history_.markClean();
    // The picture goes by the name of the file saved to from now on, never
    // again by the one it was opened from.
    state_.SrcName = absoluteName(bytesOfName(path), currentFolder()).toStdString();
    notify(DocumentChange::Saved);
    return true;
}

void Document::writeToStream(int fd, const QString& name, const PictureWriter& writer)
{
    runSaving(false, [&](const WorkingCopy& copy, WorkProgress& progress) {
        vantrel::writeToStream(fd, toStatePath(name), [&](const SaveSink& sink) { writer.write(copy, sink, progress); });
    });
}

void Document::runSaving(bool cancellable, const std::function<void(const WorkingCopy&, WorkProgress&)>& save)
{
    refuseWhileWorking();
    if (!copy_)
        throw UserError(messages::noPictureToSave());
    const WorkingCopy& copy = *copy_;
    WorkProgress progress;
    progress.setStage(int(WorkStage::Saving), copy.geometry().requiredFileSize());
    progress.setCancellable(cancellable);
    runWork(progress, [&] { reportingBitmapErrors([&] { save(copy, progress); }); });
}

void Document::letChangesGo()
{
    refuseWhileWorking();
    history_.markClean();
    notify(DocumentChange::Saved);
}

} // namespace vantrel
