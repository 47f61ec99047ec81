// Long work in the real window: the window stays alive while an Open, a
// Save or a pass runs on its own thread, shows its progress once it lasts,
// takes no command meanwhile, and an Open or a Save can be stopped with
// nothing changed. The work is caught while under way through the
// runner's start hook, which runs on the window's thread with events
// flowing, before the work's thread starts.

#include "../support/WindowFixture.h"

#include "BackgroundWork.h"
#include "Inversion.h"
#include "Messages.h"
#include "WorkingFiles.h"

#include <QDir>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <utility>

using namespace vantrel;
using fixture::Window;

namespace {

using namespace std::chrono_literals;

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Every file in the window's private working folder.
QStringList workingFolderFiles(const Window& w)
{
    return QDir(w.form.document().files().pathOf(WorkingFiles::kWorkingCopy).section('/', 0, -2))
        .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString progressText(const Window& w) { return w.form.statusLine()->part(4)->text(); }

// The hook for the first work of a command only (an Open reads, then
// counts the colours).
std::function<void()> first(std::function<void()> hook)
{
    return [hook, done = false]() mutable {
        if (!std::exchange(done, true))
            hook();
    };
}

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString first_, second_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        first_ = dir_.filePath("first.bmp");
        second_ = dir_.filePath("second.bmp");
        QVERIFY(fixture::writeFile(first_, fixture::bitmap24(3, 2, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0},
                                                                      {9, 9, 9}, {0, 0, 255}, {40, 50, 60}})));
        QVERIFY(fixture::writeFile(second_, fixture::solid24(1024, 1024, {10, 20, 30})));
    }

    // While an Open is under way the window paints and shows its progress
    // with the control that stops it; once it is back the progress is gone
    // and the picture is shown.
    void theWindowPaintsAndShowsProgressDuringAnOpen()
    {
        Window w;
        w.form.work().setProgressAfter(0ms);
        PaintCounter picture(w.form.image1()->viewport());
        bool sawWork = false;
        w.form.work().setStartHook(first([&] {
            sawWork = w.form.work().running() && !w.form.document().isOpen();
            QVERIFY(w.form.cursor().shape() == Qt::WaitCursor);
            const int before = picture.paints;
            w.form.image1()->viewport()->update();
            QTRY_VERIFY(picture.paints > before);
            QTRY_VERIFY(progressText(w).contains(QLatin1Char('%')));
            QVERIFY(fixture::hasArabicLetters(progressText(w)));
            QVERIFY(w.form.statusLine()->cancelControl()->isVisible());
        }));
        w.openGood(second_);
        QVERIFY(sawWork);
        QCOMPARE(w.form.image1()->pictureSize(), QSize(1024, 1024));
        QVERIFY(progressText(w).isEmpty());
        QVERIFY(!w.form.statusLine()->cancelControl()->isVisible());
        QVERIFY(w.form.cursor().shape() != Qt::WaitCursor);
    }

    // Work that ends before the moment passes shows no progress at all.
    void shortWorkShowsNoProgress()
    {
        Window w;
        w.form.work().setProgressAfter(1h);
        bool empty = false;
        w.form.work().setStartHook(first([&] {
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            empty = progressText(w).isEmpty() && !w.form.statusLine()->cancelControl()->isVisible();
        }));
        w.openGood(second_);
        QVERIFY(empty);
        QVERIFY(progressText(w).isEmpty());
    }

    // Escape, or the control beside the progress, during an Open: the
    // picture shown before stays with its table, history and working copy,
    // and nothing of the new one is left in the private folder.
    void stoppingAnOpenLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Escape") << true;
        QTest::newRow("the control") << false;
    }
    void stoppingAnOpenLeavesEverythingAsItWas()
    {
        QFETCH(bool, byKey);
        Window w;
        w.openGood(first_);
        Window::click(w.form.imgRe()); // an edit in the history, unsaved
        QVERIFY(w.form.document().history().canUndo());
        const fixture::Snapshot before(w);
        const QStringList files = workingFolderFiles(w);

        w.form.work().setProgressAfter(0ms);
        w.form.work().setStartHook(first([&] {
            if (byKey) {
                QTest::keyPress(&w.form, Qt::Key_Escape);
                QTest::keyRelease(&w.form, Qt::Key_Escape);
            } else {
                QToolButton* cancel = w.form.statusLine()->cancelControl();
                QTRY_VERIFY(cancel->isVisible());
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }));
        w.platform.answerSaveChanges(Platform::SaveChoice::Discard);
        w.open(second_);
        QVERIFY(w.platform.errors.isEmpty());
        before.verifyUnchanged(w);
        QVERIFY(w.form.document().history().canUndo());
        QVERIFY(w.form.document().hasUnsavedChanges());
        QCOMPARE(workingFolderFiles(w), files);
        QVERIFY(progressText(w).isEmpty());
        // Undo still takes back the edit made before.
        w.form.work().setStartHook({});
        Window::click(w.form.imgUndo());
        QVERIFY(!w.form.document().history().canUndo());
    }

    // A Save stopped half-way leaves the file it would have replaced byte
    // for byte as it was and no new file beside it; the changes stay
    // unsaved.
    void aStoppedSaveLeavesTheTargetAsItWas()
    {
        QTemporaryDir out;
        const QString target = out.filePath("target.bmp");
        const QByteArray old = fixture::solid24(5, 5, {1, 2, 3});
        QVERIFY(fixture::writeFile(target, old));
        Window w;
        w.openGood(second_);
        Window::click(w.form.imgRe());
        w.form.work().setProgressAfter(0ms);
        w.form.work().setStartHook(first([&] {
            QTest::keyPress(&w.form, Qt::Key_Escape);
            QTest::keyRelease(&w.form, Qt::Key_Escape);
        }));
        w.platform.answerYesNo(true);
        w.platform.answerSave(target);
        Window::click(w.form.imgSave());
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(fixture::readFile(target), old);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"target.bmp"});
        QVERIFY(w.form.document().hasUnsavedChanges());
    }

    // Buttons, swatches, picks, shortcuts and a drop during work are not
    // taken (a scripted dialog asked would fail the test); a pass cannot be
    // stopped.
    void commandsAreIgnoredDuringWork()
    {
        Window w;
        w.openGood(first_);
        const fixture::Snapshot before(w);
        bool stopped = true;
        w.form.work().setStartHook(first([&] {
            Window::click(w.form.imgOpen());
            Window::click(w.form.imgSave());
            Window::click(w.form.imgRe());
            w.clickSwatch(0);
            w.pressPicture(0, 0);
            QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(&w.form, Qt::Key_Q, Qt::ControlModifier);
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(second_)});
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w.form, &drop);
            QCoreApplication::processEvents();
            stopped = w.form.work().cancel();
        }));
        Window::click(w.form.imgRe()); // the one command taken: an inversion
        QVERIFY(!stopped);
        w.form.work().setStartHook({});
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.form.document().history().canUndo(), true);
        Window::click(w.form.imgUndo());
        before.verifyUnchanged(w);
    }

    // A command that reaches the document past the window's own check, as
    // an entry point that forgot it would, is refused by the document: it
    // changes nothing, shows nothing, and runs no second work on the
    // window's thread beside the first. The keys that only move the view
    // are not taken meanwhile either.
    void aCommandPastTheWindowIsRefusedByTheDocument()
    {
        Window w;
        w.openGood(first_);
        const fixture::Snapshot before(w);
        const double zoom = w.form.image1()->zoom().factor();
        bool refused = false;
        w.form.work().setStartHook(first([&] {
            // The window's own document, as its commands are handed it.
            Document& document = const_cast<Document&>(w.form.document());
            try {
                document.apply(std::make_unique<Inversion>());
            } catch (const WorkUnderWay&) {
                refused = true;
            }
            QTest::keyClick(&w.form, Qt::Key_Plus, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }));
        Window::click(w.form.imgRe()); // the one inversion made
        w.form.work().setStartHook({});
        QVERIFY(refused);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.form.image1()->zoom().factor(), zoom);
        Window::click(w.form.imgUndo());
        QVERIFY(!w.form.document().history().canUndo());
        before.verifyUnchanged(w);
    }

    // Closing the window during work asks nothing then; the window closes
    // once the work is back, as closing does.
    void closingDuringWorkClosesAfterIt()
    {
        Window w;
        bool stillOpen = false;
        w.form.work().setStartHook(first([&] {
            w.form.close();
            QCoreApplication::processEvents();
            stillOpen = w.form.isVisible();
        }));
        w.openGood(second_);
        QVERIFY(stillOpen);
        QTRY_VERIFY(!w.form.isVisible());
        QVERIFY(!w.form.document().isOpen());
    }
};

QTEST_MAIN(LongWorkTest)
#include "tst_long_work.moc"
