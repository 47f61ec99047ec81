#pragma once

#include "ColourCensus.h"
#include "ColourMap.h"
#include "Document.h"
#include "FileDescriptor.h"
#include "SaveTarget.h"
#include "WorkingFiles.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace vantrel {

// One job's picture: the seam between the tool and the editing road. A
// document with no observer, its working copy in a private working folder
// of the job's own: the user's file opened with the window's reader, the
// edits applied as the window applies them, saved as the window saves.
// The user's file is only read. Failures are UserError with the message
// for the user.
class BatchPicture {
public:
    BatchPicture();
    ~BatchPicture();
    BatchPicture(const BatchPicture&) = delete;
    BatchPicture& operator=(const BatchPicture&) = delete;

    // A file that declares a picture far larger than itself (see
    // copyNeedsApproval) is refused, naming the room it would take, before
    // any of it is made, unless large pictures are allowed.
    void open(const QString& source);
    void allowLargePictures(bool allowed) { allowLarge_ = allowed; }
    // Whether the picture's colours are kept, as distinctColours() and
    // applySimilar() need them: on unless turned off, while no picture is
    // open. Off, an Open spares their count.
    void keepColours(bool kept)
    {
        document_.setColoursKept(kept ? EditorState::Kept::Present : EditorState::Kept::Nothing);
    }
    // Opens the picture on standard input, of any format open() takes:
    // its bytes are first kept in the working folder (a pipe cannot be
    // read at positions). Messages name it `shownAs`.
    void openStandardInput(const QString& shownAs);
    // The long work of the picture (reading, counting, a pass, saving)
    // runs through `runner` from now on (null: plainly).
    void setRunner(WorkRunner* runner) { document_.setRunner(runner); }
    // The bytes of the open picture's working copy.
    std::int64_t bytes() const;
    // How many pixels the map rewrote.
    std::int64_t apply(const ColourMap& map);
    // The map with a tolerance of `percent` above 0 (see SimilarColours):
    // how many pixels it rewrote and how many colours they had.
    struct Rewritten {
        std::int64_t pixels = 0, colours = 0;
    };
    Rewritten applySimilar(const ColourMap& map, double percent, bool keepShading);
    void invert();
    // Counts the picture's colours into `census`.
    void takeCensus(ColourCensus& census);
    // The number of distinct colours, as the document keeps it.
    std::int64_t distinctColours() const;
    // Saved as `target` by the save service (a file written beside it,
    // then renamed over it; a device or a pipe written through). A file
    // that replaces another is synced before its rename; one that takes a
    // new name is not, and it and the folder are added to `leftToSync`
    // for the run to sync with the others at its end. The saves that share
    // `swept` sweep each folder once. Where the working copy itself can
    // take the target's name, it does, and the picture is closed.
    //
    // A working copy that replaces a file is held back instead, up to
    // kMostHeld of them: their bytes go to the disk while the job reads
    // its next pictures, and settleHeld() syncs them, one after the other
    // so that the file system commits them together, and renames each
    // over its file. The job settles them once they are as many, and when
    // it is done.
    void save(const QString& target, std::vector<PendingSync>& leftToSync, SweptFolders& swept);
    static constexpr std::size_t kMostHeld = 8;
    std::size_t held() const { return held_.size(); }
    // Whether the replacements held back leave room on their file system
    // for a working copy as large as the largest of them: on a disk near
    // full they are settled early, which lets the old files go.
    bool heldLeaveRoom() const;
    // Syncs the replacements held back and renames each over its target,
    // adding what is left to sync to `leftToSync`. Those that fail stay as
    // they were, each told with the target as given to save().
    struct Unsettled {
        QString target;
        std::exception_ptr failure;
    };
    std::vector<Unsettled> settleHeld(std::vector<PendingSync>& leftToSync);
    // Written to standard output.
    void writeToStandardOutput();
    // Lets the picture go, its working copy removed, so that a job holds
    // one at a time.
    void close() noexcept;

private:
    // Gives the working copy the target's name, where that makes the file
    // a save would write, and closes the picture; whether it did.
    bool moveCopyTo(const QString& target, const SaveRules& rules, std::vector<PendingSync>& leftToSync);
    // Makes the working folder where there is none yet, held for the end
    // at once (see Interruption.h). Throws UserError.
    void holdFolder();
    // The size brake of open(), for Document::open.
    SizeApproval sizeBrake(const QString& shownAs) const;

    // A replacement waiting for its sync: its file, under `file` in the
    // working folder, and where it goes.
    struct Held {
        FileDescriptor fd;
        std::string file;
        std::int64_t bytes = 0;
        MoveTarget move;
        std::string name;
        QString target;
        SaveRules rules;
    };
    // Settles one of them; throws UserError naming its target.
    void settle(const Held& held, std::vector<PendingSync>& leftToSync);

    WorkingFiles files_;
    Document document_;
    std::vector<Held> held_;
    std::string heldFolder_; // "" until the folder is made
    bool allowLarge_ = false;
};

} // namespace vantrel
