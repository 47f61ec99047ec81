#pragma once

#include "DocumentObserver.h"
#include "Edit.h"
#include "EditorState.h"
#include "History.h"
#include "PictureImport.h"
#include "RowAnalysis.h"
#include "PictureWriter.h"
#include "WorkingCopy.h"
#include "WorkingFolder.h"
#include "WorkRunner.h"

#include <QString>

#include <cassert>
#include <memory>
#include <vector>

namespace vantrel {

class WorkingFiles;
struct RecoveredHistory;

// The open picture: for one Open, its working copy in the working folder
// and the mapping of its rows, its colour table with the listed and
// present colours, its history with the saved state, and its source's
// name. It is the one road for every change: open, apply an edit, undo,
// redo, save, close. Its name is the file it was opened from, then the
// last it was saved to. After each it tells its observers what changed (the
// window repaints, the recovery record is written); it works with none
// at all, as a front end without a window uses it:
//
//     WorkingFiles files(folder);          // a private working folder
//     Document picture(files);
//     picture.open(path);                  // throws UserError
//     picture.apply(std::make_unique<Replacement>(from, to));
//     picture.saveTo(output, BitmapFileWriter());
//
// Every failure is a UserError with the user's message, thrown before the
// change is made; a pass that fails half-way leaves the rows as the
// failed edit's undo would.
class Document {
public:
    // The working copy goes into `files`' folder, which outlives the
    // document; the history holds up to `historyCap` bytes.
    explicit Document(WorkingFiles& files, std::int64_t historyCap = History::defaultMemoryCap());
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Observers are told of every change until removed; they outlive their
    // registration.
    void addObserver(DocumentObserver& observer);
    void removeObserver(DocumentObserver& observer);
    // Analyses are run after each change of the rows, in the same run of
    // long work (RowAnalysis.h), until removed; they outlive their
    // registration.
    void addAnalysis(RowAnalysis& analysis) { analyses_.push_back(&analysis); }
    void removeAnalysis(RowAnalysis& analysis);

    bool isOpen() const { return copy_ != nullptr; }
    // Whether long work is under way (see setRunner): until it is back the
    // rows and the table are the work's, and every change below is refused
    // with WorkUnderWay before it touches anything.
    bool working() const { return working_; }
    // Whether closing now would lose changes.
    bool hasUnsavedChanges() const { return copy_ && !history_.isClean(); }
    // The names, the colour table and the selection (SrcName, WorkPath,
    // RedTab..., ColorCount, SelIndex, Listed, Present).
    const EditorState& state() const { return state_; }
    const History& history() const { return history_; }
    WorkingFiles& files() const { return files_; }
    // The open picture's working copy and its rows; a picture must be open.
    const WorkingCopy& copy() const { return *copy_; }
    const Geometry& geometry() const { return copy_->geometry(); }
    CanonicalPixels rows() const { return copy_->pixels(); }

    // Reads the user's picture at `path` into a new working copy and makes
    // it the open picture, its colours listed afresh and its history
    // empty. A failure, or `mayTake` declining the working copy's size
    // (PictureImport.h; without it every size is taken), leaves the open
    // picture as it was. False when it was declined or stopped.
    bool open(const QString& path, const SizeApproval& mayTake = {});
    // Makes the working copy that a dead instance left the open picture,
    // its folder this document's; what it holds counts as unsaved. Its
    // history comes back when the folder holds it whole (see
    // StoredHistory), the table as the last step done left it; else it is
    // empty.
    void openRecovered(const WorkingFolder::Abandoned& left);
    // No picture open: observers let go of its rows first, then it is
    // unmapped. The working folder's files stay.
    void close() noexcept;

    // Applies a new edit and keeps it in the history (an edit that changed
    // no pixel is not kept). Nothing when no picture is open. Whether it
    // was kept.
    bool apply(std::unique_ptr<Edit> edit);
    // Takes back the last edit done, or does the last one taken back again;
    // nothing when there is none.
    void undo();
    void redo();
    // Writes the picture through `writer` to `path`, as the save service
    // does by what stands there and by `rules` (SaveTarget.h); the state
    // now counts as saved, and the picture's name (SrcName) is `path` from
    // now on. With no picture open, refuses. False when the
    // user stopped it: the target as it was. What the rules leave to sync
    // is added to `leftToSync`.
    bool saveTo(const QString& path, const PictureWriter& writer, const SaveRules& rules = {},
                std::vector<PendingSync>* leftToSync = nullptr);
    // Writes the picture through `writer` to the stream open as `fd`
    // (standard output), shown as `name`; what is saved stays as it was.
    void writeToStream(int fd, const QString& name, const PictureWriter& writer);
    // The unsaved changes count as saved from now on: the user let them
    // go (at the desktop session's end), so no record offers them back.
    void letChangesGo();
    // Which of the picture's colours are kept (EditorState::ColoursKept):
    // the table and Present unless changed, while no picture is open. A
    // front end that never shows the table keeps less, which spares every
    // Open and edit the listing, and with nothing kept the count.
    void setColoursKept(EditorState::Kept kept)
    {
        refuseWhileWorking();
        assert(!copy_);
        state_.ColoursKept = kept;
    }
    // Selects a table entry (a swatch took the focus).
    void select(int index)
    {
        refuseWhileWorking();
        state_.SelIndex = std::int16_t(index);
    }

    // The working copy, checked fit for a pass: still the file of its name
    // in the working folder and still holding every row. When the whole
    // folder was replaced, the copy moves into the fresh one (observers are
    // told). Throws UserError before anything is written. A picture must
    // be open.
    WorkingCopy& checkedCopy();

    // Runs `work`, which only reads the working copy (a count), as the
    // other long work runs; the copy is checked first (checkedCopy).
    void read(const std::function<void(const WorkingCopy&)>& work);

    // Long work (reading in, counting, saving, a pass) runs through
    // `runner` from now on, or on the caller's thread for null; the
    // document's notices are sent on the caller's thread either way, once
    // the work is back. An Open and a Save stop when their progress is
    // told to (WorkRunner.h), leaving everything as it was.
    void setRunner(WorkRunner* runner) { runner_ = runner; }

private:
    // Gives a recovered copy the transparency its folder kept, if any.
    void adoptAlpha(WorkingCopy& copy);
    // Makes `copy` the open picture, from `source`, with the history
    // `recovered` when given.
    void install(std::unique_ptr<WorkingCopy> copy, const QString& source, bool clean,
                 RecoveredHistory* recovered = nullptr);
    void runWork(WorkProgress& progress, const std::function<void()>& work);
    // Runs `save` as the work of writing the open picture out: the copy to
    // write and the progress to advance; refused with no picture open.
    void runSaving(bool cancellable, const std::function<void(const WorkingCopy&, WorkProgress&)>& save);
    void notify(unsigned what);
    void send(const DocumentChange& change);
    // Runs `change`, an apply or an undo of `edit`: what it changed, for
    // the notice once the history has followed. Observers see the rows
    // even when it fails.
    template <typename Change>
    DocumentChange changeRows(Change&& change, const WorkingCopy& copy, const Edit& edit);
    // Tells the observers when ensuring the folder made a fresh one.
    void ensureFolder();
    // The folder was replaced under the open picture: its working copy
    // (and transparency), still open, is copied into the fresh one and
    // mapped there; observers are told.
    void moveIntoFreshFolder();
    // Takes back the last step done (`back`), or does the next one again.
    void moveInHistory(bool back);
    // Makes `copy` the one mapped; the state's WorkPath is its path, set
    // here only.
    void takeCopy(std::unique_ptr<WorkingCopy> copy);
    // The gate every change passes first: throws WorkUnderWay while work
    // is under way.
    void refuseWhileWorking() const;

    WorkingFiles& files_;
    EditorState state_;
    // Where an Open counts the new picture's colours before they are
    // shown: the last picture's state, kept for its colour sets.
    EditorState spare_;
    std::unique_ptr<WorkingCopy> copy_;
    History history_;
    std::vector<DocumentObserver*> observers_;
    std::vector<RowAnalysis*> analyses_;
    WorkRunner* runner_ = nullptr;
    bool working_ = false;
};

} // namespace vantrel
