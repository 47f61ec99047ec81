#pragma once

#include "FileDescriptor.h"
#include "WorkingFolderError.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// The folder that working folders are made in: `runtimeDir` (the session's
// runtime folder) when it is a folder, not a link, owned by this user with
// mode exactly 0700; otherwise `tempDir`, resolved to its real path, when it
// is a folder owned by this user that no one else may write to, or a sticky
// folder (like /tmp) owned by this user or the system. An empty argument
// counts as missing. Throws WorkingFolderError (NoSafeBase, about tempDir)
// when neither will do.
std::string chooseBaseFolder(const std::string& runtimeDir, const std::string& tempDir);

// This instance's private folder for the working copy and the scratch
// file. Made on first use inside the base folder under a fresh name
// (vantrel-XXXXXX, mode 0700) and held from then on by an open, locked
// descriptor: every file is made, opened, renamed and removed relative to
// that descriptor, never through a symbolic link, so nothing is written
// anywhere but in the folder this object made, whatever is later put at its
// path.
//
// Every operation first checks the folder (see ensure()); one found
// replaced or removed is given up and a fresh one made in its place.
//
// File names are plain names inside the folder: not empty, not "." or
// "..", no '/', and not one of the names the folder keeps for itself
// (std::invalid_argument otherwise).
class WorkingFolder {
public:
    // A folder that an instance left behind when it died.
    struct Abandoned {
        std::string path;
        std::string sourceName; // the file that instance had open, as it recorded it ("" if none)
        bool unsaved = false;   // whether it recorded unsaved changes
        // The folder as found, so that removing or adopting it acts on this
        // very folder and not on one made later under the same name.
        dev_t device = 0;
        ino_t inode = 0;
    };

    explicit WorkingFolder(std::string baseFolder);
    // Removes the folder and everything in it; errors are ignored.
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // Makes the folder if there is none yet, and checks the one there is:
    // still the folder made (same device and inode), still reachable at
    // its path, owned by this user, mode 0700. A folder that fails is
    // emptied through its descriptor, let go, and a fresh one made.
    // Returns true when the folder has been replaced since the caller was
    // last told: here, or inside an operation that did not report it by
    // throwing Replaced. Throws CannotMake.
    bool ensure();

    // A new file (mode 0600) open for reading and writing; the caller owns
    // the descriptor. Never opens what is already there (CannotCreate with
    // EEXIST).
    FileDescriptor createFile(const std::string& name);
    enum class Access { ReadOnly, ReadWrite };
    // An existing regular file of the folder; the caller owns the
    // descriptor. Throws CannotOpen (a link: ELOOP; not a regular file:
    // EINVAL), or Replaced when the folder had to be replaced first.
    FileDescriptor openFile(const std::string& name, Access access = Access::ReadWrite);
    // Renames within the folder, replacing whatever is at `to` (a link is
    // replaced, never followed). Throws CannotRename, or Replaced.
    void renameFile(const std::string& from, const std::string& to);
    // Removes what is at `name` (a file, a link, or a folder with all in
    // it); nothing there is fine. Throws CannotRemove.
    void removeFile(const std::string& name);
    // The names of everything in the folder. Throws CannotOpen.
    std::vector<std::string> fileNames();
    // Whether `name` in the folder is the very file open as `fd`: false
    // when it was removed, replaced or is a link, or the folder was.
    bool isSameFile(const std::string& name, int fd);

    // Writes `name` anew, as `write` fills the descriptor it is handed
    // (false, with errno set, when it could not), and only then puts it
    // in the place of what was there: a reader finds the old file whole or
    // the new one, never part of one. The new file is made as `name`.new
    // first, which is removed again on every failure (and an exception of
    // `write`'s goes on). Throws CannotWrite.
    void replaceFile(const std::string& name, const std::function<bool(int fd)>& write);

    // The recovery record kept in the folder for findAbandoned(): the file
    // open in the editor and whether it has unsaved changes. Replaced as a
    // whole, never half written. Throws CannotRecord.
    void writeRecord(const std::string& sourceName, bool unsaved);

    // The folder's path, "" before it is made. For messages only: files
    // are reached through the operations above, never through this path.
    const std::string& path() const { return path_; }
    // The path of `name` in the folder, for messages.
    std::string pathOf(const std::string& name) const;
    const std::string& baseFolder() const { return base_; }

    // Removes the folder and everything in it now; the next operation
    // makes a fresh one. Throws CannotRemove.
    void remove();

    // Lets the folder go as it is, files and record: its lock is freed, so
    // that the next start finds it as one left by an instance that died.
    // This object then has no folder (the next operation makes a fresh one).
    void leave() noexcept;

    // The folders in `base` left by instances that died: named like ours,
    // real folders owned by this user with mode 0700, whose lock is free.
    // A folder without a record whose last change is less than a minute
    // old is left out: it may belong to an instance that has just made it
    // and not yet locked it. A running instance's folder is never listed
    // and never written to; its record is not even read.
    static std::vector<Abandoned> findAbandoned(const std::string& base);
    // Removes a folder findAbandoned() listed, under its lock. Returns false
    // and leaves it alone when it is held by a running instance or is no
    // longer the folder that was listed (true also when it is already gone).
    // Throws CannotRemove.
    static bool removeAbandoned(const Abandoned& folder);
    // Takes over a folder findAbandoned() listed, lock, files and record,
    // as this object's folder, after the same checks as ensure(). The
    // folder this object had is removed. Throws Gone or InUse, leaving this
    // object as it was.
    void adopt(const Abandoned& folder);

private:
    // Checks the folder, replacing it if needed; true when it was replaced
    // in this call.
    bool prepare();
    // replaceFile, failing with `failure`, for a name checked already.
    void replaceWhole(const std::string& name, const std::function<bool(int fd)>& write,
                      WorkingFolderError::Reason failure);
    void makeFresh();
    // Empties and removes the folder as far as it can, ignoring errors, and
    // closes it, which lets its lock go.
    void letGo();

    std::string base_;
    std::string path_; // "" while there is no folder
    FileDescriptor dir_; // the folder, open and locked
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool unreported_ = false; // replaced, and the caller not yet told
};

} // namespace vantrel
