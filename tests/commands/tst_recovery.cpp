// After a crash: the working folder an instance left behind brings its
// unsaved edits back at the next start; one without changes goes silently;
// a running instance's folder is never touched.

#include "../support/WindowFixture.h"

#include "WorkingFolder.h"

#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

const QString kRecoverQuestion = QStringLiteral("yesno ?انتهى Vantrel في المرة السابقة قبل أن تُحفظ التغييرات على الصورة ");

// The edited picture the dead instance held.
QByteArray editedPicture() { return fixture::bitmap24(2, 2, {{9, 9, 9}, {1, 2, 3}, {1, 2, 3}, {200, 0, 0}}, '\0'); }

// A child process that makes a working folder in `base` as the program
// does, with a working copy and a record, and is then killed. The path of
// the folder it left.
QString killedInstance(const QString& base, const QString& source, bool unsaved)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        WorkingFolder folder(QFile::encodeName(base).toStdString());
        const int fd = folder.createFile("Q.rgn").release();
        const QByteArray bytes = editedPicture();
        const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
        folder.writeRecord(QFile::encodeName(source).toStdString(), unsaved);
        const std::string path = folder.path() + "\n";
        if (!written || ::write(channel[1], path.data(), path.size()) < 0)
            std::_Exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(channel[1]);
    char path[4096] = {};
    const ssize_t got = ::read(channel[0], path, sizeof path - 1);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got > 0 && WIFSIGNALED(status) ? QString::fromLocal8Bit(path).trimmed() : QString();
}

std::unique_ptr<WorkingFiles> filesIn(const QString& base)
{
    return std::make_unique<WorkingFiles>(QFile::encodeName(base).toStdString());
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    int bases_ = 0;
    // A base folder of its own for each test, so that no other test's
    // folders are in it.
    QString freshBase()
    {
        const QString base = folder_.path(QString("base%1").arg(bases_++));
        QDir().mkpath(base);
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return base;
    }

private slots:
    void unsavedEditsOfAKilledInstanceComeBack()
    {
        const QString base = freshBase();
        const QString source = folder_.write("holiday.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        const QString left = killedInstance(base, source, true);
        QVERIFY(!left.isEmpty());

        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QCOMPARE(w.platform.calls, QStringList{kRecoverQuestion + QChar(0x2066) + source + QChar(0x2069)
                                               + QStringLiteral(". هل تريد استعادتها؟")});
        QVERIFY(w.platform.errors.isEmpty());
        // As it was, edits and all, and still counted unsaved.
        QCOMPARE(w.workingCopy(), editedPicture());
        QCOMPARE(w.shown(), fixture::pictureOf(editedPicture()));
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb({9, 9, 9}), rgb({1, 2, 3}), rgb({200, 0, 0})}));
        QCOMPARE(w.state().SrcName, source.toStdString());
        QCOMPARE(QFileInfo(w.workPath()).path(), left);
        QVERIFY(w.form.document().hasUnsavedChanges());
        // Editing goes on in it.
        w.replace(0, rgb({5, 5, 5}));
        QVERIFY(w.platform.errors.isEmpty());
        // Declined or not, a second start finds nothing more to offer.
        Window again(filesIn(base));
        again.form.offerRecovery();
        QVERIFY(again.platform.calls.isEmpty());
        QVERIFY(QFileInfo::exists(left));
    }

    void aDeclinedOfferAndAFolderWithoutChangesAreRemoved_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("declined") << true;
        QTest::newRow("nothing unsaved") << false;
    }
    void aDeclinedOfferAndAFolderWithoutChangesAreRemoved()
    {
        QFETCH(bool, unsaved);
        const QString base = freshBase();
        const QString left = killedInstance(base, folder_.path("x.bmp"), unsaved);
        QVERIFY(QFileInfo::exists(left));
        Window w(filesIn(base));
        if (unsaved)
            w.platform.answerYesNo(false);
        w.form.offerRecovery();
        QCOMPARE(w.platform.calls.size(), unsaved ? 1 : 0);
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(w.state().ColorCount, 0);
    }

    void aRunningInstancesFolderIsLeftAlone()
    {
        const QString base = freshBase();
        const QString source = folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        Window running(filesIn(base));
        running.openGood(source);
        running.replace(0, rgb({7, 8, 9})); // unsaved changes, recorded
        const QByteArray itsCopy = running.workingCopy();

        Window other(filesIn(base));
        other.form.offerRecovery();
        QVERIFY(other.platform.calls.isEmpty());
        QCOMPARE(running.workingCopy(), itsCopy);
        running.replace(0, rgb({1, 1, 1}));
        QVERIFY(running.platform.errors.isEmpty());
    }
};

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
