#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vantrel {

// What stands at a name a picture is to be saved to. A symbolic link is
// followed to its final target, and counts as what stands there.
struct SaveTarget {
    enum class Kind {
        NewName,         // nothing there yet: a new file is made
        RegularFile,     // replaced whole
        CharacterDevice, // a stream: written through where streams are allowed
        Fifo,            // the same
        Directory,       // never written
        Socket,          // never written
        BlockDevice,     // never written
        Other,           // never written
    };
    Kind kind = Kind::NewName;
    // The name that is written: the one asked for, or, for a link, the
    // name its chain of links ends at.
    std::string path;
    // The chain ends at a link of /proc to something without a name (a
    // shell's /dev/stdout to a pipe, say), which only that link reaches:
    // `path` is the link, and its kind is what it leads to.
    bool throughProcLink = false;

    // A new file or a regular one: replaced atomically, beside itself.
    bool replaced() const { return kind == Kind::NewName || kind == Kind::RegularFile; }
    bool stream() const { return kind == Kind::CharacterDevice || kind == Kind::Fifo; }
};

// Looks at `name` without writing anything: lstat, and each link followed
// (a relative one from its own folder) until something that is not a link,
// or nothing. Throws BitmapError (WriteFailed, with the system's error
// number: a folder on the way that cannot be searched, a loop of links)
// naming `name`.
SaveTarget inspectSaveTarget(const std::string& name);

// Where a writer puts its bytes: an open descriptor at the start of what
// it writes, the name for its messages, and whether it is a stream (no
// seeking, no positioned writes; its size is not known).
struct SaveSink {
    int fd;
    const std::string& name;
    bool stream;
};
// Writes the whole picture to the sink, or throws (BitmapError naming the
// sink, WorkCancelled).
using SinkWriter = std::function<void(const SaveSink& sink)>;

// What a save left to the caller to make durable: the file written and the
// folder its name was made in. An empty `file` leaves only the folder.
struct PendingSync {
    std::string file;
    std::string folder;
};

// The folders that the saves of one run have swept of the parts killed
// saves left (see saveToTarget): the first save into a folder sweeps it,
// the others of the run need not read the whole folder again. From any
// thread.
class SweptFolders {
public:
    // Whether `folder` is still to be swept; from now on it counts as swept.
    bool take(const std::string& folder)
    {
        const std::lock_guard lock(mutex_);
        return folders_.insert(folder).second;
    }

private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

struct SaveRules {
    // Whether a character device or a FIFO is written through (the shell
    // tool), or refused like any other target that is not a file (the
    // window).
    bool streamsAllowed = false;
    // SyncNow: a new file is synced before it takes the target's name, and
    // the folder after. LeftToCaller: a file that takes a new name is not
    // synced, nor any folder; what must be is handed back, for the caller
    // to sync with others at once (syncAll). A file that replaces another
    // is still synced before the rename either way, so that a crash never
    // leaves the name with neither the old bytes nor the new.
    enum class Durability { SyncNow, LeftToCaller } durability = Durability::SyncNow;
    // Shared by the saves of a run: each folder is swept by the first of
    // them only. Null: every save sweeps its folder.
    SweptFolders* swept = nullptr;
};

// Throws the BitmapError by which saveToTarget refuses `target` (named
// `name`) under `rules`; nothing for one it would write.
void checkSaveTarget(const SaveTarget& target, const std::string& name, const SaveRules& rules);

// Saves a picture as `name`, by what stands there (inspectSaveTarget):
// - a new name or a regular file: `write` fills a new file beside the
//   target (in the final target's folder, for a link; the link stays a
//   link), which is synced and only then renamed over it, so that a
//   failure at any point leaves an earlier file of that name as it was and
//   no partial file behind; a save killed half-way leaves none either, or
//   one that the next save into the folder removes. A new file gets the
//   usual permissions (0666 less the umask); a replaced file keeps its own
//   permission bits within those (never setuid, setgid or sticky).
// - a character device or FIFO, where the rules allow streams: opened for
//   writing as it is (nothing created, renamed or synced) and written
//   through.
// - anything else: refused before anything is opened (BitmapError
//   TargetRefused, naming `name`, the kind in targetKind()).
// Throws BitmapError naming `name`, or what `write` throws. Returns what
// is left to sync under Durability::LeftToCaller.
std::optional<PendingSync> saveToTarget(const std::string& name, const SinkWriter& write, const SaveRules& rules = {});

// Where a rename makes the file that saveToTarget would write as `name`:
// the target (links followed), its folder, and the permission bits the
// renamed file is to take.
struct MoveTarget {
    SaveTarget target;
    std::string folder;
    mode_t mode = 0;
};
// The MoveTarget for the complete file open as `fd`, which is the caller's
// own and holds the bytes a save would write, under the rules and refusals
// of saveToTarget (throwing as it does); none where a rename cannot make
// what a written file would be: a stream (which is written through),
// another file system, a folder that gives its new files its own group or
// a default ACL. The caller then saves by writing.
std::optional<MoveTarget> moveTargetFor(int fd, const std::string& name, const SaveRules& rules);
// Saves the file open as `fd` at `file` as `name` by renaming it to
// `move` (moveTargetFor): the folder swept as a save sweeps it, the file
// given its owner and permission bits, synced before it replaces another, and what
// is left to sync put in `pending`, as saveToTarget does. False, with
// nothing renamed, where the system refuses the rename across file
// systems after all (one mounted twice). Throws BitmapError naming `name`.
bool moveToTarget(int fd, const std::string& file, const MoveTarget& move, const std::string& name,
                  const SaveRules& rules, std::optional<PendingSync>& pending);

// Runs `write` on a stream that is open already (standard output).
void writeToStream(int fd, const std::string& name, const SinkWriter& write);

// Syncs each file, then each folder once. Throws BitmapError (WriteFailed)
// naming the first that fails; a folder its file system cannot sync has
// done what it can.
void syncAll(const std::vector<PendingSync>& pending);

} // namespace vantrel
