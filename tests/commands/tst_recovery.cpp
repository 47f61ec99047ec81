// After a crash: the working folder an instance left behind brings its
// unsaved edits back at the next start; one without changes goes silently;
// a running instance's folder is never touched.

#include "../support/WindowFixture.h"

#include "TerminationSignals.h"
#include "WorkingFolder.h"

#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

Q_DECLARE_METATYPE(vantrel::Platform::SaveChoice)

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

    // At start with a picture named on the command line: Yes brings the
    // edits back instead of opening it; No removes them and opens it.
    void aRecoveryOfferedAtStartComesBeforeTheNamedPicture_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the recovered picture") << true;
        QTest::newRow("no: the named picture") << false;
    }
    void aRecoveryOfferedAtStartComesBeforeTheNamedPicture()
    {
        QFETCH(bool, yes);
        const QString base = freshBase();
        const QString source = folder_.write("holiday.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        const QString named = folder_.write("named.bmp", fixture::solid24(3, 3, {4, 5, 6}));
        const QString left = killedInstance(base, source, true);
        Window w(filesIn(base));
        w.platform.answerYesNo(yes);
        w.form.offerRecovery();
        w.form.openAtStart(named);
        QCOMPARE(w.platform.calls.size(), 1);
        QVERIFY2(w.platform.calls[0].contains(QChar(0x2066) + source + QChar(0x2069)), qPrintable(w.platform.calls[0]));
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.state().SrcName, (yes ? source : named).toStdString());
        QCOMPARE(w.workingCopy() == editedPicture(), yes);
        QCOMPARE(QFileInfo::exists(left), yes);
    }

    // Ended from outside (a termination signal, or the desktop session's
    // end when no question may be asked) with unsaved changes: the next
    // start offers them back. Without, nothing is left to offer.
    void endedFromOutsideTheUnsavedChangesComeBackAtTheNextStart_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("unsaved");
        for (const char* end : {"SIGTERM", "SIGHUP", "session"}) {
            QTest::addRow("%s, unsaved changes", end) << QString(end) << true;
            QTest::addRow("%s, nothing unsaved", end) << QString(end) << false;
        }
    }
    void endedFromOutsideTheUnsavedChangesComeBackAtTheNextStart()
    {
        QFETCH(QString, end);
        QFETCH(bool, unsaved);
        const QString base = freshBase();
        const QString source = folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        QByteArray edits;
        QString folder;
        {
            auto w = std::make_unique<Window>(filesIn(base));
            w->openGood(source);
            if (unsaved)
                w->replace(0, rgb({7, 8, 9}));
            w->platform.calls.clear();
            edits = w->workingCopy();
            folder = QFileInfo(w->workPath()).path();
            TerminationSignals termination;
            connect(&termination, &TerminationSignals::terminationRequested, &w->form, &Form1::closeWithoutAsking);
            if (end == "session")
                QVERIFY(w->form.sessionEnding(false));
            else
                QCOMPARE(std::raise(end == "SIGTERM" ? SIGTERM : SIGHUP), 0);
            if (end == "session")
                w->form.close(); // the session's end closes the window
            QTRY_VERIFY(!w->form.isVisible());
            QVERIFY(w->platform.calls.isEmpty()); // nothing asked
        }
        QCOMPARE(QFileInfo::exists(folder), unsaved);

        Window next(filesIn(base));
        if (unsaved)
            next.platform.answerYesNo(true);
        next.form.offerRecovery();
        QCOMPARE(next.platform.calls.size(), unsaved ? 1 : 0);
        if (unsaved) {
            QCOMPARE(next.workingCopy(), edits);
            QCOMPARE(next.state().SrcName, source.toStdString());
            QVERIFY(next.form.document().hasUnsavedChanges());
        }
    }

    // The desktop session's end when a question may be asked: the question
    // of closing; Cancel stops the end, Discard lets the edits go, but not
    // those made after it (the end called off by another program).
    void theSessionsEndAsksWhenItMay_data()
    {
        QTest::addColumn<Platform::SaveChoice>("answer");
        QTest::addColumn<bool>("editAfter");
        QTest::newRow("cancel") << Platform::SaveChoice::Cancel << false;
        QTest::newRow("discard") << Platform::SaveChoice::Discard << false;
        QTest::newRow("discard, then another edit") << Platform::SaveChoice::Discard << true;
    }
    void theSessionsEndAsksWhenItMay()
    {
        QFETCH(Platform::SaveChoice, answer);
        QFETCH(bool, editAfter);
        const QString base = freshBase();
        auto w = std::make_unique<Window>(filesIn(base));
        w->openGood(folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3})));
        w->replace(0, rgb({7, 8, 9}));
        const QString folder = QFileInfo(w->workPath()).path();
        w->platform.calls.clear();
        w->platform.answerSaveChanges(answer);
        const bool ends = answer != Platform::SaveChoice::Cancel;
        QCOMPARE(w->form.sessionEnding(true), ends);
        QCOMPARE(w->platform.calls.size(), 1);
        QVERIFY(w->platform.calls[0].startsWith("savechanges "));
        // Ending, the window closes without asking again; going on, a later
        // close asks as ever.
        if (!ends)
            w->platform.answerSaveChanges(Platform::SaveChoice::Discard);
        if (editAfter) {
            w->replace(0, rgb({1, 1, 1}));
            w->platform.calls.removeLast();
        }
        QVERIFY(w->form.close());
        QCOMPARE(w->platform.calls.size(), ends ? 1 : 2);
        w.reset();
        QCOMPARE(QFileInfo::exists(folder), editAfter);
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
