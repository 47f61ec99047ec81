// The keyboard as a person uses it: a key acts only on the control its
// press reached, once however long it is held, the same for Enter, Return
// and Space; a key that closes a real dialog does nothing more when its
// release reaches the window; the arrow keys, Home and End in the swatch
// grid, and Tab out of it.

#include "../support/WindowFixture.h"

#include "BackgroundWork.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <chrono>

using namespace vantrel;
using fixture::Bgr;
using fixture::Window;

namespace {

void sendKey(QWidget* to, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

// A picture of `count` colours, each once.
QByteArray colours(int count)
{
    std::vector<Bgr> pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 77});
    return fixture::bitmap24(count, 1, pixels);
}

// Closes, and counts, any dialog still open when the events already
// queued have run: a dialog opened by a key's release.
struct StrayDialogs {
    int closed = 0;
    void watch()
    {
        QTimer::singleShot(0, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++closed;
                modal->close();
            }
        });
    }
};

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    // Return pressed on a control opens a real dialog; Return pressed again
    // accepts the dialog, which closes on the press; the release then goes
    // to the window, to the control that has the focus once more. It must
    // open nothing.
    void aReleaseAfterADialogClosedOnItsPressDoesNothing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("the open dialog") << "file";
        QTest::newRow("a message box") << "message";
        QTest::newRow("the colour dialog") << "colour";
    }
    void aReleaseAfterADialogClosedOnItsPressDoesNothing()
    {
        QFETCH(QString, dialog);
        Window w;
        const QString picture = folder_.write("two.bmp", colours(2));
        if (dialog == "colour")
            w.openGood(picture);
        w.platform.calls.clear();
        w.platform.realDialogs = true;
        QWidget* control = dialog == "file"      ? static_cast<QWidget*>(w.form.imgOpen())
                           : dialog == "message" ? static_cast<QWidget*>(w.form.imgEnd())
                                                 : static_cast<QWidget*>(w.form.swatch(1));
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());

        // The press alone opens nothing.
        QTest::keyPress(w.form.windowHandle(), Qt::Key_Return);
        QVERIFY(w.platform.calls.isEmpty());
        bool answered = false;
        const auto pressReturn = [&](QWidget* shown) {
            answered = true;
            QTest::keyPress(shown->windowHandle(), Qt::Key_Return);
        };
        if (dialog == "file") {
            fixture::whenDialogOpens<QFileDialog>([&](QFileDialog* files) {
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(picture);
                pressReturn(files);
            });
        } else if (dialog == "message") {
            fixture::whenDialogOpens<QMessageBox>(pressReturn);
        } else {
            fixture::whenDialogOpens<QColorDialog>(pressReturn);
        }
        QTest::keyRelease(w.form.windowHandle(), Qt::Key_Return);
        QVERIFY(answered);
        QVERIFY(!QApplication::activeModalWidget());
        const QStringList firstCalls = w.platform.calls;

        // As the window manager gives the focus back.
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), control);
        StrayDialogs stray;
        stray.watch();
        QTest::keyRelease(w.form.windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(stray.closed, 0);
        QCOMPARE(w.platform.calls, firstCalls);
        if (dialog == "file") {
            QCOMPARE(firstCalls, QStringList{"open"});
            QCOMPARE(w.state().ColorCount, 2);
        } else if (dialog == "message") {
            QCOMPARE(firstCalls.size(), 2); // the exit question, answered Yes
            QVERIFY(w.platform.ended);
        } else {
            QCOMPARE(firstCalls, QStringList{"colour #4d0001"});
        }
    }

    // Enter, Return and Space alike, on a button and on a swatch: the press
    // shows the control pressed and runs nothing, a held key's repeats run
    // nothing, the release runs the command once; a release alone runs
    // nothing.
    void aClickKeyActsOnceOnItsRelease_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onSwatch");
        for (const auto& [name, key] : {std::pair{"Enter", Qt::Key_Enter}, std::pair{"Return", Qt::Key_Return},
                                        std::pair{"Space", Qt::Key_Space}}) {
            QTest::addRow("%s on a button", name) << int(key) << false;
            QTest::addRow("%s on a swatch", name) << int(key) << true;
        }
    }
    void aClickKeyActsOnceOnItsRelease()
    {
        QFETCH(int, key);
        QFETCH(bool, onSwatch);
        Window w;
        w.openGood(folder_.write("two.bmp", colours(2)));
        w.platform.calls.clear();
        QWidget* control = onSwatch ? static_cast<QWidget*>(w.form.swatch(0)) : w.form.imgOpen();
        control->setFocus(Qt::TabFocusReason);
        const auto looksPressed = [&] {
            if (!onSwatch)
                return w.form.imgOpen()->member(1)->isVisible() && !w.form.imgOpen()->member(0)->isVisible();
            // The face's top-left inside the focus mark darkens.
            const QImage face = control->grab().toImage();
            return face.pixel(5, 5) == control->palette().color(QPalette::Shadow).rgb();
        };

        sendKey(control, QEvent::KeyRelease, key); // its press went elsewhere
        QVERIFY(w.platform.calls.isEmpty());
        QVERIFY(!looksPressed());

        sendKey(control, QEvent::KeyPress, key);
        QVERIFY(looksPressed());
        for (int i = 0; i < 3; ++i) { // held: the repeats come as pairs
            sendKey(control, QEvent::KeyRelease, key, true);
            sendKey(control, QEvent::KeyPress, key, true);
        }
        QVERIFY(looksPressed());
        QVERIFY(w.platform.calls.isEmpty());

        if (onSwatch)
            w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        else
            w.platform.cancelOpen();
        sendKey(control, QEvent::KeyRelease, key);
        QCOMPARE(w.platform.calls.size(), 1);
        QVERIFY(!looksPressed());
        sendKey(control, QEvent::KeyRelease, key);
        QCOMPARE(w.platform.calls.size(), 1);
    }

    // Space on Undo with one step left greys Undo out: the focus goes on
    // to Redo, which the same step made available, as Tab would.
    void theLastUndoByKeyHandsTheFocusToRedo()
    {
        Window w;
        w.openGood(folder_.write("two.bmp", colours(2)));
        ImageButton* undo = w.form.imgUndo();
        w.form.imgRe()->setFocus(Qt::TabFocusReason);
        sendKey(w.form.imgRe(), QEvent::KeyPress, Qt::Key_Space);
        sendKey(w.form.imgRe(), QEvent::KeyRelease, Qt::Key_Space);
        QVERIFY(undo->isEnabled() && !w.form.imgRedo()->isEnabled());
        undo->setFocus(Qt::TabFocusReason);
        sendKey(undo, QEvent::KeyPress, Qt::Key_Space);
        sendKey(undo, QEvent::KeyRelease, Qt::Key_Space);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form.imgRedo()));
    }

    void aKeyPressedThenTheFocusLostClicksNothing()
    {
        Window w;
        ImageButton* open = w.form.imgOpen();
        open->setFocus(Qt::TabFocusReason);
        sendKey(open, QEvent::KeyPress, Qt::Key_Space);
        w.form.imgEnd()->setFocus(Qt::TabFocusReason);
        QVERIFY(open->member(0)->isVisible());
        sendKey(open, QEvent::KeyRelease, Qt::Key_Space);
        sendKey(w.form.imgEnd(), QEvent::KeyRelease, Qt::Key_Space);
        QVERIFY(w.platform.calls.isEmpty());
    }

    // Held down, Ctrl+O opens one dialog, not one per repeat; Ctrl+Z goes
    // on undoing.
    void aHeldShortcutOpensOneDialogButUndoRepeats()
    {
        Window w;
        w.openGood(folder_.write("two.bmp", colours(2)));
        w.platform.calls.clear();
        const auto press = [&](Qt::Key key, bool repeat) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QString(), repeat);
            QApplication::sendEvent(w.form.imgOpen(), &event);
        };
        w.platform.cancelOpen();
        press(Qt::Key_O, false);
        press(Qt::Key_O, true);
        press(Qt::Key_O, true);
        QCOMPARE(w.platform.calls, QStringList{"open"});
        w.replace(0, fixture::rgb({7, 7, 7}));
        w.replace(1, fixture::rgb({8, 8, 8}));
        press(Qt::Key_Z, false);
        press(Qt::Key_Z, true);
        QVERIFY(!w.form.document().history().canUndo());
    }

    // The repeats of a held Ctrl+Z queue up behind the undo under way, as
    // the desktop delivers them: each is taken after the one before, none
    // is refused as arriving during work. (The runner's wait for short
    // work is made an hour here, so that a loaded machine cannot turn
    // these undos into long work.)
    void repeatsQueuedDuringAnUndoAreEachTaken()
    {
        Window w;
        w.openGood(folder_.write("three.bmp", colours(3)));
        const QByteArray opened = w.workingCopy();
        for (int i = 0; i < 3; ++i)
            w.replace(i, fixture::rgb({9, 9, std::uint8_t(i)}));
        w.form.work().setQuietFor(std::chrono::hours(1));
        for (const bool repeat : {false, true, true})
            QCoreApplication::postEvent(w.form.imgOpen(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z,
                                                                        Qt::ControlModifier, QString(), repeat));
        QCoreApplication::processEvents();
        QVERIFY(!w.form.document().history().canUndo());
        QCOMPARE(w.workingCopy(), opened);
    }

    void aMouseReleaseWithoutItsPressDoesNothing()
    {
        Window w;
        w.openGood(folder_.write("two.bmp", colours(2)));
        w.platform.calls.clear();
        for (QWidget* control : {static_cast<QWidget*>(w.form.imgOpen()), static_cast<QWidget*>(w.form.swatch(0))})
            QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w.platform.calls.isEmpty());
    }

    // 40 colours: row 0 full (0 to 31, right to left), row 1 holds 32 to
    // 39 at its right end. 300 colours: rows 0 to 8, row 9 (left to right)
    // holds 288 to 299 at its left end.
    void arrowKeysMoveWithinTheGrid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("left in a right-to-left row") << 40 << 0 << int(Qt::Key_Left) << 1;
        QTest::newRow("right in a right-to-left row") << 40 << 5 << int(Qt::Key_Right) << 4;
        QTest::newRow("right at the row's right end") << 40 << 0 << int(Qt::Key_Right) << 0;
        QTest::newRow("left at the row's left end") << 40 << 31 << int(Qt::Key_Left) << 31;
        QTest::newRow("down") << 40 << 2 << int(Qt::Key_Down) << 34;
        QTest::newRow("down to the nearest shown") << 40 << 20 << int(Qt::Key_Down) << 39;
        QTest::newRow("up") << 40 << 34 << int(Qt::Key_Up) << 2;
        QTest::newRow("up in the top row") << 40 << 3 << int(Qt::Key_Up) << 3;
        QTest::newRow("left onto a hidden swatch") << 40 << 39 << int(Qt::Key_Left) << 39;
        QTest::newRow("right in a left-to-right row") << 300 << 224 << int(Qt::Key_Right) << 225;
        QTest::newRow("down where the numbering turns") << 300 << 223 << int(Qt::Key_Down) << 224;
        QTest::newRow("up where the numbering turns") << 300 << 255 << int(Qt::Key_Up) << 192;
        QTest::newRow("down into a short left-to-right row") << 300 << 287 << int(Qt::Key_Down) << 299;
        QTest::newRow("Home") << 300 << 150 << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << 300 << 150 << int(Qt::Key_End) << 299;
        QTest::newRow("End with more colours than swatches") << 400 << 7 << int(Qt::Key_End) << 383;
    }
    void arrowKeysMoveWithinTheGrid()
    {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        Window w;
        w.openGood(folder_.write("many.bmp", colours(count)));
        w.form.swatch(from)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), w.form.swatch(to));
        QCOMPARE(w.state().SelIndex, to); // as a focus by Tab or click sets it
        QVERIFY(w.platform.calls.size() == 1); // only the open dialog
    }

    void tabLeavesTheGridFromAnySwatch()
    {
        Window w;
        w.openGood(folder_.write("many.bmp", colours(40)));
        for (int from : {0, 17, 39}) {
            w.form.swatch(from)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w.form.image1());
            w.form.swatch(from)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), w.form.imgEnd()); // undo and redo are greyed
        }
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
