// The canonical bitmap writer, and the save of a copy over a file that may
// already be there.

#include "BitmapError.h"
#include "BitmapWriter.h"

#include "../support/BitmapFixture.h"
#include "../support/FileSizeLimit.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;

namespace {

// Calls writeCanonicalBitmap and saveCopy directly on real files in temporary folders and judges
// them by what the disk then holds: bytes, permission bits and the names left in the folder. The
// layout test compares with bytes built by the fixture, the save tests compare the target with its
// source. Leftovers count as failures, so the tests that list a folder give the target a folder of
// its own. The mode read by default is that of the name itself, so a link still standing where a
// file should be is noticed.
mode_t modeOf(const QString& path, bool follow = false)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return 0;
    return info.st_mode;
}

// A QVERIFY that fails in here returns from this helper only; the calling test goes on with the
// failure recorded.
void save(const QString& source, const QString& target)
{
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // The source goes in as an open descriptor with its size, the target as a name, since the name
    // may not exist yet or may be a link to be replaced.
    saveCopy(fd, QFileInfo(source).size(), QFile::encodeName(target).toStdString());
    ::close(fd);
}

// Hidden is needed because the part files begin with a dot and would otherwise be missing from the
// list. Sorting by name lets a test compare it with a sorted list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets the umask for a scope.
struct Umask {
    mode_t before;
    // umask returns the mask it replaces, so one call both sets and remembers. The mask belongs to
    // the whole process: without the destructor it would reach the files of later tests.
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
};

} // namespace

class BitmapWriterTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void writesTheCanonicalLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fill");
        // Rows are filled up to a multiple of 4 bytes. Width 1 has 3 bytes and needs 1, width 3
        // has 9 and needs 3, width 4 has 12 and needs none, and width 5 starts the cycle again.
        QTest::newRow("width 1") << 1 << 1;
        QTest::newRow("width 2") << 2 << 2;
        QTest::newRow("width 3") << 3 << 3;
        QTest::newRow("width 4") << 4 << 0;
        QTest::newRow("width 5") << 5 << 1;
    }
    void writesTheCanonicalLayout()
    {
        QFETCH(int, width);
        QFETCH(int, fill);
        const int height = 2;
        std::vector<Bgr> pixels;
        // With at most 10 pixels, blue stays in 0 to 9, green in 10 to 19 and red in 20 to 29, so
        // exchanged channels, pixels or rows all change the bytes.
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i)});
        const QString path = folder_.path("written.bmp");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // The writer asks for a row by number and gets the address of its first blue byte. At
        // width 5, row 1 starts at pixel 5.
        writeCanonicalBitmap(fd, path.toStdString(), width, height,
                             [&](std::int32_t row) { return &pixels[std::size_t(row * width)].b; });
        ::close(fd);

        const QByteArray written = fixture::readFile(path);
        const QByteArray expected = fixture::bitmap24(width, height, pixels, '\0');
        // At width 5 this is 54 + 2 * (15 + 1) = 86 bytes.
        QCOMPARE(written.size(), 54 + height * (3 * width + fill));
        // Bytes 38 to 53, the header's resolution and colour counts, are left out of the
        // comparison.
        QCOMPARE(written.left(38), expected.left(38)); // "BM", sizes, offset 54, 40, width, height, 1 plane, 24 bits
        // The expected rows were built with zero fill bytes, so this also requires the writer's
        // fill to be zero.
        QCOMPARE(written.mid(54), expected.mid(54));
    }

    void aSaveReplacesAFileWholeAndKeepsItsPermissions()
    {
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString target = folder.write("target.bmp", "an earlier file");
        // Owner read and write plus group read is 0640. A new file under the common mask 022 would
        // get 0644, so the check below tells kept permissions from default ones.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
        saveCopy(fd, QFileInfo(source).size(), target.toStdString());
        ::close(fd);
        QCOMPARE(fixture::readFile(target), fixture::readFile(source));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0640u);
        // Hidden files are listed too, so a part file left beside the target would fail this.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"source.rgn", "target.bmp"}));
    }

    void aSavedFileNeverGetsMoreThanANewFileWould_data()
    {
        QTest::addColumn<int>("before"); // the mode of what the name is now; 0: nothing there
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("after");
        // A new file gets 0666 less the mask 022, which is 0644; a replaced regular file keeps
        // only those of these bits it already had. So 0600 stays 0600, while 0777 and 6777 come
        // down to 0644. Through a link the mode of the file behind it has no say, hence 0644 even
        // over a 0600 file.
        QTest::newRow("a new file") << 0 << false << 0644;
        QTest::newRow("over a 0600 file") << 0600 << false << 0600;
        QTest::newRow("over a 0777 file") << 0777 << false << 0644;
        QTest::newRow("over a 6777 file") << 06777 << false << 0644;
        QTest::newRow("over a link to a 6777 file") << 06777 << true << 0644;
        QTest::newRow("over a link to a 0600 file") << 0600 << true << 0644;
    }
    void aSavedFileNeverGetsMoreThanANewFileWould()
    {
        QFETCH(int, before);
        QFETCH(bool, throughLink);
        QFETCH(int, after);
        // The expected modes hold for this mask only, so the test doesn't rely on the one it was
        // started with.
        const Umask mask(022);
        const fixture::Folder folder;
        const QString source = folder.write("source.rgn", fixture::solid24(3, 3, {1, 2, 3}));
        const QString target = folder.path("target.bmp");
        const QString linked = folder.path("ww");
        if (before != 0) {
            const QString file = folder.write(throughLink ? "ww" : "target.bmp", "an earlier file");
            // chmod is not subject to the umask, so the wide modes and the set-id bits arrive as
            // given.
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(before)), 0);
            if (throughLink)
                QVERIFY(QFile::link(linked, target));
        }
        const mode_t linkedBefore = modeOf(linked);
        save(source, target);
        const mode_t saved = modeOf(target);
        // The mode is read without following links: a save that wrote through the link would leave
        // a link here and fail.
        QVERIFY(S_ISREG(saved));
        // The mask 07777 takes in the set-user-id and set-group-id bits, which 0777 would let pass
        // unseen.
        QCOMPARE(int(saved & 07777), after);
        QCOMPARE(fixture::readFile(target), fixture::readFile(source));
        if (throughLink) { // the link is replaced; what it led to is left as it was
            QCOMPARE(modeOf(linked), linkedBefore);
            QCOMPARE(fixture::readFile(linked), QByteArray("an earlier file"));
        }
    }

    void aKilledSaveLeavesNothingThatOutlivesTheNextSave()
    {
        const fixture::Folder folder;
        // About 12 MB, so that each save takes a while and the kill is likely to land inside one.
        const QString source = folder.write("source.rgn", fixture::solid24(1024, 1024, {1, 2, 3}).repeated(4));
        const QString target = folder.path("target.bmp");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child saves over and over until it is killed. It leaves by _exit on an error, as
            // returning would run the test's own cleanup, including that of the folder the parent
            // still uses.
            for (;;) {
                const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
                try {
                    saveCopy(fd, QFileInfo(source).size(), QFile::encodeName(target).toStdString());
                } catch (...) {
                    ::_exit(1);
                }
                ::close(fd);
            }
        }
        QTest::qWait(300);
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting also makes sure the child is gone, and with it its open files and their locks,
        // before the folder is looked at.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A save that threw would have ended the child with an exit code, so an end by signal also
        // shows that none had failed.
        QVERIFY(WIFSIGNALED(status));
        for (const QString& name : filesIn(folder.path(".")))
            QVERIFY2(name == "source.rgn" || name == "target.bmp" || name.endsWith(".part"), qPrintable(name));

        // Whatever a killed save left, and one that a save still running
        // holds, beside files of other programs.
        const QString stale = folder.write(".target.bmp.vantrel-00000000deadbeef.part", "left by a killed save");
        const QString running = folder.write(".other.bmp.vantrel-0123456789abcdef.part", "a save under way");
        // Near misses of the part file's name: no program name in it, no leading dot, and capital
        // hex digits. The next save must leave all three.
        const QStringList others{".target.bmp.1234.part", "target.bmp.vantrel-00000000deadbeef.part",
                                 ".target.bmp.vantrel-00000000DEADBEEF.part"};
        for (const QString& name : others)
            folder.write(name, "another program's");
        const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
        // flock locks belong to the open file, so this one stands in the way of a second open even
        // within the same process, as another program's lock would.
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        save(source, target);
        ::close(held);
        // Only the stale file and whatever the killed child left may be missing after the save.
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
        // i * 7 alone repeats every 256 bytes; the second term shifts the pattern at each 4096, so
        // neighbouring blocks differ. Byte 0 is 0, byte 4096 is 1.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 4096);
        const QString source = folder.write("source.rgn", bytes);
        const QString target = folder.path("target.bmp");
        const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
        saveCopy(fd, bytes.size(), target.toStdString());
        ::close(fd);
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
        // The target gets a folder apart from the source, so that the final listing can demand
        // out.bmp alone.
        QTemporaryDir dir;
        const QString source = folder_.write("big.rgn", fixture::solid24(64, 64, {1, 2, 3}));
        const QString target = QDir(dir.path()).filePath("out.bmp");
        QVERIFY(fixture::writeFile(target, "an earlier file"));
        const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
        // The source has 54 + 64 * 192 = 12342 bytes. In the second case the save is promised
        // 13342 and runs out of source before it is done.
        const std::int64_t size = QFileInfo(source).size() + (full ? 0 : 1000);
        try {
            // The limit ends with the try block, before the checks below. At 1000 bytes it stops
            // the write well short of the 12342.
            const fixture::FileSizeLimit limit(full ? 1000 : RLIM_INFINITY);
            saveCopy(fd, size, target.toStdString());
            QFAIL("saved");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::WriteFailed);
            // Both failures are reported against the target, even the one that comes from the
            // source being short.
            QCOMPARE(e.path(), target.toStdString());
        }
        ::close(fd);
        QCOMPARE(fixture::readFile(target), QByteArray("an earlier file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"});
    }
};

QTEST_GUILESS_MAIN(BitmapWriterTest)
#include "tst_bitmap_writer.moc"
