// The window as a screen reader finds it through Qt's accessibility
// interfaces (which the AT-SPI bridge hands on): the image buttons and the
// swatches as push buttons that press, the picture area and the status
// line named for what they are, nothing hidden or unnamed that takes the
// focus; what is told as it changes; the tooltips and keys of the
// buttons; and the focus mark of each control, whole on the screen.

#include "../support/WindowFixture.h"

#include "FocusMark.h"
#include "Messages.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QShortcut>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Every interface under `root`, depth first.
QList<QAccessibleInterface*> tree(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> all{root};
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            all << tree(child);
    return all;
}

QStringList actionsOf(QAccessibleInterface* iface)
{
    return iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    QString picture()
    {
        return folder_.write("three.bmp", fixture::bitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}));
    }

private slots:
    void theImageButtonsArePushButtonsThatPress_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabledWithNothingOpen");
        QTest::newRow("open") << 0 << "فتح" << true;
        QTest::newRow("save") << 1 << "حفظ" << false;
        QTest::newRow("invert") << 2 << "عكس الألوان" << false;
        QTest::newRow("exit") << 3 << "خروج" << true;
        QTest::newRow("undo") << 4 << "تراجع" << false;
        QTest::newRow("redo") << 5 << "إعادة" << false;
    }
    void theImageButtonsArePushButtonsThatPress()
    {
        QFETCH(int, button);
        QFETCH(QString, name);
        QFETCH(bool, enabledWithNothingOpen);
        Window w;
        ImageButton* control = std::array{w.form.imgOpen(), w.form.imgSave(), w.form.imgRe(), w.form.imgEnd(),
                                          w.form.imgUndo(), w.form.imgRedo()}[std::size_t(button)];
        QAccessibleInterface* iface = accessible(control);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->childCount(), 0); // its two pictures are one control
        QVERIFY(actionsOf(iface).contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(iface->state().focusable);
        QCOMPARE(bool(iface->state().disabled), !enabledWithNothingOpen);
        // The description is its tooltip: what it does and its keys.
        QCOMPARE(iface->text(QAccessible::Description), control->toolTip());
        w.openGood(picture());
        w.replace(0, rgb({9, 9, 9}));
        if (button == 5)
            QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!iface->state().disabled); // each is now of use
    }

    // Press runs the command as a click does, once the caller has its
    // answer (a screen reader waits for it while a dialog is open).
    void pressRunsTheCommandOfAButtonAndOfASwatch()
    {
        Window w;
        w.openGood(picture());
        w.platform.calls.clear();
        w.platform.cancelOpen();
        accessible(w.form.imgOpen())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(w.platform.calls.isEmpty());
        QTRY_COMPARE(w.platform.calls, QStringList{"open"});
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        accessible(w.form.swatch(1))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(w.platform.calls.size(), 2);
        QCOMPARE(w.platform.calls.last(), QStringLiteral("colour #060504"));
        // A greyed button presses nothing.
        accessible(w.form.imgRedo())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(20);
        QCOMPARE(w.platform.calls.size(), 2);
    }

    // The whole tree: the window, the picture, the six buttons, the
    // tolerance and its choice, a button for each swatch with a colour and
    // no other, the status bar; nothing
    // hidden unless it is named in Arabic, nothing unnamed that takes the
    // focus.
    void theTreeHoldsOnlyWhatIsShownAndNamed()
    {
        Window w;
        const auto check = [&](int swatches) {
            QAccessibleInterface* window = accessible(&w.form);
            QCOMPARE(window->role(), QAccessible::Window);
            QVERIFY(window->text(QAccessible::Name).endsWith(QStringLiteral("Vantrel")));
            int buttons = 0, pictures = 0, statusBars = 0, spinBoxes = 0, checkBoxes = 0;
            QStringList faults;
            for (QAccessibleInterface* iface : tree(window)) {
                const QString name = iface->text(QAccessible::Name);
                const auto* widget = qobject_cast<QWidget*>(iface->object());
                if (iface->state().focusable && name.isEmpty())
                    faults << QStringLiteral("unnamed and focusable: %1").arg(iface->object()->metaObject()->className());
                // A hidden control that acts (a scroll area's bar may hide).
                const bool acts = iface->state().focusable || iface->role() == QAccessible::Button;
                if (widget && widget->isHidden() && acts && !fixture::hasArabicLetters(name))
                    faults << QStringLiteral("hidden: %1 %2").arg(widget->objectName(), name);
                buttons += iface->role() == QAccessible::Button && !widget->isHidden();
                pictures += iface->role() == QAccessible::Graphic;
                statusBars += iface->role() == QAccessible::StatusBar;
                spinBoxes += iface->role() == QAccessible::SpinBox;
                checkBoxes += iface->role() == QAccessible::CheckBox;
            }
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            QCOMPARE(buttons, 6 + swatches);
            QCOMPARE(pictures, 1);
            QCOMPARE(statusBars, 1);
            QCOMPARE(spinBoxes, 1); // the tolerance
            QCOMPARE(checkBoxes, 1); // keeping the shading
        };
        check(0);
        w.openGood(picture());
        check(2);
        // The hidden controls are not reached: the command buttons, the
        // holder, the swatches without a colour.
        QAccessibleInterface* surface = accessible(w.form.imgOpen())->parent();
        for (QObject* hidden : {static_cast<QObject*>(w.form.holder()), w.form.findChild<QObject*>(QStringLiteral("cmdOpen"))})
            QCOMPARE(surface->indexOfChild(accessible(hidden)), -1);
        // A swatch's parent lists it where it stands, and only the swatches
        // with a colour.
        QAccessibleInterface* grid = accessible(w.form.swatch(1))->parent();
        QCOMPARE(grid->childCount(), 2);
        QCOMPARE(grid->indexOfChild(accessible(w.form.swatch(1))), 1);
        QCOMPARE(grid->child(1)->object(), w.form.swatch(1));
        QCOMPARE(grid->indexOfChild(accessible(w.form.swatch(2))), -1);
    }

    void theSwatchesArePushButtonsNamedForTheirColour()
    {
        Window w;
        w.openGood(picture());
        QAccessibleInterface* iface = accessible(w.form.swatch(0));
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("#030201، %1 بكسل").arg(QLocale().toString(2)));
        QVERIFY(actionsOf(iface).contains(QAccessibleActionInterface::pressAction()));
    }

    void thePictureAreaIsNamedAndDescribed()
    {
        Window w;
        QAccessibleInterface* iface = accessible(w.form.image1());
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QCOMPARE(iface->text(QAccessible::Name), messages::pictureAreaName());
        QCOMPARE(iface->text(QAccessible::Description), messages::noPictureOpen());
        QVERIFY(iface->state().focusable);
        w.openGood(picture());
        QCOMPARE(iface->text(QAccessible::Description), messages::pictureAreaDescription("three.bmp", 3, 1));
        // With the focus, the pixel under the keyboard's cursor too.
        w.form.image1()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.form.image1(), Qt::Key_Right);
        QCOMPARE(iface->text(QAccessible::Description),
                 messages::pictureAreaDescription("three.bmp", 3, 1) + " · "
                     + messages::pointerStatus(1, 0, rgb({4, 5, 6}), 1));
        // Press picks the cursor's pixel.
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(w.platform.calls.last(), QStringLiteral("colour #060504"));
    }

    void theStatusLineIsAStatusBarReadPartByPart()
    {
        Window w;
        w.openGood(picture());
        QAccessibleInterface* bar = accessible(w.form.statusLine());
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->text(QAccessible::Name), messages::statusLineName());
        QStringList parts;
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::StaticText && !bar->child(i)->text(QAccessible::Name).isEmpty())
                parts << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(parts, w.form.statusLine()->texts());
        QVERIFY(parts.first().contains(QStringLiteral("three.bmp")));
    }

    // The picture's part (name, size, unsaved) and the colours' are told
    // as they change; the pointer's part is not, however it moves.
    void theStatusLineTellsThePictureAndItsColoursButNotThePointer()
    {
        Window w;
        QSignalSpy told(w.form.statusLine(), &StatusLine::announced);
        const auto parts = [&] {
            QList<int> which;
            for (const QList<QVariant>& call : std::as_const(told))
                which << call[0].toInt();
            told.clear();
            return which;
        };
        w.openGood(picture());
        QCOMPARE(parts(), (QList<int>{0, 1}));
        QWidget* viewport = w.form.image1()->viewport();
        for (int x = 0; x < 3; ++x)
            QTest::mouseMove(viewport, QPoint(x, 0) / viewport->devicePixelRatioF());
        QVERIFY(w.form.statusLine()->texts().last().contains(QStringLiteral("2, 0")));
        w.form.image1()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.form.image1(), Qt::Key_Right);
        QCOMPARE(parts(), QList<int>{});
        w.replace(0, rgb({9, 9, 9})); // unsaved now, and another colour
        QVERIFY(parts().contains(0));
    }

    void everyButtonTellsWhatItDoesAndItsKeys_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("open") << 0 << QStringList{"Ctrl+O"};
        QTest::newRow("save") << 1 << QStringList{"Ctrl+S"};
        QTest::newRow("invert") << 2 << QStringList{"Ctrl+I"};
        QTest::newRow("exit") << 3 << QStringList{"Ctrl+Q"};
        QTest::newRow("undo") << 4 << QStringList{"Ctrl+Z"};
        QTest::newRow("redo") << 5 << QStringList{"Ctrl+Shift+Z", "Ctrl+Y"};
    }
    void everyButtonTellsWhatItDoesAndItsKeys()
    {
        QFETCH(int, button);
        QFETCH(QStringList, keys);
        Window w;
        const std::array all{w.form.imgOpen(), w.form.imgSave(), w.form.imgRe(), w.form.imgEnd(), w.form.imgUndo(),
                             w.form.imgRedo()};
        const QString tip = all[std::size_t(button)]->toolTip();
        QVERIFY2(fixture::hasArabicLetters(tip), qPrintable(tip));
        for (const QString& key : keys)
            QVERIFY2(tip.contains(QChar(0x2066) + key + QChar(0x2069)), qPrintable(tip));
        // Each says something of its own.
        for (std::size_t other = 0; other < all.size(); ++other)
            if (int(other) != button)
                QVERIFY(all[other]->toolTip() != tip);
    }

    void ctrlIInverts()
    {
        Window w;
        QTest::keyClick(&w.form, Qt::Key_I, Qt::ControlModifier); // nothing open: nothing to do
        QVERIFY(w.platform.errors.isEmpty());
        w.openGood(folder_.write("grey.bmp", fixture::solid24(2, 1, {10, 10, 10})));
        QTest::keyClick(&w.form, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(fixture::pictureOf(w.workingCopy()).pixel(0, 0) & 0xFFFFFF, qRgb(245, 245, 245) & 0xFFFFFF);
        QVERIFY(w.form.document().history().canUndo());
    }

    // Each control's focus mark whole on the screen, nothing drawn over it
    // (the buttons and the swatches overlap their neighbours a little): a
    // black ring outside a white one along every edge of its rectangle, as
    // the window shows it. Run also on a screen scaled 2 x.
    void theFocusMarkIsWholeOnEveryControl_data()
    {
        QTest::addColumn<int>("control");
        const char* names[] = {"open", "save", "invert", "exit", "undo", "redo",
                               "a swatch between shown ones", "the picture area"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }
    void theFocusMarkIsWholeOnEveryControl()
    {
        QFETCH(int, control);
        Window w;
        // 40 colours: swatch 1 has swatch 0 on its right and 33 below it.
        std::vector<Bgr> pixels;
        for (int i = 0; i < 40; ++i)
            pixels.push_back({std::uint8_t(i), 9, 99});
        w.openGood(folder_.write("forty.bmp", fixture::bitmap24(40, 1, pixels)));
        w.replace(0, rgb({1, 1, 1}));
        w.replace(1, rgb({2, 2, 2}));
        QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier); // undo and redo both of use
        const std::array<QWidget*, 8> controls{w.form.imgOpen(), w.form.imgSave(), w.form.imgRe(),   w.form.imgEnd(),
                                               w.form.imgUndo(), w.form.imgRedo(), w.form.swatch(1), w.form.image1()};
        QWidget* marked = controls[std::size_t(control)];
        marked->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(marked->hasFocus());
        const QImage shot = marked->parentWidget()->grab(marked->geometry()).toImage();
        const int ring = qRound(kFocusRingWidth * shot.devicePixelRatio());
        QStringList faults;
        const auto along = [&](QPoint edge, QPoint inward, const char* side) {
            for (int i = 0; i < 2 * ring; ++i) {
                const QPoint at = edge + i * inward;
                const QRgb expected = i < ring ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                if ((shot.pixel(at) & 0xFFFFFF) != (expected & 0xFFFFFF))
                    faults << QStringLiteral("%1 at %2,%3").arg(QLatin1String(side)).arg(at.x()).arg(at.y());
            }
        };
        const int right = shot.width() - 1, bottom = shot.height() - 1;
        for (const double f : {0.2, 0.5, 0.8}) {
            const int x = int(right * f), y = int(bottom * f);
            along(QPoint(0, y), QPoint(1, 0), "left");
            along(QPoint(right, y), QPoint(-1, 0), "right");
            along(QPoint(x, 0), QPoint(0, 1), "top");
            along(QPoint(x, bottom), QPoint(0, -1), "bottom");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
        // The mark goes with the focus, and the control lies where it lay.
        w.form.imgEnd()->setFocus(Qt::TabFocusReason);
        if (marked != w.form.imgEnd())
            QVERIFY(marked->parentWidget()->grab(marked->geometry()).toImage() != shot);
    }

    // Every key the window takes is told where people look: in the README
    // and in the manual page, as written there.
    void everyKeyIsListedInTheReadmeAndTheManualPage()
    {
        Window w;
        const auto read = [](const char* name) {
            QFile file(QStringLiteral(VANTREL_SOURCE_DIR "/") + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString readme = read("README.md"), manual = read("desktop/vantrel.1");
        QVERIFY(!readme.isEmpty() && !manual.isEmpty());
        const QHash<QString, QString> written{{"Ctrl++", "Ctrl+plus"}, {"Ctrl+-", "Ctrl+minus"}, {"Esc", "Escape"}};
        QStringList missing;
        const QList<QShortcut*> shortcuts = w.form.findChildren<QShortcut*>();
        QVERIFY(shortcuts.size() >= 12);
        for (const QShortcut* shortcut : shortcuts) {
            const QString keys = shortcut->key().toString(QKeySequence::PortableText);
            const QString asWritten = written.value(keys, keys);
            if (!readme.contains(asWritten))
                missing << "README: " + asWritten;
            if (!manual.contains(asWritten))
                missing << "vantrel.1: " + asWritten;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
