// Save, Exit and the clean-up when the window closes.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include "QtTranslations.h"
#include "TerminationSignals.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>


using namespace vantrel;
using fixture::Bgr;
using fixture::Window;

namespace {

const QString kSaveQuestion = QStringLiteral("yesno هل حفظ التغييرات على");
const QString kExitQuestion = QStringLiteral("yesno ?هل تريد بالتأكيد الخروج من البرنامج ؟");

} // namespace

class SaveExitTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString source_;

    void save(Window& w) { Window::click(w.form.imgSave()); }

private slots:
    void init()
    {
        source_ = dir_.filePath("picture.bmp");
        QVERIFY(fixture::writeFile(source_, fixture::bitmap24(3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9},
                                                                       {1, 2, 3}, {1, 2, 3}, {4, 5, 6}})));
    }

    void yesAndANameWriteTheDisplayedPicture()
    {
        Window w;
        w.open(source_);
        w.platform.answerColour(makeColour(200, 100, 50));
        w.clickSwatch(0);
        const QString target = dir_.filePath("saved.bmp");
        w.platform.calls.clear();
        w.platform.answerYesNo(true);
        w.platform.answerSave(target);
        save(w);
        QCOMPARE(w.platform.calls, (QStringList{kSaveQuestion + source_, "save"}));
        const QByteArray saved = fixture::readFile(target);
        QCOMPARE(saved.mid(28, 2), QByteArray("\x18\x00", 2)); // 24 bits a pixel
        QCOMPARE(saved, w.workingCopy());
        QVERIFY(w.platform.allAnswered());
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
        Window w;
        w.open(source_);
        QTemporaryDir folder;
        const QString earlier = folder.filePath("earlier.bmp");
        w.platform.answerYesNo(true);
        w.platform.answerSave(earlier);
        save(w);
        const QByteArray earlierBytes = fixture::readFile(earlier);
        QVERIFY(!earlierBytes.isEmpty());

        w.platform.answerColour(makeColour(9, 9, 9));
        w.clickSwatch(1);
        w.platform.answerYesNo(yes);
        if (yes)
            w.platform.answerSave({});
        save(w);
        QCOMPARE(fixture::readFile(earlier), earlierBytes);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"earlier.bmp"});
        QVERIFY(w.platform.allAnswered());
    }

    void theQuestionNamesTheFileBeingEdited()
    {
        Window w;
        w.platform.answerYesNo(false);
        save(w);
        w.open(source_);
        w.platform.answerYesNo(false);
        save(w);
        Window::click(w.form.imgRe());
        w.platform.answerYesNo(false);
        save(w);
        QCOMPARE(w.platform.calls, (QStringList{kSaveQuestion, "open", kSaveQuestion + source_,
                                                kSaveQuestion + w.workPath()}));
    }

    void withNoPictureNothingIsWritten()
    {
        Window w;
        w.platform.answerYesNo(true);
        save(w);
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY(fixture::hasArabicLetters(w.platform.errors[0]));
        QVERIFY(w.platform.savedFiles.isEmpty());
    }

    void aFailedSaveKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("disk full") << "full";
        QTest::newRow("folder missing") << "missing";
        if (::geteuid() != 0) // root writes into read-only folders
            QTest::newRow("read-only folder") << "read-only";
    }
    void aFailedSaveKeepsTheEarlierFile()
    {
        QFETCH(QString, failure);
        Window w;
        w.platform.answerOpen(source_);
        Window::click(w.form.imgOpen());
        QTemporaryDir folder;
        QString target = folder.filePath("out.bmp");
        const QByteArray earlier("an earlier file");
        QVERIFY(fixture::writeFile(target, earlier));
        if (failure == "missing")
            target = folder.filePath("no such folder/out.bmp");
        else if (failure == "read-only")
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));

        w.platform.answerYesNo(true);
        w.platform.answerSave(target);
        {
            const fixture::FileSizeLimit limit(failure == "full" ? 60 : RLIM_INFINITY);
            save(w);
        }
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY2(w.platform.errors[0].contains(target), qPrintable(w.platform.errors[0]));
        QCOMPARE(fixture::readFile(folder.filePath("out.bmp")), earlier);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"out.bmp"}); // no partial file
    }

    void exitAsksBothQuestionsAndNoKeepsEverything()
    {
        Window w;
        w.open(source_);
        const QByteArray copy = w.workingCopy();
        const auto table = w.tableColours();
        w.platform.calls.clear();
        w.platform.answerYesNo(false);
        w.platform.answerYesNo(false);
        Window::click(w.form.imgEnd());
        QCOMPARE(w.platform.calls, (QStringList{kSaveQuestion + source_, kExitQuestion}));
        QVERIFY(!w.platform.ended);
        QCOMPARE(w.workingCopy(), copy);
        QCOMPARE(w.tableColours(), table);
        QCOMPARE(w.visibleSwatches(), 3);
        QCOMPARE(w.state().SrcName, source_.toStdString());
    }

    void aFailedSaveOnExitKeepsTheProgramGoing()
    {
        Window w;
        w.open(source_);
        w.platform.calls.clear();
        w.platform.answerYesNo(true);
        w.platform.answerSave(dir_.filePath("no such folder/out.bmp"));
        Window::click(w.form.imgEnd());
        QCOMPARE(w.platform.calls.size(), 3); // the question, the dialog, the message
        QVERIFY(w.platform.calls.last().startsWith("error "));
        QVERIFY(!w.platform.ended);
        QVERIFY(QFileInfo::exists(w.workPath()));
    }

    void exitYesEndsAndLeavesNoWorkingFolder()
    {
        Window w;
        w.open(source_);
        const QString folder = QFileInfo(w.workPath()).path();
        w.platform.answerYesNo(false);
        w.platform.answerYesNo(true);
        Window::click(w.form.imgEnd());
        QVERIFY(w.platform.ended);
        QCOMPARE(w.platform.calls.last(), QStringLiteral("end"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void closingTheWindowRemovesTheWorkingCopySilently()
    {
        Window before;
        QVERIFY(before.form.close());
        QVERIFY(before.platform.calls.isEmpty());

        Window w;
        w.open(source_);
        const QString work = w.workPath();
        QVERIFY(QFileInfo::exists(work));
        QVERIFY(w.form.close());
        QVERIFY(!QFileInfo::exists(work));
        QCOMPARE(w.platform.calls, QStringList{"open"});
    }

    void aTerminationSignalReachesTheEventLoop()
    {
        TerminationSignals termination;
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QCOMPARE(std::raise(SIGTERM), 0);
        QTRY_COMPARE(requested.size(), 1);
    }

    void theRealQuestionReadsInArabic()
    {
        QVERIFY(installQtArabic());
        Window w;
        w.platform.realDialogs = true;
        QString title, noText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            direction = box->layoutDirection();
            noText = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        save(w);
        QTRY_COMPARE(w.platform.calls, QStringList{kSaveQuestion});
        QCOMPARE(title, QStringLiteral("Vantrel"));
        QCOMPARE(direction, Qt::RightToLeft);
        QVERIFY2(fixture::hasArabicLetters(noText), qPrintable(noText));
    }
};

QTEST_MAIN(SaveExitTest)
#include "tst_save_exit.moc"
