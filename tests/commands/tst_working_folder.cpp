// The private working folder: where it may be made, that nothing put at
// its path or at a file's name makes it write anywhere else, and the
// folders that instances which died leave behind.

#include "WorkingFolder.h"

#include "../support/DescriptorsLeft.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace vantrel;
using Reason = WorkingFolderError::Reason;
using BaseFault = WorkingFolderError::BaseFault;
using Access = WorkingFolder::Access;

namespace {

// A user no one is: the owner of folders that belong to "another user".
constexpr uid_t kOtherUser = 54321;

const QByteArray kVictimBytes = "the user's own file, which no working folder may touch\n";

// Keeps embedded newlines and bytes outside ASCII as they are, which the recorded source names in
// the tests below depend on.
std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

QByteArray readAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // expected bytes fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads from the start of the file wherever earlier writes left the descriptor's offset, and
// leaves that offset alone. For 300 bytes it takes 256 at offset 0, then 44 at offset 256, and
// ends on the 0 that follows. A read error ends the loop too, with what came before it.
QByteArray readFd(int fd)
{
    QByteArray bytes;
    char buffer[256];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof buffer, bytes.size())) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// A short write counts as a failure, since the tests compare whole contents afterwards.
bool writeFd(int fd, const QByteArray& bytes) { return ::write(fd, bytes.data(), bytes.size()) == bytes.size(); }

// What is at `path`, without following links: each entry's kind, mode,
// link target or bytes, so that any change below it shows.
QStringList snapshot(const std::string& path, const QString& as = QStringLiteral("."))
{
    // lstat describes a link itself and not what it points to, so a link put in place of a file or
    // folder shows as a change.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return {as + " missing"};
    // The mask 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    const QString mode = QString::number(st.st_mode & 07777, 8) + " uid " + QString::number(st.st_uid);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        // readlink does not end the target with a null byte, so its length has to be passed on. A
        // failure gives -1, which is raised to 0 and shows as an empty target.
        return {as + " link to " + QString::fromUtf8(target, std::max<ssize_t>(n, 0))};
    }
    // The contents go in as hex, so any byte shows and each entry stays on one line. A file Q.rgn
    // holding "work" in a folder gives "./Q.rgn file 600 uid 1000 776f726b" for mode 0600 and user
    // 1000.
    if (S_ISREG(st.st_mode))
        return {as + " file " + mode + " " + QString::fromLatin1(readAll(path).toHex())};
    if (!S_ISDIR(st.st_mode))
        return {as + " other " + mode};
    QStringList lines{as + " folder " + mode};
    QStringList names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names << QString::fromUtf8(e->d_name);
        ::closedir(d);
    }
    // readdir returns names in no fixed order; without sorting, two snapshots of an unchanged
    // folder could differ.
    names.sort();
    // The lines carry the name relative to where the snapshot began and not the full path, so only
    // what lies there counts.
    for (const QString& name : names)
        lines << snapshot(path + "/" + name.toStdString(), as + "/" + name);
    return lines;
}

QStringList namesIn(const std::string& path)
{
    // Hidden and System are asked for so that dot files and entries such as broken links are
    // listed too; otherwise a folder could look empty while something is left in it.
    QStringList names = QDir(QString::fromStdString(path)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                    | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The mode must be 0700 exactly, special bits included, so 01700 fails as well as 0750. A link to
// such a folder fails too, because lstat sees the link.
bool isPrivateFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 07777) == 0700;
}

// True for a link whose target is gone, as the question is whether the name is taken.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether another open of the folder could take its lock now.
bool lockIsFree(const std::string& path)
{
    // A flock lock belongs to one opening of the folder, so this new descriptor competes even with
    // a lock held in the same process. That lets a test see the lock of its own WorkingFolder. A
    // folder that cannot be opened counts as not free.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    // LOCK_NB makes a taken lock fail at once instead of waiting. If the lock is obtained, closing
    // the descriptor gives it back, so the check leaves nothing locked.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool makeFolder(const std::string& path, mode_t mode, uid_t owner = ::geteuid())
{
    // mkdir's mode is cut down by the umask, so chmod sets the exact bits a test asks for, such as
    // 01777. The chown runs only for another owner, because it needs root; a group of -1 leaves
    // the group as it is.
    return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0
           && (owner == ::geteuid() || ::chown(path.c_str(), owner, gid_t(-1)) == 0);
}

bool removeTree(const std::string& path) { return QDir(QString::fromStdString(path)).removeRecursively(); }

bool setBackTwoMinutes(const std::string& path)
{
    // Sets both the access and the modification time 120 seconds back. Writing into the folder
    // afterwards would renew its modification time, so this has to be the last change before the
    // search.
    const timespec past{::time(nullptr) - 120, 0};
    const timespec times[2] = {past, past};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Builds by hand what findAbandoned would report, for a folder it does not list. Device and inode
// are the real ones, so a refusal cannot come from a mismatch in identity. If the folder is
// missing they keep their defaults.
WorkingFolder::Abandoned asFound(const std::string& path)
{
    WorkingFolder::Abandoned folder;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        folder.device = st.st_dev;
        folder.inode = st.st_ino;
    }
    folder.path = path;
    return folder;
}

QStringList pathsOf(const std::vector<WorkingFolder::Abandoned>& found)
{
    QStringList paths;
    for (const auto& f : found)
        paths << QString::fromStdString(f.path);
    return paths;
}

// Another instance, in a child process: it makes its folder in `base`, puts
// "work" in Q.rgn, writes a record unless told not to, and dies by SIGKILL,
// at once or when released.
struct Instance {
    // Stays -1 while there is no child to wait for, and is set back to -1 once the child has been
    // waited for.
    pid_t pid = -1;
    std::string path; // empty when the child failed
    // The parent's end of a pipe the child reads from. Nothing is sent through it; closing it is
    // the signal.
    int release = -1;

    // Lets a waiting instance die and waits for it; true when SIGKILL took it.
    bool kill()
    {
        // Closing the descriptor ends the child's blocked read with end of file, after which the
        // child kills itself. The exchange makes a second call harmless, so the destructor may
        // follow an explicit kill().
        if (release >= 0)
            ::close(std::exchange(release, -1));
        int status = 0;
        // The test for pid > 0 matters because waitpid with -1 would wait for any child. An
        // ordinary exit, which is how a failed child ends, gives false.
        return pid > 0 && ::waitpid(std::exchange(pid, -1), &status, 0) > 0 && WIFSIGNALED(status)
               && WTERMSIG(status) == SIGKILL;
    }
    // Also covers a test that returns early on a failed check: the waiting child is released and
    // reaped instead of staying behind.
    ~Instance() { kill(); }
};

// What the child records before it dies. The defaults describe a named picture with unsaved
// changes; written = false leaves the folder without any record.
struct Record {
    bool written = true;
    std::string sourceName = "/home/user/picture.bmp";
    bool unsaved = true;
};

enum class Death { AtOnce, WhenReleased };

// Leaves instance.path set only when the child finished its setup, so callers check that the path
// is not empty before anything else. The child reports the path through one pipe and, for
// WhenReleased, waits on the other.
void spawn(Instance& instance, const std::string& base, const Record& record, Death death)
{
    int report[2], release[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
        return;
    instance.pid = ::fork();
    if (instance.pid == 0) {
        ::close(report[0]);
        ::close(release[1]);
        // No exception may leave this block: the child is a copy of the test program and would go
        // on to run the remaining tests. Each way out ends in SIGKILL or _exit, neither of which
        // runs destructors, so the folder stays on disk as after a crash.
        try {
            WorkingFolder folder(base);
            const int fd = folder.createFile("Q.rgn").release();
            if (!writeFd(fd, "work"))
                ::_exit(97);
            ::close(fd);
            if (record.written)
                folder.writeRecord(record.sourceName, record.unsaved);
            // Reported last, once the file and the record are in place, so the parent never looks
            // at a half-made folder.
            if (::write(report[1], folder.path().data(), folder.path().size()) != ssize_t(folder.path().size()))
                ::_exit(96);
            ::close(report[1]);
            char c;
            // Blocks until the parent closes its end. The child closed its own copy of the writing
            // end above; with that still open the end of file would never come.
            if (death == Death::WhenReleased)
                (void)::read(release[0], &c, 1);
            ::kill(::getpid(), SIGKILL);
        } catch (...) {
        }
        ::_exit(99);
    }
    ::close(report[1]);
    ::close(release[0]);
    instance.release = release[1];
    char buffer[4096];
    ssize_t n;
    // Reads until end of file, which comes when the child closes its end or dies. The parent has
    // to close its own copy of the writing end first, or this loop would not finish.
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
        instance.path.append(buffer, std::size_t(n));
    ::close(report[0]);
    // Waiting here makes sure the process is gone, and its lock with it, before the test looks at
    // the folder. A child that ended in any way but SIGKILL failed in its setup, so its path is
    // taken back.
    if (death == Death::AtOnce && !instance.kill())
        instance.path.clear();
}

// What happens to the folder's path while a WorkingFolder is using it. OpenedUp and GivenAway
// change the folder in place; the other four leave its path missing or leading to something else.
enum class Attack { MovedAndRemade, RemovedAndRemade, Removed, LinkedToVictimsFolder, OpenedUp, GivenAway };
enum class Operation { Create, Open, OpenReadOnly, Rename, Remove, Record, Replace, SameFile };
// What is put at a single file's name inside a folder that is itself left alone.
enum class Plant { Link, LinkToFolder, FolderWithLink, Fifo };
enum class Change { None, OpenedUp, Renamed, MovedBehindLink, GivenAway };

} // namespace

// QTest keeps the values of data columns in variants, which need the types declared. The macro
// specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Attack)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Plant)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(BaseFault)

class WorkingFolderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // root_ is the resolved temporary folder of the current row. base_ is where working folders
    // are made; the victim file and folder lie beside it, so a change to them means something
    // reached outside the base.
    std::string root_, base_, victim_, victimsFolder_;

    // What must stay as it is whatever the working folder does.
    QStringList outside() const { return snapshot(victim_) + snapshot(victimsFolder_); }

    // Links to the victim at every name a working folder uses, in `folder`.
    bool plantLinks(const std::string& folder) const
    {
        // A write that followed one of these links would land in the victim file, where outside()
        // shows it.
        for (const char* name : {"Q.rgn", "Time.rgn", "vantrel.record", "vantrel.record.new"})
            if (::symlink(victim_.c_str(), (folder + "/" + name).c_str()) != 0)
                return false;
        return true;
    }

    // A failed check in here returns from this function only, so callers have to test
    // currentTestFailed() before they go on.
    void attack(Attack kind, const std::string& path)
    {
        switch (kind) {
        case Attack::MovedAndRemade:
            // The original is kept under another name, so its inode stays in use and the folder
            // made at the old path is certain to be a different one.
            QVERIFY(::rename(path.c_str(), (root_ + "/moved").c_str()) == 0);
            QVERIFY(makeFolder(path, 0700));
            QVERIFY(plantLinks(path));
            break;
        case Attack::RemovedAndRemade:
            QVERIFY(removeTree(path));
            QVERIFY(makeFolder(path, 0700));
            QVERIFY(plantLinks(path));
            break;
        case Attack::Removed:
            QVERIFY(removeTree(path));
            break;
        case Attack::LinkedToVictimsFolder:
            QVERIFY(removeTree(path));
            QVERIFY(::symlink(victimsFolder_.c_str(), path.c_str()) == 0);
            break;
        case Attack::OpenedUp:
            // The folder stays the same one, with the same inode; only its mode stops being
            // private.
            QVERIFY(::chmod(path.c_str(), 0755) == 0);
            break;
        case Attack::GivenAway:
            QVERIFY(::chown(path.c_str(), kOtherUser, gid_t(-1)) == 0);
            break;
        }
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The temporary folder's own path may lead through a link. It is resolved here because the
        // tests compare paths as text, and chooseBaseFolder is expected to give back resolved
        // ones.
        char* real = ::realpath(dir_->path().toLocal8Bit().constData(), nullptr);
        QVERIFY(real);
        root_ = real;
        // realpath allocated this buffer with malloc, as it was given none, so it is released with
        // free.
        std::free(real);
        base_ = root_ + "/base";
        victim_ = root_ + "/victim.txt";
        victimsFolder_ = root_ + "/victims";
        QVERIFY(makeFolder(base_, 0755));
        QVERIFY(writeFile(victim_, kVictimBytes));
        QVERIFY(makeFolder(victimsFolder_, 0755));
        QVERIFY(writeFile(victimsFolder_ + "/letter.txt", "dear diary"));
    }
    // Destroying the QTemporaryDir deletes the tree after each test function and each row, so none
    // starts with folders left by the one before.
    void cleanup() { dir_.reset(); }

    void chooseBaseFolder_data()
    {
        // A folder is "missing", "file", "link" (to a folder owned by this
        // user, mode 0700) or "MODE [UID]": a folder with that octal mode,
        // owned by UID when given. "chosen" is runtime, temp, temp.target
        // (where the link points) or empty for a refusal with `fault`.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<BaseFault>("fault");
        // The fault defaults to None, which suits the rows that expect a folder; only rows with an
        // empty "chosen" name one.
        const auto row = [](const char* name, const char* runtime, const char* temp, const char* chosen,
                            BaseFault fault = BaseFault::None) {
            QTest::newRow(name) << runtime << temp << chosen << fault;
        };
        row("runtime folder 0700", "0700", "01777", "runtime");
        row("runtime folder 0750", "0750", "01777", "temp");
        // The permissions are those of an accepted folder, but the sticky bit makes the mode
        // differ from 0700, and the choice falls to the temporary folder.
        row("runtime folder 01700", "01700", "0755", "temp");
        row("runtime folder missing", "missing", "0755", "temp");
        row("runtime folder not given", "", "0755", "temp");
        row("runtime folder a link", "link", "0755", "temp");
        row("runtime folder another user's", "0700 54321", "0755", "temp");
        row("temp sticky and open", "missing", "01777", "temp");
        row("temp owned and closed", "missing", "0700", "temp");
        // The link is followed and the folder behind it is returned, unlike the runtime folder,
        // which is passed over when it is a link.
        row("temp a link to an owned folder", "missing", "link", "temp.target");
        row("temp owned and open", "missing", "0777", "", BaseFault::OpenToOthers);
        row("temp owned and open to the group", "missing", "0775", "", BaseFault::OpenToOthers);
        row("temp missing", "missing", "missing", "", BaseFault::Missing);
        row("temp not given", "missing", "", "", BaseFault::Missing);
        row("temp a file", "missing", "file", "", BaseFault::NotAFolder);
        row("temp another user's", "missing", "0755 54321", "", BaseFault::NotOwned);
        // Two faults apply to this folder, and the owner is the one to be reported.
        row("temp another user's and open", "missing", "0777 54321", "", BaseFault::NotOwned);
        // The sticky bit makes a world-writable folder acceptable when this user owns it, but does
        // not make up for an owner such as this one.
        row("temp another user's, sticky", "missing", "01777 54321", "", BaseFault::NotOwned);
    }
    void chooseBaseFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temp);
        QFETCH(QString, chosen);
        QFETCH(BaseFault, fault);
        // A space in the kind means that a UID follows, and only root can give a folder away. Such
        // rows are skipped for other users instead of failing.
        if ((runtime.contains(' ') || temp.contains(' ')) && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");

        // Makes one folder as its kind describes and returns the path to pass on. An empty kind
        // gives an empty path, "missing" gives a path with nothing there, and "<failed>" means the
        // setup itself went wrong.
        const auto make = [&](const QString& kind, const std::string& path) -> std::string {
            if (kind.isEmpty())
                return "";
            if (kind == "file")
                return writeFile(path, "x") ? path : "<failed>";
            if (kind == "link")
                return makeFolder(path + ".target", 0700) && ::symlink((path + ".target").c_str(), path.c_str()) == 0
                           ? path
                           : "<failed>";
            if (kind != "missing") {
                const QStringList parts = kind.split(' ');
                const uid_t owner = parts.size() > 1 ? uid_t(parts[1].toUInt()) : ::geteuid();
                // The mode is read as octal, so "0700 54321" gives mode 0700 and owner 54321.
                if (!makeFolder(path, mode_t(parts[0].toUInt(nullptr, 8)), owner))
                    return "<failed>";
            }
            return path;
        };
        const std::string runtimePath = make(runtime, root_ + "/runtime");
        const std::string tempPath = make(temp, root_ + "/temp");
        QVERIFY(runtimePath != "<failed>" && tempPath != "<failed>");

        try {
            const std::string got = vantrel::chooseBaseFolder(runtimePath, tempPath);
            // Reaching this line means a folder was chosen, so a row that expects a refusal fails
            // here and shows which folder was taken.
            QVERIFY2(!chosen.isEmpty(), got.c_str());
            QCOMPARE(QString::fromStdString(got), QString::fromStdString(root_ + "/" + chosen.toStdString()));
        } catch (const WorkingFolderError& e) {
            QVERIFY2(chosen.isEmpty(), e.what());
            QCOMPARE(e.reason(), Reason::NoSafeBase);
            QCOMPARE(e.baseFault(), fault);
            // The error names the temporary folder, the last candidate, even though the runtime
            // folder was turned down as well.
            QCOMPARE(QString::fromStdString(e.path()), QString::fromStdString(tempPath));
            QVERIFY2(std::string(e.what()).find(tempPath) != std::string::npos, e.what());
        }
    }

    void folderLifeCycle()
    {
        std::string path;
        {
            WorkingFolder folder(base_);
            QCOMPARE(namesIn(base_), QStringList{}); // nothing made before it is used
            // ensure() returns true only when it had to replace a folder that was already in use,
            // so making the first one gives false.
            QCOMPARE(folder.ensure(), false);
            path = folder.path();
            QCOMPARE(QString::fromStdString(path).section('/', 0, -2), QString::fromStdString(base_));
            QVERIFY(QRegularExpression("^vantrel-[A-Za-z0-9]{6}$").match(QString::fromStdString(path).section('/', -1)).hasMatch());
            QVERIFY(isPrivateFolder(path));
            QVERIFY(!lockIsFree(path));

            // release() hands the descriptor to the test, which has to close it. The same holds
            // wherever the tests take a file this way.
            const int fd = folder.createFile("Q.rgn").release();
            QVERIFY(writeFd(fd, "work"));
            struct stat st;
            QVERIFY(::stat((path + "/Q.rgn").c_str(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
            QVERIFY(folder.isSameFile("Q.rgn", fd));
            QCOMPARE(QString::fromStdString(folder.pathOf("Q.rgn")), QString::fromStdString(path + "/Q.rgn"));

            // The working copy deleted, then replaced, behind the program's back.
            QVERIFY(::unlink((path + "/Q.rgn").c_str()) == 0);
            QVERIFY(!folder.isSameFile("Q.rgn", fd));
            QVERIFY(writeFile(path + "/Q.rgn", "work"));
            // The bytes are the same as before, yet it is another file. The open descriptor keeps
            // the deleted file's inode in use, so the new file cannot be given the same one.
            QVERIFY(!folder.isSameFile("Q.rgn", fd));
            ::close(fd);

            const int scratch = folder.createFile("Time.rgn").release();
            QVERIFY(writeFd(scratch, "scratch"));
            // The rename replaces the file already at Q.rgn, and the descriptor opened under the
            // old name still refers to what is now there.
            folder.renameFile("Time.rgn", "Q.rgn");
            QVERIFY(folder.isSameFile("Q.rgn", scratch));
            ::close(scratch);
            const int reopened = folder.openFile("Q.rgn", Access::ReadOnly).release();
            QCOMPARE(readFd(reopened), QByteArray("scratch"));
            ::close(reopened);
            folder.removeFile("Q.rgn");
            folder.removeFile("Q.rgn"); // nothing there is fine
            QCOMPARE(namesIn(path), QStringList{});

            folder.writeRecord("picture.bmp", true);
            // A file the WorkingFolder did not make itself. Removal has to clear it too, since a
            // folder that is not empty cannot be deleted.
            QVERIFY(writeFile(path + "/left over", "x"));
            folder.remove();
            QVERIFY(!exists(path));
            QCOMPARE(QString::fromStdString(folder.path()), QString());
            QCOMPARE(folder.ensure(), false); // made again, and not a replacement
            QVERIFY(isPrivateFolder(folder.path()));
            path = folder.path();
            // The block ends with the folder in use and not empty, so the checks after it test
            // what the destructor does.
            QVERIFY(writeFile(path + "/left over", "x"));
        }
        QVERIFY(!exists(path));
        QCOMPARE(namesIn(base_), QStringList{});
    }

    void aFolderThatCannotBeOpenedIsToldAndNotLeft()
    {
        if (!fixture::kDescriptorsLeftToTheProgram)
            QSKIP("the sanitizers need descriptors of their own");
        WorkingFolder folder(base_);
        // Stays 0 if ensure() does not throw, so the comparison with EMFILE fails in that case
        // too.
        int error = 0;
        {
            // No descriptor left for the folder it makes.
            const fixture::DescriptorsLeft none(0);
            try {
                folder.ensure();
            } catch (const WorkingFolderError& e) {
                // Only the number is kept here. Listing the base needs a descriptor itself, so the
                // checks wait until the limit has been lifted at the end of the block.
                error = e.osError();
            }
        }
        QCOMPARE(error, EMFILE);
        // The folder must not remain after it was made but could not be opened, as no later step
        // would know its name.
        QCOMPARE(namesIn(base_), QStringList{});
        QCOMPARE(folder.ensure(), false); // made once descriptors are free again
    }

    void replacedFolder_data()
    {
        QTest::addColumn<Attack>("kind");
        QTest::newRow("moved away, the name made again with links") << Attack::MovedAndRemade;
        QTest::newRow("removed, the name made again with links") << Attack::RemovedAndRemade;
        QTest::newRow("removed") << Attack::Removed;
        QTest::newRow("a link to the victim's folder at its name") << Attack::LinkedToVictimsFolder;
        QTest::newRow("opened to others") << Attack::OpenedUp;
        QTest::newRow("given to another user") << Attack::GivenAway;
    }
    void replacedFolder()
    {
        QFETCH(Attack, kind);
        if (kind == Attack::GivenAway && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        WorkingFolder folder(base_);
        // Kept open across the replacement, so that the old file can be compared with whatever is
        // at Q.rgn in the fresh folder.
        const int work = folder.createFile("Q.rgn").release();
        QVERIFY(writeFd(work, "old work"));
        const std::string old = folder.path();

        attack(kind, old);
        if (QTest::currentTestFailed())
            return;
        // Both snapshots are taken after the change and before the next use of the folder, so any
        // difference later comes from the WorkingFolder.
        const QStringList outsideBefore = outside();
        const QStringList atOldPath = snapshot(old);

        QCOMPARE(folder.ensure(), true);
        QCOMPARE(folder.ensure(), false); // told once
        const std::string fresh = folder.path();
        QVERIFY(fresh != old);
        QVERIFY(isPrivateFolder(fresh));
        QVERIFY(!lockIsFree(fresh));
        // Nothing is carried over: the fresh folder starts empty, and the old Q.rgn has to be
        // written again by whoever needs it.
        QCOMPARE(namesIn(fresh), QStringList{});

        QVERIFY(!folder.isSameFile("Q.rgn", work));
        // Goes through the usual cycle of scratch file, rename and record, because each of these
        // names is a link to the victim at the old path in the rows that plant them.
        const int scratch = folder.createFile("Time.rgn").release();
        QVERIFY(writeFd(scratch, "new work"));
        ::close(scratch);
        folder.renameFile("Time.rgn", "Q.rgn");
        folder.writeRecord("picture.bmp", true);
        QCOMPARE(readAll(fresh + "/Q.rgn"), QByteArray("new work"));
        ::close(work);

        QCOMPARE(outside(), outsideBefore);
        QCOMPARE(readAll(victim_), kVictimBytes);
        // For Removed the earlier snapshot says "missing", so this also checks that nothing was
        // made again at the old path.
        if (kind != Attack::OpenedUp && kind != Attack::GivenAway)
            QCOMPARE(snapshot(old), atOldPath); // what was put there is as it was put
        else
            QVERIFY(!exists(old)); // still ours: emptied and removed
        // The old folder's files are cleared although its path now leads to a different folder, so
        // they cannot have been found through that path.
        if (kind == Attack::MovedAndRemade)
            QCOMPARE(namesIn(root_ + "/moved"), QStringList{}); // our old files went with it
    }

    // Each operation finds the folder replaced by itself, with no ensure()
    // before it: it acts on a fresh folder or refuses, and the replacement
    // is told once, by Replaced or by the next ensure().
    void replacementFoundByAnOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("throwsReplaced");
        QTest::newRow("create") << Operation::Create << false;
        // Open and rename need a file that was in the old folder and is not in the fresh one, so
        // they have to refuse. The other operations have a sensible result in an empty folder.
        QTest::newRow("open") << Operation::Open << true;
        QTest::newRow("rename") << Operation::Rename << true;
        QTest::newRow("remove") << Operation::Remove << false;
        QTest::newRow("record") << Operation::Record << false;
        QTest::newRow("replace") << Operation::Replace << false;
        QTest::newRow("same file") << Operation::SameFile << false;
    }
    void replacementFoundByAnOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, throwsReplaced);
        WorkingFolder folder(base_);
        const int work = folder.createFile("Q.rgn").release();
        QVERIFY(writeFd(work, "old work"));
        // Gives the rename row a source that did exist, so its refusal comes from the replaced
        // folder and not from a name that was never there.
        const int scratch = folder.createFile("Time.rgn").release();
        ::close(scratch);
        const std::string old = folder.path();
        attack(Attack::MovedAndRemade, old);
        if (QTest::currentTestFailed())
            return;
        const QStringList outsideBefore = outside();
        const QStringList planted = snapshot(old);

        bool threw = false;
        try {
            switch (operation) {
            case Operation::Create: {
                const int fd = folder.createFile("Q.rgn").release();
                QVERIFY(writeFd(fd, "new work"));
                ::close(fd);
                QCOMPARE(readAll(folder.pathOf("Q.rgn")), QByteArray("new work"));
                break;
            }
            case Operation::Open:
            case Operation::OpenReadOnly:
                folder.openFile("Q.rgn");
                break;
            case Operation::Rename:
                folder.renameFile("Time.rgn", "Q.rgn");
                break;
            case Operation::Remove:
                folder.removeFile("Q.rgn");
                break;
            case Operation::Record:
                folder.writeRecord("picture.bmp", true);
                break;
            case Operation::Replace:
                folder.replaceFile("history", [](int fd) { return writeFd(fd, "index"); });
                QCOMPARE(readAll(folder.pathOf("history")), QByteArray("index"));
                break;
            case Operation::SameFile:
                // The name exists at the old path, but as a link, and the fresh folder has no such
                // file, so the answer is false without an exception.
                QVERIFY(!folder.isSameFile("Q.rgn", work));
                break;
            }
        } catch (const WorkingFolderError& e) {
            QCOMPARE(e.reason(), Reason::Replaced);
            threw = true;
        }
        ::close(work);
        QCOMPARE(threw, throwsReplaced);
        // The replacement is told exactly once. If the operation threw Replaced, the caller
        // already knows and this gives false; otherwise this call is the one that tells.
        QCOMPARE(folder.ensure(), !throwsReplaced);
        QVERIFY(folder.path() != old);
        QVERIFY(isPrivateFolder(folder.path()));
        QCOMPARE(snapshot(old), planted);
        QCOMPARE(outside(), outsideBefore);
        QCOMPARE(readAll(victim_), kVictimBytes);
    }

    // Something put at a file's name in the folder itself.
    void plantedAtAName_data()
    {
        QTest::addColumn<Plant>("plant");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("reason"); // -1: the operation succeeds
        QTest::addColumn<int>("osError");
        QTest::addColumn<QByteArray>("afterwards"); // what is at the name then: missing, work, link, other
        const int ok = -1;
        const auto row = [](const char* label, Plant plant, const char* name, Operation op, int reason,
                            int osError, const char* afterwards) {
            QTest::newRow(label) << plant << QByteArray(name) << op << reason << osError << QByteArray(afterwards);
        };
        // Creating a file refuses a name that is already taken, by a link too, instead of opening
        // what the link points to.
        row("create over a link", Plant::Link, "Time.rgn", Operation::Create, int(Reason::CannotCreate), EEXIST, "link");
        row("open a link", Plant::Link, "Time.rgn", Operation::Open, int(Reason::CannotOpen), ELOOP, "link");
        row("open a link to read", Plant::Link, "Time.rgn", Operation::OpenReadOnly, int(Reason::CannotOpen), ELOOP, "link");
        row("open a FIFO", Plant::Fifo, "Time.rgn", Operation::Open, int(Reason::CannotOpen), EINVAL, "other");
        // Opened for reading, since opening a folder for writing fails by itself with EISDIR. The
        // expected EINVAL is for something that is not a regular file.
        row("open a folder", Plant::FolderWithLink, "Time.rgn", Operation::OpenReadOnly, int(Reason::CannotOpen), EINVAL, "other");
        // A rename replaces the link itself, so Q.rgn with its bytes "work" ends up at the name
        // and the victim keeps its own.
        row("rename onto a link", Plant::Link, "Time.rgn", Operation::Rename, ok, 0, "work");
        row("remove a link", Plant::Link, "Time.rgn", Operation::Remove, ok, 0, "missing");
        row("remove a link to a folder", Plant::LinkToFolder, "Time.rgn", Operation::Remove, ok, 0, "missing");
        row("remove a folder holding a link", Plant::FolderWithLink, "Time.rgn", Operation::Remove, ok, 0, "missing");
        row("record with a link at the record", Plant::Link, "vantrel.record", Operation::Record, ok, 0, "other");
        // Nothing may remain at the name used for the new record once the record has been written,
        // not even the link that was there before.
        row("record with a link at its new file", Plant::Link, "vantrel.record.new", Operation::Record, ok, 0, "missing");
        row("replace a link", Plant::Link, "history", Operation::Replace, ok, 0, "other");
        row("replace with a link at the new file", Plant::Link, "history.new", Operation::Replace, ok, 0, "missing");
        // The descriptor in this case is the victim's own, so following the link would find the
        // same file and wrongly answer yes.
        row("same file as the link's target", Plant::Link, "Time.rgn", Operation::SameFile, ok, 0, "link");
    }
    void plantedAtAName()
    {
        QFETCH(Plant, plant);
        QFETCH(QByteArray, name);
        QFETCH(Operation, operation);
        QFETCH(int, reason);
        QFETCH(int, osError);
        QFETCH(QByteArray, afterwards);
        WorkingFolder folder(base_);
        const int work = folder.createFile("Q.rgn").release();
        QVERIFY(writeFd(work, "work"));
        ::close(work);
        const std::string at = folder.path() + "/" + str(name);
        switch (plant) {
        case Plant::Link:
            QVERIFY(::symlink(victim_.c_str(), at.c_str()) == 0);
            break;
        case Plant::LinkToFolder:
            QVERIFY(::symlink(victimsFolder_.c_str(), at.c_str()) == 0);
            break;
        case Plant::FolderWithLink:
            QVERIFY(makeFolder(at, 0700));
            // Removing the folder has to delete this link without going through it; otherwise the
            // letter in the victim's folder would be lost.
            QVERIFY(::symlink(victimsFolder_.c_str(), (at + "/inside").c_str()) == 0);
            break;
        case Plant::Fifo:
            QVERIFY(::mkfifo(at.c_str(), 0600) == 0);
            break;
        }
        const QStringList outsideBefore = outside();

        try {
            switch (operation) {
            case Operation::Create:
                ::close(folder.createFile(str(name)).release());
                break;
            case Operation::Open:
                ::close(folder.openFile(str(name)).release());
                break;
            case Operation::OpenReadOnly:
                ::close(folder.openFile(str(name), Access::ReadOnly).release());
                break;
            case Operation::Rename:
                folder.renameFile("Q.rgn", str(name));
                break;
            case Operation::Remove:
                folder.removeFile(str(name));
                break;
            case Operation::Record:
                folder.writeRecord("picture.bmp", true);
                break;
            case Operation::Replace:
                folder.replaceFile("history", [](int fd) { return writeFd(fd, "index"); });
                break;
            case Operation::SameFile: {
                const int victim = ::open(victim_.c_str(), O_RDONLY);
                QVERIFY(!folder.isSameFile(str(name), victim));
                ::close(victim);
                break;
            }
            }
            // An operation that should have been refused ends up here with a reason other than -1,
            // and the row fails.
            QCOMPARE(reason, -1);
        } catch (const WorkingFolderError& e) {
            QCOMPARE(int(e.reason()), reason);
            QCOMPARE(e.osError(), osError);
            QCOMPARE(QString::fromStdString(e.path()), QString::fromStdString(at));
        }

        QCOMPARE(outside(), outsideBefore);
        QCOMPARE(readAll(victim_), kVictimBytes);
        QCOMPARE(folder.ensure(), false); // the folder itself was never in question
        struct stat st;
        const bool there = ::lstat(at.c_str(), &st) == 0;
        // Sorted out with lstat, so a link counts as a link whatever it points to. A record or an
        // index is a regular file with other bytes than "work" and falls under "other", as do a
        // folder and a FIFO.
        const QByteArray found = !there                ? "missing"
                                 : S_ISLNK(st.st_mode) ? "link"
                                 : S_ISREG(st.st_mode) && readAll(at) == "work" ? "work"
                                                                                 : "other";
        QCOMPARE(found, afterwards);
    }

    // A file replaced whole stays as it was when the new one cannot be
    // written, and nothing of the new one is left behind.
    void aFailedReplacementLeavesTheFileAsItWas()
    {
        WorkingFolder folder(base_);
        folder.replaceFile("history", [](int fd) { return writeFd(fd, "old index"); });
        try {
            folder.replaceFile("history", [](int fd) {
                writeFd(fd, "part");
                // The writer reports failure by returning false and leaves the cause in errno,
                // which has to reach the caller as osError().
                errno = ENOSPC;
                return false;
            });
            QFAIL("a failed write was taken");
        } catch (const WorkingFolderError& e) {
            QCOMPARE(e.reason(), Reason::CannotWrite);
            QCOMPARE(e.osError(), ENOSPC);
        }
        // An exception from the writer comes through as its own type and is not turned into a
        // WorkingFolderError. The partly written file must be cleaned up on this way out as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, folder.replaceFile("history", [](int fd) -> bool {
            writeFd(fd, "part");
            throw std::runtime_error("the writer's own failure");
        }));
        QCOMPARE(readAll(folder.pathOf("history")), QByteArray("old index"));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(folder.pathOf("history.new"))));
    }

    void killedInstanceIsFound_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QByteArray>("sourceName");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("aged"); // its last change set back two minutes
        QTest::addColumn<bool>("listed");
        QTest::newRow("unsaved changes") << true << QByteArray("/home/user/صورة.bmp") << true << false << true;
        QTest::newRow("no unsaved changes") << true << QByteArray("/home/user/picture.bmp") << false << false << true;
        // The record has to bring back a name that itself contains a line break, in full.
        QTest::newRow("a name with a newline") << true << QByteArray("/home/user/two\nlines.bmp") << true << false << true;
        QTest::newRow("no file open") << true << QByteArray("") << false << false << true;
        // Without a record the age decides: a folder changed just now is not listed, while the
        // next row, set back two minutes, is.
        QTest::newRow("no record, just made") << false << QByteArray("") << false << false << false;
        QTest::newRow("no record, long dead") << false << QByteArray("") << false << true << true;
    }
    void killedInstanceIsFound()
    {
        QFETCH(bool, recorded);
        QFETCH(QByteArray, sourceName);
        QFETCH(bool, unsaved);
        QFETCH(bool, aged);
        QFETCH(bool, listed);
        Instance dead;
        spawn(dead, base_, Record{recorded, str(sourceName), unsaved}, Death::AtOnce);
        QVERIFY(!dead.path.empty());
        QVERIFY(lockIsFree(dead.path));
        // Done after the child has died, because its own writes into the folder would have renewed
        // the time.
        if (aged)
            QVERIFY(setBackTwoMinutes(dead.path));

        const auto found = WorkingFolder::findAbandoned(base_);
        if (!listed) {
            QCOMPARE(pathsOf(found), QStringList{});
            return;
        }
        QCOMPARE(pathsOf(found), QStringList{QString::fromStdString(dead.path)});
        QCOMPARE(QByteArray::fromStdString(found[0].sourceName), sourceName);
        QCOMPARE(found[0].unsaved, unsaved);
        struct stat st;
        QVERIFY(::lstat(dead.path.c_str(), &st) == 0);
        // Device and inode identify the folder beyond its path; removeAbandoned and adopt are
        // given them along with the path.
        QCOMPARE(found[0].device, st.st_dev);
        QCOMPARE(found[0].inode, st.st_ino);
        QCOMPARE(readAll(dead.path + "/Q.rgn"), QByteArray("work")); // looking touched nothing

        QVERIFY(WorkingFolder::removeAbandoned(found[0]));
        QVERIFY(!exists(dead.path));
        // A folder that is already gone counts as removed, so a repeated call succeeds.
        QVERIFY(WorkingFolder::removeAbandoned(found[0])); // already gone
        QCOMPARE(namesIn(base_), QStringList{});
    }

    void liveInstanceIsLeftAlone()
    {
        Instance live;
        spawn(live, base_, Record{}, Death::WhenReleased);
        QVERIFY(!live.path.empty());
        const QStringList before = snapshot(live.path);

        QCOMPARE(pathsOf(WorkingFolder::findAbandoned(base_)), QStringList{});
        // The search does not list this folder, so its description is made by hand to see that the
        // lock alone stops removal and adoption.
        const auto guessed = asFound(live.path);
        QCOMPARE(WorkingFolder::removeAbandoned(guessed), false);
        WorkingFolder mine(base_);
        try {
            mine.adopt(guessed);
            QFAIL("adopted a running instance's folder");
        } catch (const WorkingFolderError& e) {
            QCOMPARE(e.reason(), Reason::InUse);
        }
        // A refused adoption leaves the object without a folder, as before, so it can still make
        // one of its own.
        QCOMPARE(QString::fromStdString(mine.path()), QString()); // left as it was
        QCOMPARE(snapshot(live.path), before);

        // Its lock goes with the process.
        QVERIFY(live.kill());
        QCOMPARE(pathsOf(WorkingFolder::findAbandoned(base_)), QStringList{QString::fromStdString(live.path)});
        QCOMPARE(snapshot(live.path), before);
    }

    void adoptTakesOver()
    {
        Instance dead;
        spawn(dead, base_, Record{}, Death::AtOnce);
        QVERIFY(!dead.path.empty());
        const auto found = WorkingFolder::findAbandoned(base_);
        QCOMPARE(found.size(), std::size_t(1));

        auto mine = std::make_unique<WorkingFolder>(base_);
        // Makes a folder of its own first, so that adopting has one to give up; it must be gone
        // afterwards.
        QCOMPARE(mine->ensure(), false);
        const std::string own = mine->path();
        mine->adopt(found[0]);
        QCOMPARE(QString::fromStdString(mine->path()), QString::fromStdString(dead.path));
        QVERIFY(!exists(own));
        QVERIFY(!lockIsFree(dead.path));
        // An adopted folder is in good order and was not replaced behind the object's back, so
        // there is nothing to tell.
        QCOMPARE(mine->ensure(), false);
        const int work = mine->openFile("Q.rgn").release();
        QCOMPARE(readFd(work), QByteArray("work"));
        ::close(work);
        QCOMPARE(pathsOf(WorkingFolder::findAbandoned(base_)), QStringList{});

        // A second object in the same process stands in for another instance, since the lock
        // belongs to each opening of the folder and not to the process.
        WorkingFolder other(base_);
        try {
            other.adopt(found[0]);
            QFAIL("two instances adopted one folder");
        } catch (const WorkingFolderError& e) {
            QCOMPARE(e.reason(), Reason::InUse);
        }
        QCOMPARE(WorkingFolder::removeAbandoned(found[0]), false);
        QVERIFY(exists(dead.path + "/Q.rgn"));

        // From the adoption on, the folder is treated like one made here, and the destructor
        // deletes it with its contents.
        mine.reset();
        QVERIFY(!exists(dead.path));
    }

    // Found, then changed before it is removed or adopted.
    void changedAfterItWasFound()
    {
        Instance dead;
        spawn(dead, base_, Record{}, Death::AtOnce);
        QVERIFY(!dead.path.empty());
        const auto found = WorkingFolder::findAbandoned(base_);
        QCOMPARE(found.size(), std::size_t(1));
        // The original lives on under another name, so its inode is still taken and the new folder
        // at the same path must have a different one. The path alone would not tell them apart.
        QVERIFY(::rename(dead.path.c_str(), (root_ + "/moved").c_str()) == 0);
        QVERIFY(makeFolder(dead.path, 0700));
        QVERIFY(plantLinks(dead.path));
        const QStringList planted = snapshot(dead.path);

        QCOMPARE(WorkingFolder::removeAbandoned(found[0]), false);
        WorkingFolder mine(base_);
        try {
            mine.adopt(found[0]);
            QFAIL("adopted a folder that is not the one found");
        } catch (const WorkingFolderError& e) {
            // Gone, and not InUse: nobody holds a lock here, but the folder that was found is no
            // longer at its path.
            QCOMPARE(e.reason(), Reason::Gone);
        }
        QCOMPARE(snapshot(dead.path), planted);
        QCOMPARE(readAll(victim_), kVictimBytes);
        QCOMPARE(readAll(root_ + "/moved/Q.rgn"), QByteArray("work"));
    }

    void lookalikesAreNotListed_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("listed");
        // The control row: an unchanged folder is listed, so the refusals in the other rows come
        // from the one change each of them makes.
        QTest::newRow("as left") << Change::None << true;
        QTest::newRow("mode 0750") << Change::OpenedUp << false;
        QTest::newRow("another name") << Change::Renamed << false;
        QTest::newRow("a link to it") << Change::MovedBehindLink << false;
        QTest::newRow("another user's") << Change::GivenAway << false;
    }
    void lookalikesAreNotListed()
    {
        QFETCH(Change, change);
        QFETCH(bool, listed);
        if (change == Change::GivenAway && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        Instance dead;
        spawn(dead, base_, Record{}, Death::AtOnce);
        QVERIFY(!dead.path.empty());
        std::string listedPath = dead.path;
        switch (change) {
        case Change::None:
            break;
        case Change::OpenedUp:
            QVERIFY(::chmod(dead.path.c_str(), 0750) == 0);
            break;
        case Change::Renamed:
            // Seven characters follow the dash where a working folder has six. The plain file
            // beside it has a name that fits, but is not a folder.
            listedPath = base_ + "/vantrel-abcdefg";
            QVERIFY(::rename(dead.path.c_str(), listedPath.c_str()) == 0);
            QVERIFY(writeFile(base_ + "/vantrel-File01", "x"));
            break;
        case Change::MovedBehindLink:
            QVERIFY(::rename(dead.path.c_str(), (root_ + "/moved").c_str()) == 0);
            // The name fits and the folder behind it is genuine, so only looking at the link
            // itself rules it out.
            QVERIFY(::symlink((root_ + "/moved").c_str(), dead.path.c_str()) == 0);
            break;
        case Change::GivenAway:
            QVERIFY(::chown(dead.path.c_str(), kOtherUser, gid_t(-1)) == 0);
            break;
        }
        const auto found = WorkingFolder::findAbandoned(base_);
        // Compares the whole list, so any extra entry fails the row as well, such as the plain
        // file with the fitting name.
        QCOMPARE(pathsOf(found), listed ? QStringList{QString::fromStdString(listedPath)} : QStringList{});
    }
};

// These tests need no window, so they run with a core application and no display.
QTEST_GUILESS_MAIN(WorkingFolderTest)
#include "tst_working_folder.moc"
