// Save, Exit and closing the window: the questions, the save dialog, what
// is written, and that no edit is lost without asking.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include "Messages.h"
#include "QtTranslations.h"
#include "TerminationSignals.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::Window;
using SaveChoice = Platform::SaveChoice;

// Lets the enum travel through QVariant, which QTest columns and QFETCH use to store and return
// row values. It must stand at global scope and before the first addColumn<SaveChoice>.
Q_DECLARE_METATYPE(Platform::SaveChoice)

namespace {

// U+2066 opens a left-to-right isolate and U+2069 closes it. Between the two, a Latin path keeps
// its own reading order inside a right-to-left Arabic sentence.
constexpr QChar kIsolate(0x2066), kPop(0x2069);
// Expected entries of platform.calls: a tag for the kind of dialog, a space, then the text shown.
// The comparisons are exact, so spaces and punctuation count. This one is a prefix, completed by
// named() with the path.
const QString kSaveQuestion = QStringLiteral("yesno هل حفظ التغييرات على");
const QString kExitQuestion = QStringLiteral("yesno ?هل تريد بالتأكيد الخروج من البرنامج ؟");

// Builds the form in which file names appear in the questions and the status line, so an expected
// text without the two marks would not match.
QString named(const QString& path) { return kIsolate + path + kPop; }

} // namespace

// Each test queues the user's answers on the window's platform object, triggers Save, Exit or
// close, then compares platform.calls with the exact sequence of questions and dialogs expected.
// The queueing must come first, because the whole exchange runs inside the click or the close()
// call. Functions ending in _data supply the rows for the test of the same name, and the last
// tests switch to real dialogs and answer them by key.
class SaveExitTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    // Path of the picture each test opens. init() writes it afresh before every test function and
    // every data row, so a test that damaged it could not affect the next.
    QString source_;

    static void save(Window& w) { Window::click(w.form.imgSave()); }
    static void exit(Window& w) { Window::click(w.form.imgEnd()); }
    // A window with the picture open and one replacement made.
    std::unique_ptr<Window> edited()
    {
        auto w = std::make_unique<Window>();
        w->openGood(source_);
        w->replace(0, makeColour(200, 100, 50));
        // Drops what opening and editing recorded, such as "open", so the tests can compare calls
        // from its first entry on.
        w->platform.calls.clear();
        return w;
    }

private slots:
    void init()
    {
        // Six pixels in three colours, {1,2,3} three times, {4,5,6} twice and {7,8,9} once. The
        // triples are in blue, green, red order.
        source_ = folder_.write("picture.bmp", fixture::bitmap24(3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9},
                                                                         {1, 2, 3}, {1, 2, 3}, {4, 5, 6}}));
    }

    void yesAndANameWriteTheWorkingCopy()
    {
        auto w = edited();
        const QString target = folder_.path("saved.bmp");
        w->platform.answerYesNo(true);
        w->platform.answerSave(target);
        save(*w);
        // The order matters as much as the content: first the question, then the dialog. A
        // missing, extra or swapped entry fails.
        QCOMPARE(w->platform.calls, (QStringList{kSaveQuestion + named(source_), "save"}));
        // The dialog proposes the opened file, in its folder.
        QCOMPARE(w->platform.lastProposed, source_);
        const QByteArray saved = fixture::readFile(target);
        // Offset 28 is the 14-byte file header plus 14 bytes into the info header, where the bit
        // count sits as a little-endian 16-bit number: 0x18 0x00 is 24. The explicit length 2 is
        // needed because the zero byte would otherwise end the string after one byte.
        QCOMPARE(saved.mid(28, 2), QByteArray("\x18\x00", 2)); // 24 bits a pixel
        QCOMPARE(saved, w->workingCopy());
        QVERIFY(!w->form.document().hasUnsavedChanges());
    }

    void aNameIsSavedWithTheExtensionItNeeds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension: .bmp added") << "out" << "out.bmp";
        QTest::newRow(".bmp kept") << "out.bmp" << "out.bmp";
        QTest::newRow("another extension kept") << "out.dib" << "out.dib";
    }
    void aNameIsSavedWithTheExtensionItNeeds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        auto w = edited();
        // A new empty folder for each row, so the listing below shows exactly what this save
        // created.
        const fixture::Folder target;
        w->platform.answerYesNo(true);
        w->platform.answerSave(target.path(typed));
        save(*w);
        QVERIFY(w->platform.errors.isEmpty());
        // The whole listing is compared, not just the presence of the file: for "out" it has to be
        // out.bmp alone, and a file named plain "out" beside it would fail.
        QCOMPARE(QDir(QFileInfo(target.path(written)).path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(fixture::readFile(target.path(written)), w->workingCopy());
    }

    void noOrACancelledDialogWritesNothing_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("cancelled dialog") << true;
    }
    void noOrACancelledDialogWritesNothing()
    {
        QFETCH(bool, yes);
        auto w = edited();
        const fixture::Folder folder;
        const QString earlier = folder.path("earlier.bmp");
        // The first save gives the test a known file on disk and leaves nothing unsaved, so the
        // unsaved state checked at the end can come only from the second edit.
        w->platform.answerYesNo(true);
        w->platform.answerSave(earlier);
        save(*w);
        const QByteArray earlierBytes = fixture::readFile(earlier);
        // Makes the working copy differ from the file just saved. Without it, a wrong second write
        // would put back the same bytes and go unnoticed.
        w->replace(1, makeColour(9, 9, 9));

        w->platform.answerYesNo(yes);
        // A "no" ends the save before the dialog, so an answer is queued only for the "yes" row.
        // An empty name stands for a cancelled dialog.
        if (yes)
            w->platform.answerSave({});
        save(*w);
        QVERIFY(w->platform.errors.isEmpty());
        QCOMPARE(fixture::readFile(earlier), earlierBytes);
        // Hidden files are listed too, so a temporary file with a leading dot would also show up.
        QCOMPARE(QDir(folder.path({})).entryList(QDir::Files | QDir::Hidden), QStringList{"earlier.bmp"});
        QVERIFY(w->form.document().hasUnsavedChanges());
    }

    void theQuestionNamesTheFileTheUserOpened()
    {
        Window w;
        w.openGood(source_);
        w.platform.answerYesNo(false);
        save(w);
        Window::click(w.form.imgRe()); // still the user's file after an Invert
        w.platform.answerYesNo(false);
        save(w);
        // This window was not made by edited(), so "open" is still the first entry. The first of
        // the two questions comes with no edit made yet: Save asks even then.
        QCOMPARE(w.platform.calls, (QStringList{"open", kSaveQuestion + named(source_), kSaveQuestion + named(source_)}));
    }

    // Saved under a new name, the picture is that file's: the status line,
    // the questions and the next save dialog name it, in its folder; the
    // file first opened is never written again.
    void aSaveUnderANewNameBecomesThePicturesName()
    {
        auto w = edited();
        const QByteArray original = fixture::readFile(source_);
        const fixture::Folder elsewhere;
        const QString saved = elsewhere.path("out.bmp");
        w->platform.answerYesNo(true);
        w->platform.answerSave(saved);
        save(*w);
        // From here the state itself carries the new path, and the checks that follow show that
        // the status line, the question, the dialog and the close question agree with it.
        QCOMPARE(w->state().SrcName, saved.toStdString());
        QVERIFY(w->form.statusLine()->texts().first().contains(named("out.bmp")));

        Window::click(w->form.imgRe()); // an edit after the save: unsaved again, same name
        QVERIFY(w->form.statusLine()->texts().first().contains(named("out.bmp")));
        w->platform.answerYesNo(true);
        // The dialog is cancelled because only the name it proposes is of interest, and the Invert
        // stays unsaved for the close question below.
        w->platform.answerSave({});
        QTest::keyClick(&w->form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w->platform.lastProposed, saved);
        w->platform.answerSaveChanges(SaveChoice::Cancel);
        w->form.close();
        // mid(2) skips the question and the dialog of the first save. What remains is the question
        // and dialog from Ctrl+S, then the close question, all naming the new file.
        QCOMPARE(w->platform.calls.mid(2), (QStringList{kSaveQuestion + named(saved), "save",
                                                        "savechanges " + messages::closeQuestion(saved)}));
        QCOMPARE(fixture::readFile(source_), original);
    }

    void withNoPictureSaveSaysSoAndExitOnlyAsksToQuit()
    {
        Window w;
        save(w); // greyed: nothing happens
        QVERIFY(w.platform.calls.isEmpty());
        // The shortcut still works while the button is greyed, and it answers with an error
        // message. That message is also recorded in calls, hence one entry in each list.
        QTest::keyClick(&w.form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.platform.calls.size(), 1);
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY(fixture::hasArabicLetters(w.platform.errors[0]));
        w.platform.answerYesNo(true);
        exit(w);
        // mid(1) skips that error message. With no picture open there is no save question, only
        // the one about quitting.
        QCOMPARE(w.platform.calls.mid(1), (QStringList{kExitQuestion, "end"}));
    }

    void aFailedSaveKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("because");
        QTest::newRow("disk full") << "full" << QStringLiteral("الملف أكبر مما يسمح به النظام.");
        QTest::newRow("folder missing") << "missing" << QStringLiteral("الملف أو المجلد غير موجود.");
        // The row is left out for root because the save would succeed there and the expected
        // message would never come.
        if (::geteuid() != 0) // root writes into read-only folders
            QTest::newRow("read-only folder") << "read-only" << QStringLiteral("لا تملك الإذن بالوصول إلى هذا الملف.");
    }
    void aFailedSaveKeepsTheEarlierFile()
    {
        QFETCH(QString, failure);
        QFETCH(QString, because);
        auto w = edited();
        const fixture::Folder folder;
        QString target = folder.write("out.bmp", "an earlier file");
        // Only the target moves to a folder that does not exist. The earlier out.bmp stays where
        // it is, so the checks at the end hold for every row.
        if (failure == "missing")
            target = folder.path("no such folder/out.bmp");
        else if (failure == "read-only")
            QVERIFY(QFile::setPermissions(folder.path({}), QFile::ReadOwner | QFile::ExeOwner));

        w->platform.answerYesNo(true);
        w->platform.answerSave(target);
        {
            // A 3 by 2 picture at 24 bits has rows of 9 bytes padded to 12, so with the usual 54
            // header bytes it takes 78. A limit of 60 therefore stops the write partway through
            // the pixels. The inner block keeps the limit to the save alone, and RLIM_INFINITY
            // sets none for the other rows.
            const fixture::FileSizeLimit limit(failure == "full" ? 60 : RLIM_INFINITY);
            save(*w);
        }
        // Runs before the checks because a failing QCOMPARE or QVERIFY returns from the function
        // at once. A folder left without write permission could not have its files removed
        // afterwards.
        QFile::setPermissions(folder.path({}), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fixture::verifyOneMessageNaming(*w, target);
        // The system's reason has to close the message, after the file name. On failure the full
        // text is printed.
        QVERIFY2(w->platform.errors[0].endsWith(because), qPrintable(w->platform.errors[0]));
        QCOMPARE(fixture::readFile(folder.path("out.bmp")), QByteArray("an earlier file"));
        QCOMPARE(QDir(folder.path({})).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"}); // no partial file
        QVERIFY(w->form.document().hasUnsavedChanges());
    }

    // A target that is not a file to replace (a pipe, a folder, a link to
    // a pipe) is refused with a message naming it: nothing written there or
    // beside it, the changes still unsaved. A link to a file replaces the
    // file and stays a link.
    void saveWritesOnlyFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("because"); // empty: saved
        QTest::newRow("pipe") << "fifo" << QStringLiteral("هذا أنبوب (FIFO) وليس ملفاً؛ لم يُكتب فيه شيء.");
        QTest::newRow("link to a pipe") << "link to fifo" << QStringLiteral("هذا أنبوب (FIFO) وليس ملفاً؛ لم يُكتب فيه شيء.");
        QTest::newRow("folder") << "folder" << QStringLiteral("هذا مجلد وليس ملفاً؛ لم يُكتب فيه شيء.");
        QTest::newRow("link to a file") << "link to file" << QString();
    }
    void saveWritesOnlyFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, because);
        auto w = edited();
        const fixture::Folder folder;
        const QString thing = folder.path("thing.bmp");
        // Matches both "fifo" and "link to fifo": the pipe is always thing.bmp itself, and the
        // link to it is added below. Mode 0600 lets the owner read and write it, so a refusal
        // cannot come from permissions.
        if (kind.endsWith("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(thing).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir(folder.path({})).mkdir("thing.bmp"));
        else
            folder.write("thing.bmp", "an earlier file");
        // For the link rows the save goes to link.bmp, and the message must name that path, the
        // one the user chose, not the thing behind it.
        const QString target = kind.startsWith("link") ? folder.path("link.bmp") : thing;
        if (kind.startsWith("link"))
            QVERIFY(QFile::link(thing, target));
        // QDir::System is needed for pipes to be listed at all. Taken just before the save, the
        // list reveals both a leftover temporary file and a vanished target.
        const QStringList before = QDir(folder.path({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        w->platform.answerYesNo(true);
        w->platform.answerSave(target);
        save(*w);
        QCOMPARE(QDir(folder.path({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        // The row without a reason is the one that must succeed: the link is still a link, and the
        // file it points to holds the new bytes.
        if (because.isEmpty()) {
            QVERIFY(w->platform.errors.isEmpty());
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(fixture::readFile(thing), w->workingCopy());
            QVERIFY(!w->form.document().hasUnsavedChanges());
            return;
        }
        fixture::verifyOneMessageNaming(*w, target);
        QVERIFY2(w->platform.errors[0].endsWith(because), qPrintable(w->platform.errors[0]));
        // A pipe replaced by a regular file would keep its name, so the listing alone would not
        // show it. The type is queried without opening the pipe, since a read would wait for a
        // writer.
        QVERIFY(kind == "folder" ? QFileInfo(thing).isDir() : QFileInfo(thing).isFile() == false);
        QVERIFY(w->form.document().hasUnsavedChanges());
    }

    void exitAsksBothQuestionsAndNoKeepsEverything()
    {
        auto w = edited();
        // Taken after the edit, so it records the edited state that two refusals must leave as it
        // was.
        const fixture::Snapshot before(*w);
        // The first No declines saving, the second declines quitting. Declining to save does not
        // stop the exit by itself; the second question still comes.
        w->platform.answerYesNo(false);
        w->platform.answerYesNo(false);
        exit(*w);
        QCOMPARE(w->platform.calls, (QStringList{kSaveQuestion + named(source_), kExitQuestion}));
        QVERIFY(!w->platform.ended);
        before.verifyUnchanged(*w);
    }

    void aCancelledSaveDialogStopsTheExit()
    {
        auto w = edited();
        w->platform.answerYesNo(true);
        w->platform.answerSave({});
        exit(*w);
        // The exit question is absent: a cancelled dialog ends the exit there rather than going on
        // to quit with the changes unsaved.
        QCOMPARE(w->platform.calls, (QStringList{kSaveQuestion + named(source_), "save"}));
        QVERIFY(!w->platform.ended);
    }

    void aFailedSaveOnExitKeepsTheProgramGoing()
    {
        auto w = edited();
        w->platform.answerYesNo(true);
        w->platform.answerSave(folder_.path("no such folder/out.bmp"));
        exit(*w);
        QCOMPARE(w->platform.calls.size(), 3); // the question, the dialog, the message
        QVERIFY(w->platform.calls.last().startsWith("error "));
        QVERIFY(!w->platform.ended);
        QVERIFY(QFileInfo::exists(w->workPath()));
    }

    void exitYesEndsAndLeavesNoWorkingFolder()
    {
        auto w = edited();
        // The folder is noted before the exit and checked after it, so the test covers the removal
        // of the whole folder and not just of the file in it.
        const QString folder = QFileInfo(w->workPath()).path();
        w->platform.answerYesNo(false);
        w->platform.answerYesNo(true);
        exit(*w);
        QVERIFY(w->platform.ended);
        QCOMPARE(w->platform.calls.last(), QStringLiteral("end"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void closingWithNothingUnsavedAsksNothing()
    {
        // A window that never had a picture must close without a question as well.
        Window before;
        QVERIFY(before.form.close());

        Window w;
        w.openGood(source_);
        w.replace(0, makeColour(200, 100, 50));
        w.platform.answerYesNo(true);
        w.platform.answerSave(folder_.path("saved.bmp"));
        save(w); // saved: nothing to lose
        const QString work = w.workPath();
        // Removes the entries of the save, so the empty list below speaks for the close alone.
        w.platform.calls.clear();
        QVERIFY(w.form.close());
        QVERIFY(w.platform.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(work));
    }

    void closingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<SaveChoice>("choice");
        QTest::addColumn<QString>("saveAs"); // the save dialog's answer, for Save
        QTest::addColumn<bool>("closes");
        QTest::newRow("save") << SaveChoice::Save << "saved.bmp" << true;
        // Choosing Save and then cancelling the dialog must count as not closing, or the edits
        // would be lost although the user asked to keep them.
        QTest::newRow("save, dialog cancelled") << SaveChoice::Save << "" << false;
        QTest::newRow("discard") << SaveChoice::Discard << "" << true;
        QTest::newRow("cancel") << SaveChoice::Cancel << "" << false;
    }
    void closingWithUnsavedChangesAsks()
    {
        QFETCH(SaveChoice, choice);
        QFETCH(QString, saveAs);
        QFETCH(bool, closes);
        auto w = edited();
        const QString work = w->workPath();
        const QByteArray edits = w->workingCopy();
        const fixture::Folder target;
        w->platform.answerSaveChanges(choice);
        // Only Save leads on to the save dialog, so the other choices get no answer queued for it.
        if (choice == SaveChoice::Save)
            w->platform.answerSave(saveAs.isEmpty() ? QString() : target.path(saveAs));
        // close() returns false when the window refuses the close event, which is how a cancelled
        // close shows here.
        QCOMPARE(w->form.close(), closes);
        QVERIFY(w->platform.errors.isEmpty());
        // The question is spelled out here instead of taken from messages::closeQuestion, so a
        // change to its wording fails this test.
        QCOMPARE(w->platform.calls.first(),
                 "savechanges " + QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل الإغلاق؟").arg(named(source_)));
        // The working copy's life follows the window's: gone after a close, Discard included, and
        // still there with the same edits when the window stays open.
        QCOMPARE(QFileInfo::exists(work), !closes);
        if (!saveAs.isEmpty())
            QCOMPARE(fixture::readFile(target.path(saveAs)), edits);
        if (!closes)
            QCOMPARE(w->workingCopy(), edits);
    }

    // Unsaved changes stay for the next start (see tst_recovery); without
    // any, the working copy goes.
    void theSessionEndingClosesWithoutAsking_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("unsaved changes") << true;
        QTest::newRow("nothing unsaved") << false;
    }
    void theSessionEndingClosesWithoutAsking()
    {
        QFETCH(bool, unsaved);
        auto w = unsaved ? edited() : fixture::windowShowing(source_);
        w->platform.calls.clear();
        const QString work = w->workPath();
        const QByteArray copy = w->workingCopy();
        // Must exist and be connected before the signal is raised, because the default action of
        // SIGTERM would end the test process itself.
        TerminationSignals termination;
        connect(&termination, &TerminationSignals::terminationRequested, &w->form, &Form1::closeWithoutAsking);
        QCOMPARE(std::raise(SIGTERM), 0);
        // The wait runs the event loop, so the request may arrive and close the window some time
        // after raise() has returned.
        QTRY_VERIFY(!w->form.isVisible());
        QVERIFY(w->platform.calls.isEmpty());
        QCOMPARE(QFileInfo::exists(work), unsaved);
        // Checked again after the window is destroyed, as a destructor could still remove a copy
        // that survived the close.
        w.reset();
        QCOMPARE(QFileInfo::exists(work), unsaved);
        if (unsaved)
            QCOMPARE(fixture::readFile(work), copy);
    }

    void theSessionEndingWhileADialogIsOpenCancelsItFirst()
    {
        auto w = edited();
        const QByteArray edits = w->workingCopy();
        const QString work = w->workPath();
        w->platform.realDialogs = true;
        TerminationSignals termination;
        connect(&termination, &TerminationSignals::terminationRequested, &w->form, &Form1::closeWithoutAsking);
        bool dialogSeen = false;
        // clickSwatch() below does not return while the dialog is open, so everything to be done
        // meanwhile is scheduled first. The zero timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            dialogSeen = qobject_cast<QColorDialog*>(QApplication::activeModalWidget()) != nullptr;
            std::raise(SIGTERM);
            // Should the program not close the dialog, the test does.
            QTimer::singleShot(2000, [] {
                // Without this way out, a dialog that ignored the signal would block clickSwatch()
                // and the test would hang instead of failing.
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
        });
        w->clickSwatch(1);
        QVERIFY(dialogSeen);
        QTRY_VERIFY(!w->form.isVisible());
        // The second swatch is the pixel {4,5,6}, that is blue 4, green 5, red 6, which written as
        // red, green, blue gives #060504.
        QCOMPARE(w->platform.calls, QStringList{"colour #060504"}); // cancelled, so nothing rewritten
        QCOMPARE(fixture::readFile(work), edits); // the edits before it stay for the next start
    }

    void theRealQuestionsReadInArabicAndAnswerByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answered");
        // The column holds an int, so the key is cast here and turned back with Qt::Key(key) when
        // it is pressed.
        QTest::newRow("Return: Yes") << int(Qt::Key_Return) << "yes";
        QTest::newRow("Escape: No") << int(Qt::Key_Escape) << "no";
    }
    void theRealQuestionsReadInArabicAndAnswerByKey()
    {
        QFETCH(int, key);
        QFETCH(QString, answered);
        // The translations have to be installed before the box is created for its standard buttons
        // to get Arabic labels.
        QVERIFY(installQtArabic());
        Window w;
        w.platform.realDialogs = true;
        QString title, yesText, noText;
        // Starts with the value that is not expected, so the comparison below fails if the handler
        // never ran. The handler copies title, direction and labels while the box is open.
        Qt::LayoutDirection direction = Qt::LeftToRight;
        fixture::whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            direction = box->layoutDirection();
            yesText = box->button(QMessageBox::Yes)->text();
            noText = box->button(QMessageBox::No)->text();
            QTest::keyClick(box, Qt::Key(key));
        });
        exit(w); // with nothing open: only the exit question
        // Yes gives two calls, the question and "end"; No leaves the question alone.
        QTRY_COMPARE(w.platform.calls.size(), answered == "yes" ? 2 : 1);
        QCOMPARE(w.platform.ended, answered == "yes");
        QCOMPARE(title, QStringLiteral("Vantrel"));
        QCOMPARE(direction, Qt::RightToLeft);
        for (const QString& text : {yesText, noText}) {
            QVERIFY2(fixture::hasArabicLetters(text), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1Char('&')), qPrintable(text)); // no mnemonic to break the letters
        }
    }

    void theRealCloseQuestionSavesByReturnAndCancelsByEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("saveDialogShown");
        QTest::newRow("Return: Save") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape: Cancel") << int(Qt::Key_Escape) << false;
    }
    // Both rows expect close() to return false, one because the save dialog is cancelled and the
    // other because the question is. Only the "save" entry in calls tells them apart.
    void theRealCloseQuestionSavesByReturnAndCancelsByEscape()
    {
        QFETCH(int, key);
        QFETCH(bool, saveDialogShown);
        auto w = edited();
        w->platform.realDialogs = true;
        fixture::whenDialogOpens<QMessageBox>([key](QMessageBox* box) {
            // The save dialog, if any, is cancelled.
            QTimer::singleShot(0, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            QTest::keyClick(box, Qt::Key(key));
        });
        QVERIFY(!w->form.close());
        QCOMPARE(w->platform.calls.contains("save"), saveDialogShown);
        QVERIFY(w->form.isVisible());
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(SaveExitTest)
#include "tst_save_exit.moc"
