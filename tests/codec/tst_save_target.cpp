// The save service: what stands at a target's name decides how it is
// written (a file replaced whole beside itself, a stream written through,
// anything else refused untouched).

#include "BitmapError.h"
#include "BitmapWriter.h"
#include "FileDescriptor.h"
#include "SaveTarget.h"

#include "../support/BitmapFixture.h"
#include "../support/FileSizeLimit.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;

namespace {

std::string nameOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

mode_t modeOf(const QString& path, bool follow = false)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return 0;
    return info.st_mode;
}

// Saves the bytes of `source` (and `more` bytes it does not have) as
// `target`.
std::optional<PendingSync> save(const QString& source, const QString& target, const SaveRules& rules = {},
                                std::int64_t more = 0)
{
    const FileDescriptor fd(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        throw std::runtime_error("no source");
    const std::int64_t size = QFileInfo(source).size() + more;
    return saveToTarget(
        nameOf(target), [&](const SaveSink& sink) { copyFileBytes(fd.get(), sink.fd, size, sink.name); }, rules);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the umask for a scope.
struct Umask {
    mode_t before;
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
};

// A socket bound at `path`, closed when it goes.
struct BoundSocket {
    FileDescriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    explicit BoundSocket(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
        QCOMPARE(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
};

const SaveRules kStreams{.streamsAllowed = true};

} // namespace

class SaveTargetTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void aSaveReplacesAFileWholeAndKeepsItsPermissions()
    {
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString target = folder.write("target.bmp", "an earlier file");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        save(source, target);
        QCOMPARE(fixture::readFile(target), fixture::readFile(source));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0640u);
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"source.rgn", "target.bmp"}));
    }

    // Saved as root, a file replaced keeps its owner and group, so that
    // they can still write it: written beside it, or renamed over it.
    void aReplacedFileKeepsItsOwner_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("written") << false;
        QTest::newRow("renamed") << true;
    }
    void aReplacedFileKeepsItsOwner()
    {
        QFETCH(bool, renamed);
        if (::geteuid() != 0)
            QSKIP("giving a file to another user takes root");
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString target = folder.write("target.bmp", "an earlier file");
        const QByteArray name = QFile::encodeName(target);
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        if (renamed) {
            const FileDescriptor fd(::open(QFile::encodeName(source).constData(), O_RDWR | O_CLOEXEC));
            const std::optional<MoveTarget> move = moveTargetFor(fd.get(), nameOf(target), {});
            if (!move)
                QSKIP("the fixture's folder gives its files its own group");
            std::optional<PendingSync> pending;
            QVERIFY(moveToTarget(fd.get(), nameOf(source), *move, nameOf(target), {}, pending));
        } else {
            save(source, target);
        }
        struct stat info {};
        QCOMPARE(::stat(name.constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(info.st_gid, gid_t(65534));
    }

    // A name as long as a folder takes (255 bytes, here Arabic letters of
    // two bytes each) is made and then replaced, whatever its part is named.
    void theLongestNameIsSavedToo()
    {
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString name = QString(125, QChar(0x0628)) + QStringLiteral(".bmp.");
        QCOMPARE(QFile::encodeName(name).size(), 255);
        const QString target = folder.path(name);
        for (int save = 0; save < 2; ++save) {
            ::save(source, target);
            QCOMPARE(fixture::readFile(target), fixture::readFile(source));
            QCOMPARE(filesIn(folder.path(".")), (QStringList{"source.rgn", name}));
        }
    }

    void aSavedFileNeverGetsMoreThanANewFileWould_data()
    {
        QTest::addColumn<int>("before"); // the mode of what the name is now; 0: nothing there
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("after");
        QTest::newRow("a new file") << 0 << false << 0644;
        QTest::newRow("over a 0600 file") << 0600 << false << 0600;
        QTest::newRow("over a 0777 file") << 0777 << false << 0644;
        QTest::newRow("over a 6777 file") << 06777 << false << 0644;
        QTest::newRow("through a link to a 6777 file") << 06777 << true << 0644;
        QTest::newRow("through a link to a 0600 file") << 0600 << true << 0600;
    }
    void aSavedFileNeverGetsMoreThanANewFileWould()
    {
        QFETCH(int, before);
        QFETCH(bool, throughLink);
        QFETCH(int, after);
        const Umask mask(022);
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString target = folder.path("target.bmp");
        const QString linked = folder.path("ww");
        if (before != 0) {
            const QString file = folder.write(throughLink ? "ww" : "target.bmp", "an earlier file");
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(before)), 0);
            if (throughLink)
                QVERIFY(QFile::link(linked, target));
        }
        save(source, target);
        // Through a link, the file it leads to is replaced and the link stays.
        QCOMPARE(S_ISLNK(modeOf(target)), throughLink);
        const mode_t saved = modeOf(throughLink ? linked : target);
        QVERIFY(S_ISREG(saved));
        QCOMPARE(int(saved & 07777), after);
        QCOMPARE(fixture::readFile(target), fixture::readFile(source));
    }

    void aKilledSaveLeavesNothingThatOutlivesTheNextSave()
    {
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(1024, 1024, {1, 2, 3}).repeated(4));
        const QString target = folder.path("target.bmp");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;) {
                try {
                    save(source, target);
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        QTest::qWait(300);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        for (const QString& name : filesIn(folder.path(".")))
            QVERIFY2(name == "source.rgn" || name == "target.bmp" || name.endsWith(".part"), qPrintable(name));

        // Whatever a killed save left, and one that a save still running
        // holds, beside files of other programs.
        const QString stale = folder.write(".target.bmp.vantrel-00000000deadbeef.part", "left by a killed save");
        const QString running = folder.write(".other.bmp.vantrel-0123456789abcdef.part", "a save under way");
        const QStringList others{".target.bmp.1234.part", "target.bmp.vantrel-00000000deadbeef.part",
                                 ".target.bmp.vantrel-00000000DEADBEEF.part"};
        for (const QString& name : others)
            folder.write(name, "another program's");
        const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        save(source, target);
        ::close(held);
        QStringList expected = others;
        expected << ".other.bmp.vantrel-0123456789abcdef.part" << "source.rgn" << "target.bmp";
        expected.sort();
        QCOMPARE(filesIn(folder.path(".")), expected);
        QVERIFY(!QFile::exists(stale));
        QCOMPARE(fixture::readFile(target), fixture::readFile(source));
    }

    void aSaveOfManyPiecesIsWhole()
    {
        // Larger than the pieces a save hands to the disk one by one, and
        // not a whole number of them.
        const fixture::Folder folder;
        QByteArray bytes(int((std::int64_t(40) << 20) + 12345), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 4096);
        const QString source = folder.write("source.rgn", bytes);
        const QString target = folder.path("target.bmp");
        save(source, target);
        QVERIFY(fixture::readFile(target) == bytes);
    }

    void aFailedSaveLeavesTheEarlierFileAndNothingElse_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("disk full") << true;
        QTest::newRow("source cut short") << false;
    }
    void aFailedSaveLeavesTheEarlierFileAndNothingElse()
    {
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString source = folder_.write("big.rgn", fixture::solid24(64, 64, {1, 2, 3}));
        const QString target = QDir(dir.path()).filePath("out.bmp");
        QVERIFY(fixture::writeFile(target, "an earlier file"));
        try {
            const fixture::FileSizeLimit limit(full ? 1000 : RLIM_INFINITY);
            save(source, target, {}, full ? 0 : 1000);
            QFAIL("saved");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::WriteFailed);
            QCOMPARE(e.path(), target.toStdString());
        }
        QCOMPARE(fixture::readFile(target), QByteArray("an earlier file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"});
    }

    // A link, or a chain of them, relative or absolute: the file at its
    // end is replaced in its own folder, and every link stays a link. A
    // link to nothing makes the file where it leads.
    void aLinkIsFollowedToTheFileItLeadsTo_data()
    {
        QTest::addColumn<QStringList>("links"); // each "name>where" in the order made; the target is the first
        QTest::addColumn<QString>("file");      // where the bytes end up
        QTest::addColumn<bool>("existed");
        QTest::newRow("relative") << QStringList{"target.bmp>sub/real.bmp"} << "sub/real.bmp" << true;
        QTest::newRow("absolute") << QStringList{"target.bmp>@sub/real.bmp"} << "sub/real.bmp" << true;
        QTest::newRow("a chain, relative to each link's folder")
            << QStringList{"target.bmp>sub/middle", "sub/middle>real.bmp"} << "sub/real.bmp" << true;
        QTest::newRow("to nothing yet") << QStringList{"target.bmp>sub/new.bmp"} << "sub/new.bmp" << false;
    }
    void aLinkIsFollowedToTheFileItLeadsTo()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, file);
        QFETCH(bool, existed);
        const fixture::Folder folder;
        QVERIFY(QDir(folder.path(".")).mkdir("sub"));
        if (existed)
            folder.write(file, "an earlier file");
        for (const QString& link : links) {
            const QStringList parts = link.split('>');
            QString to = parts[1];
            if (to.startsWith('@'))
                to = folder.path(to.mid(1));
            QCOMPARE(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(folder.path(parts[0])).constData()), 0);
        }
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const SaveTarget seen = inspectSaveTarget(nameOf(folder.path("target.bmp")));
        QCOMPARE(seen.kind, existed ? SaveTarget::Kind::RegularFile : SaveTarget::Kind::NewName);

        save(source, folder.path("target.bmp"));
        for (const QString& link : links)
            QVERIFY2(S_ISLNK(modeOf(folder.path(link.split('>')[0]))), qPrintable(link));
        QVERIFY(S_ISREG(modeOf(folder.path(file))));
        QCOMPARE(fixture::readFile(folder.path(file)), fixture::readFile(source));
        // Nothing left beside the file or the link.
        QCOMPARE(filesIn(folder.path("sub")).filter(".part"), QStringList());
        QCOMPARE(filesIn(folder.path(".")).filter(".part"), QStringList());
    }

    // What is not a file to replace stays what it was, nothing is written
    // beside it, and the writer is never called.
    void whatIsNotAFileIsRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("reason");
        using Reason = BitmapError::Reason;
        QTest::newRow("folder") << "folder" << false << int(Reason::TargetIsFolder);
        QTest::newRow("link to a folder") << "folder" << true << int(Reason::TargetIsFolder);
        QTest::newRow("socket") << "socket" << false << int(Reason::TargetIsSocket);
        QTest::newRow("pipe, streams not allowed") << "fifo" << false << int(Reason::TargetIsPipe);
        QTest::newRow("link to a pipe, streams not allowed") << "fifo" << true << int(Reason::TargetIsPipe);
        QTest::newRow("block device") << "block" << false << int(Reason::TargetIsDevice);
        QTest::newRow("character device, streams not allowed") << "char" << false << int(Reason::TargetIsDevice);
    }
    void whatIsNotAFileIsRefusedUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(int, reason);
        const fixture::Folder folder;
        const QString thing = folder.path("thing");
        const QByteArray name = QFile::encodeName(thing);
        std::optional<BoundSocket> socket;
        if (kind == "folder")
            QCOMPARE(::mkdir(name.constData(), 0755), 0);
        else if (kind == "socket")
            socket.emplace(thing);
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        else if (::mknod(name.constData(), (kind == "block" ? S_IFBLK : S_IFCHR) | 0644, makedev(1, 3)) != 0)
            QSKIP("making a device node takes root");
        const QString target = throughLink ? folder.path("link") : thing;
        if (throughLink)
            QVERIFY(QFile::link(thing, target));
        const mode_t before = modeOf(target);
        const QStringList filesBefore = filesIn(folder.path("."));
        bool written = false;
        try {
            saveToTarget(nameOf(target), [&](const SaveSink&) { written = true; });
            QFAIL("saved");
        } catch (const BitmapError& e) {
            QCOMPARE(int(e.reason()), reason);
            QCOMPARE(e.path(), nameOf(target));
        }
        QVERIFY(!written);
        QCOMPARE(modeOf(target), before);
        QCOMPARE(filesIn(folder.path(".")), filesBefore);
    }

    // A pipe, or a character device, where streams are allowed: written
    // through as it is, no file made beside it, and it stays what it was.
    // A pipe with no name is reached through the link /proc makes to it,
    // as a shell's /dev/stdout leads to one.
    void aStreamIsWrittenThrough_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("character device") << "device";
        QTest::newRow("a pipe with no name, through a link to /proc") << "unnamed";
    }
    void aStreamIsWrittenThrough()
    {
        QFETCH(QString, kind);
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(40, 30, {1, 2, 3}));
        const QString stream = folder.path("stream");
        const QByteArray name = QFile::encodeName(stream);
        FileDescriptor reader, writer;
        if (kind == "device") {
            // The discarding device, as a node of the test's own.
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device node takes root");
        } else if (kind == "pipe") {
            // Its reader open first, so that the save does not wait for one;
            // the picture fits in the pipe's buffer.
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
            reader = FileDescriptor(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            QVERIFY(reader);
        } else {
            int ends[2];
            QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
            reader = FileDescriptor(ends[0]);
            writer = FileDescriptor(ends[1]);
            QCOMPARE(::fcntl(reader.get(), F_SETFL, O_NONBLOCK), 0);
            const std::string leads = "/proc/self/fd/" + std::to_string(writer.get());
            QCOMPARE(::symlink(leads.c_str(), name.constData()), 0);
        }
        const QStringList before = filesIn(folder.path("."));
        const std::optional<PendingSync> pending = save(source, stream, kStreams);
        QVERIFY(!pending);
        QByteArray received;
        char buffer[4096];
        for (ssize_t got; reader && (got = ::read(reader.get(), buffer, sizeof buffer)) > 0;)
            received.append(buffer, int(got));
        QCOMPARE(filesIn(folder.path(".")), before);
        const mode_t mode = modeOf(stream);
        QVERIFY(kind == "device" ? S_ISCHR(mode) : kind == "pipe" ? S_ISFIFO(mode) : S_ISLNK(mode));
        if (kind != "device")
            QVERIFY(received == fixture::readFile(source));
    }

    // Left to the caller, a new name is handed back to be synced, file and
    // folder; a replaced file only its folder (it was synced before the
    // rename). By default nothing is left.
    void theSyncMayBeLeftToTheCaller()
    {
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString fresh = folder.path("fresh.bmp");
        const QString existing = folder.write("existing.bmp", "an earlier file");
        const SaveRules later{.durability = SaveRules::Durability::LeftToCaller};
        const std::optional<PendingSync> ofFresh = save(source, fresh, later);
        const std::optional<PendingSync> ofExisting = save(source, existing, later);
        QVERIFY(ofFresh && ofExisting);
        QCOMPARE(ofFresh->file, nameOf(fresh));
        QCOMPARE(QDir(QFile::decodeName(ofFresh->folder.c_str())).canonicalPath(), QDir(folder.path(".")).canonicalPath());
        QCOMPARE(ofExisting->file, std::string());
        QCOMPARE(ofExisting->folder, ofFresh->folder);
        syncAll({*ofFresh, *ofExisting});
        QCOMPARE(fixture::readFile(fresh), fixture::readFile(source));
        QCOMPARE(fixture::readFile(existing), fixture::readFile(source));
        QVERIFY(!save(source, folder.path("synced.bmp")));
    }
};

QTEST_GUILESS_MAIN(SaveTargetTest)
#include "tst_save_target.moc"
