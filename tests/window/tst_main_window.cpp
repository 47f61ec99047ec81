// The main window: its layout, its start-up state, its image buttons
// driven with real mouse events, and how it shows a failure no command
// expected.

#include "../support/WindowFixture.h"

#include "FileNames.h"
#include "Messages.h"

#include <QPushButton>
#include <QWindow>

#include <new>
#include <stdexcept>

using namespace vantrel;
using fixture::Window;

namespace {

// The exit row of the release test compares this, prefix and punctuation included, with what the
// scripted platform recorded, so a change of wording in the question must be made here too.
const QString kExitQuestion = QStringLiteral("yesno ?هل تريد بالتأكيد الخروج من البرنامج ؟");

// 100 x 12 pixels of 1100 colours, none grey, the last of them on 4
// pixels, the first of which is at kLastColour.
QByteArray manyColours()
{
    // The channels are given blue, green, red. The index is split over blue and green, so index
    // 1099 gives blue 75, green 4, red 7. Red stays at 7, and a grey would need index 7 * 256 + 7
    // = 1799, which the loop does not reach.
    std::vector<fixture::Bgr> pixels;
    for (int i = 0; i < 1100; ++i)
        pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 7});
    // Indexes 1100 to 1102 repeat colour 1099, which makes its four pixels.
    pixels.resize(1100 + 3, pixels.back());
    // The remaining 97 pixels take the first colour, so the padding fills the twelfth row without
    // adding a colour.
    pixels.resize(100 * 12, pixels.front());
    return fixture::bitmap24(100, 12, pixels);
}
// Rows are stored bottom first. Index 1100 is column 0 of the twelfth stored row, which is the top
// one, so this is (0, 0). Index 1099, the same colour, ends the row below, at (99, 1).
const QPoint kLastColour(1100 % 100, 11 - 1100 / 100);

// The pointer moved over that pixel.
void hoverOverTheLastColour(Window& w)
{
    // Mouse positions are in logical pixels, so the pixel's centre is divided by the device pixel
    // ratio: (0.5, 0.5) at ratio 1, (0.25, 0.25) at ratio 2. This holds only while the picture is
    // shown at zoom 1 with its corner at the viewport's corner.
    QWidget* viewport = w.form.image1()->viewport();
    const QPointF at = (QPointF(kLastColour) + QPointF(0.5, 0.5)) / viewport->devicePixelRatioF();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so callers can read the status line at once.
    QApplication::sendEvent(viewport, &move);
}

} // namespace

// Each test builds its own Window, so no window state passes from one to the next. The files in
// folder_ do stay for the whole run: two tests write one.bmp there, both with the same bytes.
class MainWindowTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void controlsSitWhereTheLayoutPutsThem_data()
    {
        // The swatch rows pin down a grid of 32 columns, 24 pixels apart across and 16 down. As
        // swatches are 25 x 17, neighbours share a one-pixel edge. Pic(223) is in row 223 / 32 = 6
        // at y 376 + 6 * 16 = 472. The upper rows checked run from right to left; from Pic(224)
        // the numbering starts at the left, so Pic(383) ends at the right.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("expected");
        // 15 twips a pixel at 96 DPI.
        QTest::newRow("Pic(0), top right") << "Pic(0)" << QRect(760, 376, 25, 17);
        QTest::newRow("Pic(31), top left") << "Pic(31)" << QRect(16, 376, 25, 17);
        QTest::newRow("Pic(32), row 1 right") << "Pic(32)" << QRect(760, 392, 25, 17);
        QTest::newRow("Pic(223), row 6 left") << "Pic(223)" << QRect(16, 472, 25, 17);
        QTest::newRow("Pic(224), row 7 left") << "Pic(224)" << QRect(16, 488, 25, 17);
        QTest::newRow("Pic(383), bottom right") << "Pic(383)" << QRect(760, 552, 25, 17);
        // The two faces of a button have rectangles of their own, and the hidden one is checked as
        // well, since a widget keeps its geometry while hidden.
        QTest::newRow("ImgOpen(0)") << "ImgOpen(0)" << QRect(16, 312, 107, 58);
        QTest::newRow("ImgOpen(1)") << "ImgOpen(1)" << QRect(16, 313, 97, 55);
        QTest::newRow("ImgSave(0)") << "ImgSave(0)" << QRect(128, 312, 107, 54);
        QTest::newRow("ImgSave(1)") << "ImgSave(1)" << QRect(130, 315, 95, 50);
        QTest::newRow("ImgRe(0)") << "ImgRe(0)" << QRect(232, 312, 104, 57);
        QTest::newRow("ImgEnd(0)") << "ImgEnd(0)" << QRect(336, 312, 107, 56);
        QTest::newRow("ImgEnd(1)") << "ImgEnd(1)" << QRect(344, 315, 97, 50);
        // Undo and redo follow on the row, inside the grid's width.
        QTest::newRow("ImgUndo(0)") << "ImgUndo(0)" << QRect(448, 312, 107, 56);
        QTest::newRow("ImgRedo(0)") << "ImgRedo(0)" << QRect(560, 312, 107, 56);
        QTest::newRow("Pico") << "Pico" << QRect(576, 336, 41, 25);
        // This one lies above y 312, inside the picture area, and would cover the picture if it
        // were visible; the start-up test checks that it is not.
        QTest::newRow("cmdOpen") << "cmdOpen" << QRect(24, 264, 81, 33);
    }
    void controlsSitWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, expected);
        Window w;
        // The expected rectangles hold for 96 DPI only. Checking that first makes another screen
        // setting fail here and not as a puzzling shift of every control.
        QCOMPARE(w.form.logicalDpiX(), 96);
        auto* control = w.form.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // Mapping to the form gives window coordinates whatever widget the control is nested in.
        // Both helpers are lambdas so that they measure again after each resize.
        const auto placed = [&] { return QRect(control->mapTo(&w.form, QPoint(0, 0)), control->size()); };
        const auto pictureArea = [&] {
            return QRect(w.form.image1()->mapTo(&w.form, QPoint(0, 0)), w.form.image1()->size());
        };
        // The status line's height is measured and not written as a number, so the expectations
        // below hold for whatever height it takes.
        const int status = w.form.statusLine()->height();
        // The design size (the whole grid and the buttons with a margin,
        // and the status line): the block where the layout puts it, the
        // picture area above it.
        QCOMPARE(w.form.designSize(), QSize(793, 577 + status));
        w.form.resize(w.form.designSize());
        QCOMPARE(w.form.blockOffset(), 0);
        QCOMPARE(placed(), expected);
        QCOMPARE(pictureArea(), QRect(0, 0, w.form.width(), 312));
        // Larger: the block follows the bottom edge (the grid's bottom
        // 15 pixels above the status line), the picture area grows above
        // it, the full width.
        w.form.resize(1500, 1000);
        // 584 is the grid's bottom, 569, plus the 15 pixels. With a status line of 24 the offset
        // is 392 and Pic(0) moves from y 376 to 768. At the design size the same sum gives 577 -
        // 584 = -7, yet the offset expected there is 0: the block does not move up past its layout
        // place.
        const int offset = 1000 - status - 584;
        QCOMPARE(w.form.blockOffset(), offset);
        QCOMPARE(placed(), expected.translated(0, offset));
        QCOMPARE(pictureArea(), QRect(0, 0, 1500, 312 + offset));
        // The same rule measured on a real bottom-row swatch: its top, its height of 17 and the
        // gap of 15 must reach the status line exactly.
        QCOMPARE(w.form.swatch(383)->mapTo(&w.form, QPoint(0, 0)).y() + 17 + 15, 1000 - status);
        const QRect line(w.form.statusLine()->mapTo(&w.form, QPoint(0, 0)), w.form.statusLine()->size());
        QCOMPARE(line, QRect(0, 1000 - status, 1500, status));
    }

    void theStatusLineTellsThePictureAndThePixelUnderThePointer()
    {
        // 5 x 3, 4 colours: the top row red, red, green, blue, red; the
        // rest grey.
        const fixture::Bgr red{0, 0, 200}, green{0, 200, 0}, blue{200, 0, 0}, grey{90, 90, 90};
        // Bitmap rows go bottom first, so these ten greys are the two lower rows and the five
        // pixels added next are the top one.
        std::vector<fixture::Bgr> pixels(10, grey);
        pixels.insert(pixels.end(), {red, red, green, blue, red});
        fixture::Folder folder;
        Window w;
        const StatusLine* status = w.form.statusLine();
        QVERIFY(status->texts().isEmpty());
        w.openGood(folder.write("four colours.bmp", fixture::bitmap24(5, 3, pixels)));
        // The status line wraps values in a left-to-right isolate so that they keep their order
        // inside Arabic text. Searching with the marks also makes a match exact: an isolated 3 is
        // not found in 13.
        const auto isolated = [](const QString& value) { return QChar(0x2066) + value + QChar(0x2069); };
        const QString picture = status->part(0)->text();
        QVERIFY2(picture.contains(isolated("four colours.bmp")) && picture.contains(isolated("5 × 3")), qPrintable(picture));
        QVERIFY(!picture.contains(QStringLiteral("لم تُحفظ")));
        // The part's first character stands before the message, so it is dropped before the
        // comparison.
        QCOMPARE(status->part(1)->text().mid(1), messages::colourSummary(4, 4, 4));
        QVERIFY(status->part(1)->text().contains(isolated(QLocale().toString(4))));
        QCOMPARE(status->part(2)->text().mid(1), messages::zoomStatus(1));
        QVERIFY(fixture::hasArabicLetters(status->part(2)->text()));
        // Right to left, opaque, one line along the bottom edge.
        QCOMPARE(status->layoutDirection(), Qt::RightToLeft);
        QVERIFY(status->autoFillBackground());
        QCOMPARE(status->geometry().bottom(), w.form.height() - 1);

        // The pointer over the top row's fourth pixel, then the first.
        const auto hover = [&](int x, int y) {
            // The same mapping as in hoverOverTheLastColour; the zoom of 1 it relies on has just
            // been checked through the status line.
            QWidget* viewport = w.form.image1()->viewport();
            const QPointF at = QPointF(x + 0.5, y + 0.5) / viewport->devicePixelRatioF();
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            return status->part(3)->text();
        };
        // Pixel (3, 0) is the only blue one. Its 200 is C8 in hex, in the last place because the
        // text runs red, green, blue.
        QString pointer = hover(3, 0);
        QVERIFY2(pointer.contains(isolated("3, 0")) && pointer.contains(isolated("#0000C8"))
                     && pointer.contains(isolated(QLocale().toString(1))), qPrintable(pointer));
        pointer = hover(0, 0);
        QVERIFY2(pointer.contains(isolated("#C80000")) && pointer.contains(isolated(QLocale().toString(3))), qPrintable(pointer));
        // An edit: the count under the pointer follows, and the picture is
        // marked as changed until it is saved.
        w.platform.answerColour(makeColour(90, 90, 90));
        // The press asks for a colour, so the answer is set before it. The three red pixels turn
        // into the existing grey: its count becomes 10 + 3 = 13 and the picture has 3 colours left
        // instead of 4.
        w.pressPicture(0, 0);
        QVERIFY(status->part(3)->text().contains(isolated(QLocale().toString(13))));
        QVERIFY(status->part(0)->text().contains(QStringLiteral("لم تُحفظ")));
        QCOMPARE(status->part(1)->text().mid(1), messages::colourSummary(3, 3, 3));
        w.platform.answerYesNo(true);
        // Both answers must be waiting before the click, because the Save asks for them while it
        // runs.
        w.platform.answerSave(folder.path("saved.bmp"));
        Window::click(w.form.imgSave());
        QVERIFY(!status->part(0)->text().contains(QStringLiteral("لم تُحفظ")));
        // Off the picture: no pixel to tell of.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.form.image1(), &leave);
        QVERIFY(status->part(3)->text().isEmpty());
    }

    void aColourPastTheTableIsCountedOnceThePointerRestsOnIt()
    {
        fixture::Folder folder;
        Window w;
        w.openGood(folder.write("many.bmp", manyColours()));
        // The precondition of the test: if the table listed this colour, its count could be shown
        // at once and the wait below would prove nothing.
        QVERIFY(!w.state().Listed.contains(makeColour(7, 1099 >> 8, std::uint8_t(1099))));
        hoverOverTheLastColour(w);
        const QString count = QChar(0x2066) + QLocale().toString(4) + QChar(0x2069) + QStringLiteral(" بكسل");
        // No events are processed between the move and this check, so a count made later cannot
        // have arrived yet. The next check keeps the event loop running until it does.
        QVERIFY(!w.form.statusLine()->part(3)->text().contains(count));
        QTRY_VERIFY2(w.form.statusLine()->part(3)->text().contains(count), qPrintable(w.form.statusLine()->part(3)->text()));
    }

    // After an edit, the count of such a colour under the pointer is made in
    // the edit's own run and shown as soon as the edit is back.
    void aCountPastTheTableUnderThePointerComesWithTheEdit()
    {
        // Inverted, each colour becomes another of 1100, the last still
        // past the table.
        fixture::Folder folder;
        Window w;
        w.openGood(folder.write("many.bmp", manyColours()));
        hoverOverTheLastColour(w);
        const QString count = QChar(0x2066) + QLocale().toString(4) + QChar(0x2069) + QStringLiteral(" بكسل");
        // The pointer is not moved again. The first round checks the inverted colour, the second
        // the original one brought back by Undo.
        for (ImageButton* button : {w.form.imgRe(), w.form.imgUndo()}) {
            Window::click(button);
            // Read again in each round, because the click has just changed the colour at this
            // place.
            const ColourValue under = *w.form.image1()->colourAt(kLastColour);
            QVERIFY(!w.state().Listed.contains(under));
            // Read once, without waiting, on purpose: a retrying check would also pass if the
            // count came later than the edit.
            const QString pointer = w.form.statusLine()->part(3)->text();
            QVERIFY2(pointer.contains(messages::hexOf(under)) && pointer.contains(count), qPrintable(pointer));
        }
    }

    // The title names the picture, marked while it has unsaved changes, as
    // the desktop shows it; "Vantrel" alone with nothing open.
    void theTitleNamesThePictureAndMarksUnsavedChanges_data()
    {
        // The name is held as bytes because the last row's name is not valid text in UTF-8.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("sea.bmp") << "sea.bmp";
        // Qt takes [*] in a window title as the place for its modified mark, so a name containing
        // it must be escaped to appear as written.
        QTest::newRow("Qt's mark in the name") << QByteArray("a[*].bmp") << "a[*].bmp";
        QTest::newRow("not UTF-8") << QByteArray("bad\xff.bmp") << "bad\\xFF.bmp";
    }
    void theTitleNamesThePictureAndMarksUnsavedChanges()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const QByteArray path = QFile::encodeName(folder_.path({})) + '/' + name;
        const QByteArray picture = fixture::solid24(2, 2, {1, 2, 3});
        QFile file;
        // The file is opened through fopen so that the raw bytes of the name reach the system
        // unchanged. AutoCloseHandle lets close() below close the C handle as well, which flushes
        // the picture before the window reads it.
        QVERIFY(file.open(std::fopen(path.constData(), "wb"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
        QCOMPARE(file.write(picture), picture.size());
        file.close();
        Window w;
        // The window handle holds the title as handed to the desktop, with the mark's place
        // already resolved; windowTitle() would return it unresolved.
        const auto title = [&] { return w.form.windowHandle()->title(); };
        QCOMPARE(title(), QStringLiteral("Vantrel"));
        w.openGood(nameFromBytes(path));
        QCOMPARE(title(), shown + QStringLiteral(" — Vantrel"));
        Window::click(w.form.imgRe());
        QCOMPARE(title(), shown + QStringLiteral("* — Vantrel"));
        Window::click(w.form.imgUndo());
        QCOMPARE(title(), shown + QStringLiteral(" — Vantrel"));
    }

    void startsWithAnEmptyTableAndHiddenControls()
    {
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantrel"));
        QVERIFY(!w.form.windowIcon().isNull());
        QCOMPARE(w.form.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Light));
        QCOMPARE(w.state().ColorCount, 0);
        QCOMPARE(w.state().RedTab[0], EmptyMark);
        QCOMPARE(w.state().RedTab[1000], EmptyMark);
        QCOMPARE(w.visibleSwatches(), 0);
        QVERIFY(!w.form.holder()->isVisible());
        for (const char* name : {"cmdOpen", "cmdSave", "cmdRe"}) {
            // The pointer is tested too, so a control that is missing altogether fails the test
            // instead of crashing it.
            auto* button = w.form.findChild<QPushButton*>(name);
            QVERIFY(button && !button->isVisible());
        }
        for (ImageButton* pair : {w.form.imgOpen(), w.form.imgUndo()}) {
            QVERIFY(pair->member(0)->isVisible());
            QVERIFY(!pair->member(1)->isVisible());
            QVERIFY(!pair->member(0)->pixmap().isNull());
        }
        // Nothing to undo or redo: greyed.
        QVERIFY(!w.form.imgUndo()->isEnabled());
        QVERIFY(!w.form.imgRedo()->isEnabled());
        // Differing from the normal picture is what shows that the greyed one is in use.
        QVERIFY(w.form.imgUndo()->member(0)->pixmap().toImage()
                != QPixmap(QStringLiteral(":/undo.bmp")).toImage());
        // The layout is not mirrored, whatever the language's direction.
        QCOMPARE(w.form.layoutDirection(), Qt::LeftToRight);
    }

    // Save and Invert have nothing to work on until a picture is open.
    void saveAndInvertAreGreyedWhileNothingIsOpen()
    {
        Window w;
        for (const auto& [button, picture] : {std::pair{w.form.imgSave(), "save"}, std::pair{w.form.imgRe(), "invert"}}) {
            QVERIFY(!button->isEnabled());
            const QImage greyed = QPixmap(QStringLiteral(":/%1_disabled.bmp").arg(picture)).toImage();
            QVERIFY(!greyed.isNull());
            QCOMPARE(button->member(0)->pixmap().toImage(), greyed);
            // Mouse and keyboard are separate ways into a button, so both are tried; an empty call
            // list afterwards shows that neither reached the platform.
            Window::click(button);
            QTest::keyClick(button, Qt::Key_Space);
        }
        QVERIFY(w.platform.calls.isEmpty());

        // A failed Open leaves them greyed; a good one enables them.
        w.open(folder_.write("bad.bmp", "not a picture"));
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY(!w.form.imgSave()->isEnabled() && !w.form.imgRe()->isEnabled());
        // The expected error is removed so that the good Open starts with an empty list.
        w.platform.errors.clear();
        w.openGood(folder_.write("one.bmp", fixture::solid24(2, 2, {1, 2, 3})));
        for (const auto& [button, picture] : {std::pair{w.form.imgSave(), "save"}, std::pair{w.form.imgRe(), "invert"}}) {
            QVERIFY(button->isEnabled());
            QCOMPARE(button->member(0)->pixmap().toImage(), QPixmap(QStringLiteral(":/%1.bmp").arg(picture)).toImage());
        }
    }

    void imageButtonsRunTheirCommandOnRelease_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        // With nothing open, Exit asks only whether to quit.
        QTest::newRow("ImgOpen") << "ImgOpen" << QStringList{"open"};
        QTest::newRow("ImgEnd") << "ImgEnd" << QStringList{kExitQuestion};
    }
    void imageButtonsRunTheirCommandOnRelease()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        Window w;
        auto* pair = w.form.findChild<ImageButton*>(button);
        QVERIFY(pair);
        // The centre of the pressed face, in the pair's coordinates. Press and release use the
        // same point, so the release counts as inside.
        const QPoint inside = pair->member(1)->geometry().center();

        QTest::mousePress(pair, Qt::LeftButton, {}, inside);
        QVERIFY(!pair->member(0)->isVisible());
        QVERIFY(pair->member(1)->isVisible());
        QVERIFY(w.platform.calls.isEmpty()); // nothing runs on the press

        // The answer is set only between press and release, as the command is due to ask on the
        // release.
        if (button == "ImgOpen")
            w.platform.cancelOpen();
        if (button == "ImgEnd")
            w.platform.answerYesNo(false);
        QTest::mouseRelease(pair, Qt::LeftButton, {}, inside);
        QVERIFY(pair->member(0)->isVisible());
        QVERIFY(!pair->member(1)->isVisible());
        QCOMPARE(w.platform.calls, calls);
    }

    void aReleaseOutsideThePairRunsNothing()
    {
        Window w;
        // A picture is opened first because Save and Invert are disabled without one and could not
        // show their pressed face.
        w.openGood(folder_.write("one.bmp", fixture::solid24(2, 2, {1, 2, 3})));
        // Opening the picture left its own entries in the list; without this the final check would
        // fail on them.
        w.platform.calls.clear();
        for (ImageButton* pair : {w.form.imgOpen(), w.form.imgSave(), w.form.imgRe(), w.form.imgEnd()}) {
            QTest::mousePress(pair, Qt::RightButton, {}, pair->member(0)->geometry().center());
            QVERIFY(pair->member(1)->isVisible());
            // Left of the pair and 40 pixels below it, so outside both faces. The normal face must
            // come back even though no command runs.
            QTest::mouseRelease(pair, Qt::RightButton, {}, QPoint(-20, pair->height() + 40));
            QVERIFY(pair->member(0)->isVisible());
            QVERIFY(!pair->member(1)->isVisible());
        }
        QVERIFY(w.platform.calls.isEmpty());
    }

    void anUnexpectedFailureIsShownAndTheWindowGoesOn_data()
    {
        QTest::addColumn<bool>("outOfMemory");
        QTest::newRow("out of memory") << true;
        QTest::newRow("an unexpected exception") << false;
    }
    void anUnexpectedFailureIsShownAndTheWindowGoesOn()
    {
        QFETCH(bool, outOfMemory);
        Window w;
        // Throws from inside the platform's Open, in the middle of a command, with two kinds of
        // exception: bad_alloc is not a logic_error, so a handler for one does not cover the
        // other.
        w.platform.failingOpen = [&] {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::logic_error("a fault of the program's own");
        };
        Window::click(w.form.imgOpen());
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY(fixture::hasArabicLetters(w.platform.errors[0]));
        // The exception's own text must appear in the message for the unexpected fault and must be
        // absent when memory ran out.
        QCOMPARE(w.platform.errors[0].contains("a fault of the program's own"), !outOfMemory);
        // A wait cursor left set by the failed command would stay over the whole application.
        QVERIFY(!QGuiApplication::overrideCursor());

        // The next command works.
        w.platform.failingOpen = nullptr;
        // Once the failure is switched off, the Open needs an ordinary answer again; a cancelled
        // one is enough to show that the command ran.
        w.platform.cancelOpen();
        Window::click(w.form.imgOpen());
        QCOMPARE(w.platform.calls.last(), QStringLiteral("open"));
    }
};

// Creates the QApplication that the widgets need before any test runs. The moc output is included
// after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
