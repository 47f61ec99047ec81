#include "SaveTarget.h"

#include "BitmapError.h"
#include "FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

namespace vantrel {

namespace {

[[noreturn]] void writeFailed(const std::string& path, int error)
{
    throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Syncs a folder, so that a name made or replaced in it survives a crash.
// A file system that cannot sync a folder (EINVAL) has done what it can.
void syncFolder(const std::string& folder, const std::string& shown)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd && ::fsync(fd.get()) != 0 && errno != EINVAL)
        writeFailed(shown, errno);
}

SaveTarget::Kind kindOf(mode_t mode)
{
    using Kind = SaveTarget::Kind;
    if (S_ISREG(mode))
        return Kind::RegularFile;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    return Kind::Other;
}

[[noreturn]] void refuse(const std::string& name, SaveTarget::Kind kind)
{
    using Kind = SaveTarget::Kind;
    using Reason = BitmapError::Reason;
    Reason reason = Reason::TargetIsOther;
    switch (kind) {
    case Kind::Directory:
        reason = Reason::TargetIsFolder;
        break;
    case Kind::CharacterDevice:
    case Kind::BlockDevice:
        reason = Reason::TargetIsDevice;
        break;
    case Kind::Fifo:
        reason = Reason::TargetIsPipe;
        break;
    case Kind::Socket:
        reason = Reason::TargetIsSocket;
        break;
    default:
        break;
    }
    throw BitmapError(reason, name, "not a file to replace");
}

// The temporary files of saves: "." + the target's name (its start, for a
// name too long to take the rest) + ".vantrel-" + 16 hex digits + ".part",
// beside the target. A save holds an exclusive lock on its own for as long
// as it runs.
constexpr char kPartTag[] = ".vantrel-";
constexpr char kPartEnd[] = ".part";
constexpr std::size_t kPartDigits = 16;

bool isPartName(const std::string& name)
{
    const std::size_t tail = sizeof kPartTag - 1 + kPartDigits + sizeof kPartEnd - 1;
    if (name.size() <= tail + 1 || name[0] != '.')
        return false;
    const std::size_t at = name.size() - tail;
    if (name.compare(at, sizeof kPartTag - 1, kPartTag) != 0
        || name.compare(name.size() - (sizeof kPartEnd - 1), std::string::npos, kPartEnd) != 0)
        return false;
    const std::size_t digits = at + sizeof kPartTag - 1;
    for (std::size_t i = digits; i < digits + kPartDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the temporary files that saves killed before they finished left
// in `folder`: this program's pattern, regular files of this user that no
// running save holds locked. Nothing here may fail the save.
void removeStaleParts(const std::string& folder)
{
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor listing(dir ? ::dup(dir.get()) : -1);
    DIR* entries = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!entries)
        return;
    listing.release(); // the listing owns it now
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isPartName(name))
            continue;
        const FileDescriptor fd(
            ::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat held {}, named {};
        if (fd && ::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            ::unlinkat(dir.get(), name.c_str(), 0);
    }
    ::closedir(entries);
}

// The permission bits of a file that takes the name `target`, where a new
// file gets `newFileMode`: a replaced file's own, but never setuid, setgid
// or sticky and never more than a new file would get.
mode_t modeReplacing(const std::string& target, mode_t newFileMode)
{
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777 & newFileMode;
    return newFileMode;
}

// A replaced file's owner and group pass on where the system lets them
// (a save as root, a group the user is in); elsewhere the file is the
// user's, as a new one would be.
void keepOwner(const std::string& target, int fd)
{
    struct stat existing {}, made {};
    if (::lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode) || ::fstat(fd, &made) != 0
        || (existing.st_uid == made.st_uid && existing.st_gid == made.st_gid))
        return;
    if (::fchown(fd, existing.st_uid, existing.st_gid) == 0 || existing.st_gid == made.st_gid)
        return;
    if (::fchown(fd, uid_t(-1), existing.st_gid) != 0) {
        // Not a group of the user's: the new file keeps the user's own.
    }
}

// The permission bits a new file gets (0666 less the umask), read where
// the system tells them without changing the umask (which other threads
// would see meanwhile), once: the program never changes its umask. None
// where the system does not tell.
std::optional<mode_t> newFileMode()
{
    static const std::optional<mode_t> mode = []() -> std::optional<mode_t> {
        std::FILE* status = std::fopen("/proc/self/status", "re");
        if (!status)
            return std::nullopt;
        std::optional<mode_t> found;
        char line[256];
        unsigned mask = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = mode_t(0666 & ~mask);
                break;
            }
        std::fclose(status);
        return found;
    }();
    return mode;
}

// Whether a file renamed into `folder` is what a file made there would
// be: the folder gives a new file neither its own group (setgid) nor
// a default ACL, and lies on the file system of `file`.
bool renameMakesANewFile(const std::string& folder, const struct stat& file)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || st.st_dev != file.st_dev || (st.st_mode & S_ISGID) != 0)
        return false;
    return ::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) < 0
        && (errno == ENODATA || errno == ENOTSUP);
}

// The new file of a save, beside the target and locked while it is
// written. Where the file system allows it has no name until it is
// complete (O_TMPFILE), so that a save killed half-way leaves nothing
// behind; elsewhere it has a temporary name of the pattern above from the
// start, which the next save into the folder removes.
class FileBeside {
public:
    // Beside `target`, in its folder, which is swept first when `sweep`;
    // failures name `shown`.
    FileBeside(const std::string& target, const std::string& shown, bool sweep)
    {
        const std::size_t slash = target.rfind('/');
        folder_ = folderOf(target);
        base_ = target.substr(slash == std::string::npos ? 0 : slash + 1);
        // The part's name fits where the target's does: a long name gives
        // way, cut before a character, never inside one.
        const std::size_t room = NAME_MAX - (1 + sizeof kPartTag - 1 + kPartDigits + sizeof kPartEnd - 1);
        if (base_.size() > room) {
            std::size_t cut = room;
            while (cut > 0 && (static_cast<unsigned char>(base_[cut]) & 0xc0) == 0x80)
                --cut;
            base_.resize(cut);
        }
        seed_ = std::uint64_t(::getpid()) << 32 ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(this))
            ^ std::uint64_t(::time(nullptr));
        if (sweep)
            removeStaleParts(folder_);

        // Naming an unnamed file takes /proc (linkat of /proc/self/fd/N).
        if (::access("/proc/self/fd", X_OK) == 0)
            fd_ = FileDescriptor(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (!fd_) {
            for (int attempt = 0; attempt < 100; ++attempt) {
                path_ = nextName();
                fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                if (fd_ || errno != EEXIST)
                    break;
            }
            if (!fd_)
                writeFailed(shown, errno);
        }
        ::flock(fd_.get(), LOCK_EX);
        // Made with 0666, the umask applied: what a new file gets.
        struct stat made {};
        newFileMode_ = ::fstat(fd_.get(), &made) == 0 ? made.st_mode & 0777 : 0600;
    }
    ~FileBeside()
    {
        if (!committed_ && !path_.empty())
            ::unlink(path_.c_str());
        fd_.reset();
    }
    int fd() const { return fd_.get(); }

    // Gives the file its owner and permission bits, syncs it (unless
    // `sync` is false), names it if it has no name yet, renames it over
    // `target`, and syncs the folder (unless `sync` is false), so that the
    // new name survives a crash too. A replaced file passes on its owner
    // (see keepOwner) and its permission bits, but never setuid, setgid or
    // sticky and never more than a new file would get.
    void commitAs(const std::string& target, const std::string& shown, bool sync)
    {
        keepOwner(target, fd_.get());
        if (::fchmod(fd_.get(), modeReplacing(target, newFileMode_)) != 0)
            writeFailed(shown, errno);
        if (sync && ::fsync(fd_.get()) != 0)
            writeFailed(shown, errno);
        if (path_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            for (int attempt = 0; attempt < 100; ++attempt) {
                const std::string name = nextName();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    path_ = name;
                    break;
                }
                if (errno != EEXIST)
                    writeFailed(shown, errno);
            }
            if (path_.empty())
                writeFailed(shown, EEXIST);
        }
        // Still locked, so that no other save's sweep takes it for a stale one.
        if (::rename(path_.c_str(), target.c_str()) != 0)
            writeFailed(shown, errno);
        committed_ = true;
        fd_.reset();
        if (sync)
            syncFolder(folder_, shown);
    }
    const std::string& folder() const { return folder_; }

private:
    std::string nextName()
    {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        char digits[kPartDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(seed_));
        return folder_ + "." + base_ + kPartTag + digits + kPartEnd;
    }

    std::string folder_, base_;
    std::string path_; // empty while the file has no name
    std::uint64_t seed_ = 0;
    FileDescriptor fd_; // locked while the save runs
    mode_t newFileMode_ = 0600;
    bool committed_ = false;
};


} // namespace

SaveTarget inspectSaveTarget(const std::string& name)
{
    // As many links as the system itself follows in one path.
    constexpr int kMostLinks = 40;
    std::string path = name;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return {SaveTarget::Kind::NewName, path};
            writeFailed(name, errno);
        }
        if (!S_ISLNK(st.st_mode))
            return {kindOf(st.st_mode), path};
        std::string leads(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t got = ::readlink(path.c_str(), leads.data(), leads.size());
        if (got < 0)
            writeFailed(name, errno);
        if (std::size_t(got) >= leads.size())
            writeFailed(name, ENAMETOOLONG); // the link changed while read
        leads.resize(std::size_t(got));
        // /proc's links to a descriptor read as "pipe:[N]" or "socket:[N]",
        // which names nothing; the link itself opens what it leads to.
        if (leads.front() != '/' && path.rfind("/proc/", 0) == 0 && leads.find(":[") != std::string::npos) {
            struct stat behind {};
            if (::stat(path.c_str(), &behind) != 0)
                writeFailed(name, errno);
            return {kindOf(behind.st_mode), path, true};
        }
        const std::size_t slash = path.rfind('/');
        path = leads.front() == '/' || slash == std::string::npos ? leads : path.substr(0, slash + 1) + leads;
    }
    writeFailed(name, ELOOP);
}

void checkSaveTarget(const SaveTarget& target, const std::string& name, const SaveRules& rules)
{
    if (!target.replaced() && !(target.stream() && rules.streamsAllowed))
        refuse(name, target.kind);
}

std::optional<PendingSync> saveToTarget(const std::string& name, const SinkWriter& write, const SaveRules& rules)
{
    const SaveTarget target = inspectSaveTarget(name);
    if (target.stream() && rules.streamsAllowed) {
        // As it is: no file made, nothing truncated or renamed. O_NOFOLLOW:
        // the name is the end of its links, and must still be (but for a
        // link of /proc, which is only ever followed).
        const int follow = target.throughProcLink ? 0 : O_NOFOLLOW;
        const FileDescriptor fd(::open(target.path.c_str(), O_WRONLY | O_NOCTTY | follow | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0)
            writeFailed(name, errno);
        if (kindOf(st.st_mode) != target.kind)
            refuse(name, kindOf(st.st_mode)); // something else took its place meanwhile
        writeToStream(fd.get(), name, write);
        return std::nullopt;
    }
    checkSaveTarget(target, name, rules);

    const bool leftToCaller = rules.durability == SaveRules::Durability::LeftToCaller;
    FileBeside file(target.path, name, !rules.swept || rules.swept->take(folderOf(target.path)));
    write(SaveSink{file.fd(), name, false});
    // A file that replaces another is synced before it takes the name in
    // any case: only a new name may wait for its sync.
    const bool replacing = target.kind == SaveTarget::Kind::RegularFile;
    if (leftToCaller && replacing && ::fsync(file.fd()) != 0)
        writeFailed(name, errno);
    file.commitAs(target.path, name, !leftToCaller);
    if (!leftToCaller)
        return std::nullopt;
    return PendingSync{replacing ? std::string() : target.path, file.folder()};
}

std::optional<MoveTarget> moveTargetFor(int fd, const std::string& name, const SaveRules& rules)
{
    SaveTarget target = inspectSaveTarget(name);
    if (target.stream() && rules.streamsAllowed)
        return std::nullopt;
    checkSaveTarget(target, name, rules);
    std::string folder = folderOf(target.path);
    struct stat own {};
    const std::optional<mode_t> mode = newFileMode();
    if (!mode || ::fstat(fd, &own) != 0 || !renameMakesANewFile(folder, own))
        return std::nullopt;
    const mode_t taken = modeReplacing(target.path, *mode);
    return MoveTarget{std::move(target), std::move(folder), taken};
}

bool moveToTarget(int fd, const std::string& file, const MoveTarget& move, const std::string& name,
                  const SaveRules& rules, std::optional<PendingSync>& pending)
{
    if (!rules.swept || rules.swept->take(move.folder))
        removeStaleParts(move.folder);
    keepOwner(move.target.path, fd);
    if (::fchmod(fd, move.mode) != 0)
        writeFailed(name, errno);
    // As saveToTarget: only a new name may wait for its sync.
    const bool leftToCaller = rules.durability == SaveRules::Durability::LeftToCaller;
    const bool replacing = move.target.kind == SaveTarget::Kind::RegularFile;
    if ((!leftToCaller || replacing) && ::fsync(fd) != 0)
        writeFailed(name, errno);
    if (::rename(file.c_str(), move.target.path.c_str()) != 0) {
        if (errno == EXDEV)
            return false;
        writeFailed(name, errno);
    }
    // A new name's sync waits for the caller, but its bytes go to the disk
    // now, while the caller works on: only a start, the sync at the end
    // reports failures.
    if (leftToCaller && !replacing)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (leftToCaller)
        pending = PendingSync{replacing ? std::string() : move.target.path, move.folder};
    else
        syncFolder(move.folder, name);
    return true;
}

void writeToStream(int fd, const std::string& name, const SinkWriter& write) { write(SaveSink{fd, name, true}); }

void syncAll(const std::vector<PendingSync>& pending)
{
    std::set<std::string> folders;
    for (const PendingSync& p : pending) {
        if (!p.file.empty()) {
            const FileDescriptor fd(::open(p.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd || ::fsync(fd.get()) != 0)
                writeFailed(p.file, errno);
        }
        folders.insert(p.folder);
    }
    for (const std::string& folder : folders)
        syncFolder(folder, folder);
}

} // namespace vantrel
