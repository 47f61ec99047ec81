#include "WorkingFolder.h"

#include "FileDescriptor.h"
#include "RetriedCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vantrel {

namespace {

using Reason = WorkingFolderError::Reason;
using BaseFault = WorkingFolderError::BaseFault;

constexpr char kPrefix[] = "vantrel-";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kRandomLength = 6; // mkdtemp's XXXXXX

// A file replaced whole is written under its name and this first.
constexpr char kNewSuffix[] = ".new";
// The recovery record and the file it is written to before it replaces
// the record.
constexpr char kRecord[] = "vantrel.record";
constexpr char kRecordNew[] = "vantrel.record.new";
// Its text: the header line, "unsaved 0" or "unsaved 1" on the second
// line, then the source's name as it is, to the end of the file (a name
// may hold any byte but NUL, a newline included).
constexpr char kRecordHeader[] = "vantrel record 1\n";
constexpr char kUnsavedNo[] = "unsaved 0\n";
constexpr char kUnsavedYes[] = "unsaved 1\n";
constexpr std::size_t kLongestRecord = 64 * 1024;

// A folder without a record changed less than this long ago may belong to
// an instance that has made it and not yet locked it.
constexpr std::time_t kYoungSeconds = 60;

// How long a fresh folder's maker waits for its lock, should another
// instance's findAbandoned() hold it for a moment (only when the clock and
// the file system disagree about the folder's age).
constexpr int kLockTries = 100;
constexpr long kLockPauseNanoseconds = 10'000'000;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

// A plain name inside the folder that is not one the folder keeps for itself.
void checkName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos || name == kRecord || name == kRecordNew)
        throw std::invalid_argument("not a file name of the working folder: " + name);
}

// vantrel-XXXXXX with mkdtemp's letters and digits.
bool isFolderName(const std::string& name)
{
    if (name.size() != kPrefixLength + kRandomLength || name.compare(0, kPrefixLength, kPrefix) != 0)
        return false;
    for (std::size_t i = kPrefixLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool isPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

bool isFolder(const struct stat& st, dev_t device, ino_t inode)
{
    return S_ISDIR(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

// Whether the folder at `path` itself (not what a link there points to) is
// the one with this device and inode.
bool stillAt(const std::string& path, dev_t device, ino_t inode)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && isFolder(st, device, inode);
}

// 0, or EWOULDBLOCK when another open of the folder holds the lock, or the errno.
int tryLock(int fd)
{
    return retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
}

int emptyFolder(int dirFd);

// Removes what is at `name` in the folder open as `dirFd`: a file or a link
// (never what it points to), or a folder with everything in it. 0 when
// removed or not there, else the errno.
int removeEntry(int dirFd, const char* name)
{
    if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    FileDescriptor sub(::openat(dirFd, name, kFolderFlags));
    if (!sub)
        return errno == ENOENT ? 0 : errno;
    if (const int error = emptyFolder(sub.get()))
        return error;
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

// The names in the folder open as `dirFd` but "." and ".."; 0 or the errno.
int listNames(int dirFd, std::vector<std::string>& names)
{
    FileDescriptor copy(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy)
        return errno;
    DirStream listing(::fdopendir(copy.get()));
    if (!listing)
        return errno;
    copy.release();
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return errno;
}

// Removes everything in the folder open as `dirFd`; 0 or the errno.
int emptyFolder(int dirFd)
{
    // The names are gathered before any is removed, so that the listing is
    // not read while it changes.
    std::vector<std::string> names;
    if (const int error = listNames(dirFd, names))
        return error;
    for (const std::string& name : names) {
        if (const int error = removeEntry(dirFd, name.c_str()))
            return error;
    }
    return 0;
}

// Empties the folder open as `dirFd` and removes it if it is still at its
// path. 0 or the errno.
int destroyFolder(int dirFd, const std::string& path, dev_t device, ino_t inode)
{
    if (const int error = emptyFolder(dirFd))
        return error;
    // Between this check and rmdir only someone allowed to rename entries
    // of the base folder could put another folder at the path, and an empty
    // one at that; chooseBaseFolder() keeps to base folders where that is
    // the user alone.
    if (stillAt(path, device, inode) && ::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

bool writeAll(int fd, const std::string& text) { return writeWhole(fd, text.data(), text.size()) == 0; }

// Reads the record of the folder open as `dirFd` into `folder`; false when
// there is none or it is not one.
bool readRecord(int dirFd, WorkingFolder::Abandoned& folder)
{
    FileDescriptor fd(::openat(dirFd, kRecord, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > kLongestRecord)
        return false;
    std::string text(std::size_t(st.st_size), '\0');
    if (readWhole(fd.get(), text.data(), text.size()) != ssize_t(text.size()))
        return false;
    const std::string header = kRecordHeader;
    const std::size_t unsavedLength = sizeof kUnsavedNo - 1;
    if (text.compare(0, header.size(), header) != 0 || text.size() < header.size() + unsavedLength)
        return false;
    const std::string unsaved = text.substr(header.size(), unsavedLength);
    if (unsaved != kUnsavedNo && unsaved != kUnsavedYes)
        return false;
    folder.unsaved = unsaved == kUnsavedYes;
    folder.sourceName = text.substr(header.size() + unsavedLength);
    return true;
}

// Why the runtime folder is not taken, for the message.
std::string whyNotRuntime(const std::string& runtimeDir)
{
    struct stat st;
    if (runtimeDir.empty())
        return "not given";
    if (::lstat(runtimeDir.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    if (st.st_uid != ::geteuid())
        return "owned by another user";
    if ((st.st_mode & 07777) != 0700)
        return "mode not 0700";
    return "";
}

} // namespace

std::string chooseBaseFolder(const std::string& runtimeDir, const std::string& tempDir)
{
    const std::string runtimeWhy = whyNotRuntime(runtimeDir);
    if (runtimeWhy.empty())
        return runtimeDir;

    const auto refuse = [&](BaseFault fault, const std::string& why, int osError = 0) {
        return WorkingFolderError(Reason::NoSafeBase, tempDir,
                                  "no safe folder for working folders: " + why + " (runtime folder "
                                      + (runtimeDir.empty() ? "" : runtimeDir + ": ") + runtimeWhy + ")",
                                  osError, fault);
    };
    if (tempDir.empty())
        throw refuse(BaseFault::Missing, "no temporary folder given");
    // Resolved once, so that a link on the way cannot later be pointed
    // somewhere else.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(tempDir.c_str(), nullptr), &std::free);
    if (!real) {
        const int error = errno;
        if (error == ENOTDIR)
            throw refuse(BaseFault::NotAFolder, "not a folder", error);
        throw refuse(BaseFault::Missing, "missing", error);
    }
    struct stat st;
    if (::stat(real.get(), &st) != 0)
        throw refuse(BaseFault::Missing, "missing", errno);
    if (!S_ISDIR(st.st_mode))
        throw refuse(BaseFault::NotAFolder, "not a folder");
    const uid_t me = ::geteuid();
    if (st.st_mode & S_ISVTX) {
        // In a sticky folder only an entry's owner and the folder's owner
        // may rename or remove it.
        if (st.st_uid != me && st.st_uid != 0)
            throw refuse(BaseFault::NotOwned, "sticky, but owned by another user");
        return real.get();
    }
    if (st.st_uid != me)
        throw refuse(BaseFault::NotOwned, "owned by another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw refuse(BaseFault::OpenToOthers, "writable by others without the sticky bit");
    return real.get();
}

WorkingFolder::WorkingFolder(std::string baseFolder) : base_(std::move(baseFolder)) {}

WorkingFolder::~WorkingFolder() { letGo(); }

bool WorkingFolder::ensure()
{
    prepare();
    return std::exchange(unreported_, false);
}

bool WorkingFolder::prepare()
{
    if (!dir_) {
        makeFresh();
        return false;
    }
    struct stat byFd;
    const bool sound = ::fstat(dir_.get(), &byFd) == 0 && isFolder(byFd, device_, inode_) && isPrivateFolder(byFd)
                       && byFd.st_nlink > 0 && stillAt(path_, device_, inode_);
    if (sound)
        return false;
    // Whatever is at the path now is not ours and is never touched; the old
    // folder, wherever it is now, is emptied through its descriptor.
    unreported_ = true;
    letGo();
    makeFresh();
    return true;
}

void WorkingFolder::makeFresh()
{
    // A folder we made and lost before it was locked (moved away, or a link
    // put at its name) is left where it is, and another one made.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string made = base_ + "/" + kPrefix + std::string(kRandomLength, 'X');
        if (!::mkdtemp(made.data()))
            throw WorkingFolderError(Reason::CannotMake, base_, "cannot make a private folder", errno);
        FileDescriptor dir(::open(made.c_str(), kFolderFlags));
        // Not taken away but not to be opened either (no descriptor left,
        // no memory): the empty folder goes, and the true reason is told.
        if (!dir && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
            const int error = errno;
            ::rmdir(made.c_str());
            throw WorkingFolderError(Reason::CannotMake, base_, "cannot open the private folder made", error);
        }
        struct stat st;
        if (!dir || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // mkdtemp's 0700 less the umask: put back what the umask took.
        if (::fchmod(dir.get(), 0700) != 0)
            throw WorkingFolderError(Reason::CannotMake, made, "cannot make the folder private", errno);
        int lockError = tryLock(dir.get());
        for (int tries = 1; lockError == EWOULDBLOCK && tries < kLockTries; ++tries) {
            const timespec pause{0, kLockPauseNanoseconds};
            ::nanosleep(&pause, nullptr);
            lockError = tryLock(dir.get());
        }
        if (lockError == EWOULDBLOCK)
            continue;
        if (lockError != 0)
            throw WorkingFolderError(Reason::CannotMake, made, "cannot lock the folder", lockError);
        if (!stillAt(made, st.st_dev, st.st_ino))
            continue;
        dir_ = std::move(dir);
        path_ = std::move(made);
        device_ = st.st_dev;
        inode_ = st.st_ino;
        return;
    }
    throw WorkingFolderError(Reason::CannotMake, base_, "every private folder made was taken away at once", EEXIST);
}

void WorkingFolder::letGo()
{
    if (!dir_)
        return;
    destroyFolder(dir_.get(), path_, device_, inode_);
    dir_.reset();
    path_.clear();
}

void WorkingFolder::remove()
{
    if (!dir_)
        return;
    if (const int error = destroyFolder(dir_.get(), path_, device_, inode_))
        throw WorkingFolderError(Reason::CannotRemove, path_, "cannot remove the working folder", error);
    dir_.reset();
    path_.clear();
    unreported_ = false;
}

void WorkingFolder::leave() noexcept
{
    if (!dir_)
        return;
    dir_.reset();
    path_.clear();
    unreported_ = false;
}

std::string WorkingFolder::pathOf(const std::string& name) const
{
    return path_.empty() ? name : path_ + "/" + name;
}

FileDescriptor WorkingFolder::createFile(const std::string& name)
{
    checkName(name);
    prepare();
    FileDescriptor fd(::openat(dir_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        throw WorkingFolderError(Reason::CannotCreate, pathOf(name), "cannot make the file", errno);
    return fd;
}

FileDescriptor WorkingFolder::openFile(const std::string& name, Access access)
{
    checkName(name);
    if (prepare()) {
        unreported_ = false;
        throw WorkingFolderError(Reason::Replaced, pathOf(name), "the working folder was replaced");
    }
    // Non-blocking, so that a FIFO put at the name cannot hold the open up.
    const int mode = access == Access::ReadOnly ? O_RDONLY : O_RDWR;
    FileDescriptor fd(::openat(dir_.get(), name.c_str(), mode | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        throw WorkingFolderError(Reason::CannotOpen, pathOf(name), "cannot open the file", errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw WorkingFolderError(Reason::CannotOpen, pathOf(name), "cannot open the file", errno);
    if (!S_ISREG(st.st_mode))
        throw WorkingFolderError(Reason::CannotOpen, pathOf(name), "not a regular file", EINVAL);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw WorkingFolderError(Reason::CannotOpen, pathOf(name), "cannot open the file", errno);
    return fd;
}

void WorkingFolder::renameFile(const std::string& from, const std::string& to)
{
    checkName(from);
    checkName(to);
    if (prepare()) {
        unreported_ = false;
        throw WorkingFolderError(Reason::Replaced, pathOf(from), "the working folder was replaced");
    }
    if (::renameat(dir_.get(), from.c_str(), dir_.get(), to.c_str()) != 0)
        throw WorkingFolderError(Reason::CannotRename, pathOf(from), "cannot rename the file to " + to, errno);
}

void WorkingFolder::removeFile(const std::string& name)
{
    checkName(name);
    prepare();
    if (const int error = removeEntry(dir_.get(), name.c_str()))
        throw WorkingFolderError(Reason::CannotRemove, pathOf(name), "cannot remove the file", error);
}

std::vector<std::string> WorkingFolder::fileNames()
{
    prepare();
    std::vector<std::string> names;
    if (const int error = listNames(dir_.get(), names))
        throw WorkingFolderError(Reason::CannotOpen, path_, "cannot list the folder", error);
    return names;
}

bool WorkingFolder::isSameFile(const std::string& name, int fd)
{
    checkName(name);
    if (prepare())
        return false;
    struct stat atName, opened;
    return ::fstatat(dir_.get(), name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0
           && atName.st_dev == opened.st_dev && atName.st_ino == opened.st_ino;
}

void WorkingFolder::replaceFile(const std::string& name, const std::function<bool(int fd)>& write)
{
    checkName(name);
    checkName(name + kNewSuffix);
    replaceWhole(name, write, Reason::CannotWrite);
}

void WorkingFolder::replaceWhole(const std::string& name, const std::function<bool(int fd)>& write, Reason failure)
{
    prepare();
    const std::string made = name + kNewSuffix;
    const auto fail = [&](const char* what, int error) {
        ::unlinkat(dir_.get(), made.c_str(), 0);
        return WorkingFolderError(failure, pathOf(name), what, error);
    };
    if (const int error = removeEntry(dir_.get(), made.c_str()))
        throw fail("cannot clear the way for the file", error);
    FileDescriptor fd(::openat(dir_.get(), made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        throw fail("cannot make the file", errno);
    bool written = false;
    try {
        written = write(fd.get());
    } catch (...) {
        ::unlinkat(dir_.get(), made.c_str(), 0);
        throw;
    }
    if (!written)
        throw fail("cannot write the file", errno);
    if (fd.close() != 0)
        throw fail("cannot write the file", errno);
    if (::renameat(dir_.get(), made.c_str(), dir_.get(), name.c_str()) != 0)
        throw fail("cannot put the file in place", errno);
}

void WorkingFolder::writeRecord(const std::string& sourceName, bool unsaved)
{
    const std::string text = kRecordHeader + std::string(unsaved ? kUnsavedYes : kUnsavedNo) + sourceName;
    replaceWhole(kRecord, [&](int fd) { return writeAll(fd, text); }, Reason::CannotRecord);
}

std::vector<WorkingFolder::Abandoned> WorkingFolder::findAbandoned(const std::string& base)
{
    std::vector<Abandoned> found;
    FileDescriptor baseDir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseDir)
        return found;
    FileDescriptor copy(::openat(baseDir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DirStream listing(copy ? ::fdopendir(copy.get()) : nullptr);
    if (!listing)
        return found;
    copy.release();
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!isFolderName(name))
            continue;
        FileDescriptor dir(::openat(baseDir.get(), name.c_str(), kFolderFlags));
        struct stat st, record;
        if (!dir || ::fstat(dir.get(), &st) != 0 || !isPrivateFolder(st))
            continue;
        // Looked at before the lock is tried, so that a folder being made
        // right now is never locked by anyone but its maker.
        const bool recorded = ::fstatat(dir.get(), kRecord, &record, AT_SYMLINK_NOFOLLOW) == 0;
        if (!recorded && st.st_mtime > now - kYoungSeconds)
            continue;
        // The lock goes when `dir` is closed.
        if (tryLock(dir.get()) != 0)
            continue;
        Abandoned folder;
        folder.path = base + "/" + name;
        folder.device = st.st_dev;
        folder.inode = st.st_ino;
        readRecord(dir.get(), folder);
        found.push_back(std::move(folder));
    }
    return found;
}

bool WorkingFolder::removeAbandoned(const Abandoned& folder)
{
    FileDescriptor dir(::open(folder.path.c_str(), kFolderFlags));
    if (!dir)
        return errno == ENOENT;
    struct stat st;
    if (::fstat(dir.get(), &st) != 0 || !isFolder(st, folder.device, folder.inode) || !isPrivateFolder(st)
        || tryLock(dir.get()) != 0)
        return false;
    if (const int error = destroyFolder(dir.get(), folder.path, folder.device, folder.inode))
        throw WorkingFolderError(Reason::CannotRemove, folder.path, "cannot remove the abandoned folder", error);
    return true;
}

void WorkingFolder::adopt(const Abandoned& folder)
{
    FileDescriptor dir(::open(folder.path.c_str(), kFolderFlags));
    if (!dir)
        throw WorkingFolderError(Reason::Gone, folder.path, "the abandoned folder is not there", errno);
    struct stat st;
    if (::fstat(dir.get(), &st) != 0 || !isFolder(st, folder.device, folder.inode) || !isPrivateFolder(st))
        throw WorkingFolderError(Reason::Gone, folder.path, "not the abandoned folder that was found");
    if (const int error = tryLock(dir.get()))
        throw WorkingFolderError(error == EWOULDBLOCK ? Reason::InUse : Reason::Gone, folder.path,
                                 "cannot lock the abandoned folder", error);
    if (!stillAt(folder.path, folder.device, folder.inode))
        throw WorkingFolderError(Reason::Gone, folder.path, "the abandoned folder has moved");
    letGo();
    dir_ = std::move(dir);
    path_ = folder.path;
    device_ = folder.device;
    inode_ = folder.inode;
    unreported_ = false;
}

} // namespace vantrel
