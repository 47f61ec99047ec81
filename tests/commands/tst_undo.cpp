// Undo and redo of replacements and Inverts through the real window, each
// sequence checked against a plain model of the pixels and the table.

#include "../support/FileSizeLimit.h"
#include "../support/WindowFixture.h"

#include "Messages.h"

#include <QKeyEvent>

#include <set>

#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

namespace {

// The channels stand in the order blue, green, red, so A{10, 20, 30} is the colour #1e140a. C is
// the one grey among them, which makes it the only one that Invert complements; the others have
// their blue and red exchanged.
const Bgr A{10, 20, 30}, B{40, 50, 60}, C{7, 7, 7}, N{200, 100, 0}, M{1, 1, 2};

// 3 x 2, file order (bottom row first): A B A / C A B. Table: A, B, C.
std::vector<Bgr> picture() { return {A, B, A, C, A, B}; }

// The plain model: the pixels and the table, as each edit leaves them.
struct Model {
    std::vector<Bgr> pixels;
    std::vector<Bgr> table;

    // Works by colour, not by entry: each entry that holds the old colour changes along with the
    // one named. After R0B the table is B, B, C, and a following R1N turns it into N, N, C.
    void replace(int entry, Bgr to)
    {
        // A copy, because the second loop overwrites the entry it was taken from; a reference
        // would change halfway and later entries would be compared with the new colour.
        const Bgr from = table[std::size_t(entry)];
        for (Bgr& p : pixels)
            p = p == from ? to : p;
        for (Bgr& c : table)
            c = c == from ? to : c;
    }
    void invert()
    {
        // The table is rebuilt from the pixels in file order, each colour once at its first
        // appearance, so duplicates left by a replacement disappear here. The opened picture gives
        // {30, 20, 10}, {60, 50, 40}, {248, 248, 248}.
        table.clear();
        for (Bgr& p : pixels) {
            const bool grey = p.b == p.g && p.g == p.r;
            p = grey ? Bgr{std::uint8_t(255 - p.b), std::uint8_t(255 - p.g), std::uint8_t(255 - p.r)}
                     : Bgr{p.r, p.g, p.b};
            if (std::find(table.begin(), table.end(), p) == table.end())
                table.push_back(p);
        }
    }
    QList<ColourValue> colours() const
    {
        QList<ColourValue> list;
        for (const Bgr& c : table)
            list.append(rgb(c));
        return list;
    }
};

// Colours by the letter a sequence names them with.
Bgr colourNamed(QChar letter) { return letter == 'N' ? N : letter == 'M' ? M : B; }

// A key press as a keyboard with an Arabic layout sends it: the Arabic
// letter, with the X keyboard code of the key's position.
void pressArabicKey(QWidget* target, int letter, quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    // The X code goes in as the native scan code while the native virtual key and modifiers stay
    // 0, so the position of the key can be learnt from the scan code alone.
    QKeyEvent press(QEvent::KeyPress, letter, modifiers, keyCode, 0, 0, QString(QChar(letter)));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, letter, modifiers, keyCode, 0, 0, QString(QChar(letter)));
    QApplication::sendEvent(target, &release);
}

constexpr int kArabicOnZ = 0x0626; // ئ, on the key that carries Z
constexpr int kArabicOnY = 0x063A; // غ, on the key that carries Y
constexpr quint32 kKeyZ = 52, kKeyY = 29;

} // namespace

class UndoTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QString source_;
    // The working copy's bytes right after opening, headers included. Tests compare with it to see
    // that an undo went all the way back.
    QByteArray opened_;

    std::unique_ptr<Window> opened() { return fixture::windowShowing(source_); }
    static void undo(Window& w) { Window::click(w.form.imgUndo()); }
    static void redo(Window& w) { Window::click(w.form.imgRedo()); }

    static void verifyMatches(const Window& w, const Model& model)
    {
        // Skips the bitmap's two headers, 14 and 40 bytes, and compares the pixel rows. A row of 3
        // pixels takes 9 bytes, padded to 12.
        QCOMPARE(w.workingCopy().mid(54), fixture::bitmap24(3, 2, model.pixels, '\0').mid(54));
        QCOMPARE(w.tableColours(), model.colours());
        // Every colour of the picture, and each listed one's pixels.
        std::set<ColourValue> present;
        for (const Bgr& p : model.pixels)
            present.insert(rgb(p));
        // The distinct colours are counted from the model's pixels and not from its table, which
        // can list one colour twice after a replacement such as A by B.
        QCOMPARE(w.state().Present.distinct(), std::int64_t(present.size()));
        for (const ColourValue c : present) {
            QVERIFY(w.state().Present.contains(c));
            if (model.colours().contains(c))
                QCOMPARE(w.state().Listed.pixels(c),
                         std::int64_t(std::count_if(model.pixels.begin(), model.pixels.end(), [&](Bgr p) { return rgb(p) == c; })));
        }
        QCOMPARE(w.visibleSwatchColours(), model.colours());
        // Each swatch's text tells its colour's count as it is now.
        for (int i = 0; i < w.visibleSwatches(); ++i) {
            const ColourValue c = w.form.swatch(i)->colour();
            QCOMPARE(w.form.swatch(i)->toolTip(), messages::swatchToolTip(c, w.state().Listed.pixels(c)));
        }
        QCOMPARE(w.shown(), fixture::pictureOf(w.workingCopy()));
    }

private slots:
    void init()
    {
        source_ = folder_.write("picture.bmp", fixture::bitmap24(3, 2, picture()));
        Window w;
        w.openGood(source_);
        opened_ = w.workingCopy();
    }

    void sequencesLeaveWhatTheModelLeaves_data()
    {
        // R<swatch><colour>: a replacement; I: Invert; U: undo; D: redo.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("replace, undo, redo") << QStringList{"R0N", "U", "D"};
        QTest::newRow("the same swatch twice") << QStringList{"R2N", "R2M", "U", "U", "D"};
        QTest::newRow("A by B where B is present") << QStringList{"R0B", "R1N", "U", "U"};
        QTest::newRow("invert") << QStringList{"I", "U", "D"};
        QTest::newRow("invert twice") << QStringList{"I", "I", "U", "U"};
        QTest::newRow("undo an invert, then replace") << QStringList{"R0N", "I", "U", "R1M", "U", "D"};
        QTest::newRow("undo, then a new edit") << QStringList{"R0N", "U", "R1M"};
        QTest::newRow("undo everything") << QStringList{"R0N", "I", "R1M", "U", "U", "U"};
        QTest::newRow("redo everything") << QStringList{"R0N", "I", "R1M", "U", "U", "U", "D", "D", "D"};
    }
    void sequencesLeaveWhatTheModelLeaves()
    {
        QFETCH(QStringList, steps);
        auto w = opened();
        // states[now] is what the window must hold at this point, and the states above it are what
        // a redo can reach. A row must not undo past the opened picture, since the unsigned index
        // would wrap around.
        std::vector<Model> states{{picture(), {A, B, C}}};
        std::size_t now = 0;
        for (const QString& step : steps) {
            if (step == "U") {
                undo(*w);
                --now;
            } else if (step == "D") {
                redo(*w);
                ++now;
            } else {
                Model next = states[now];
                if (step == "I") {
                    Window::click(w->form.imgRe());
                    next.invert();
                } else {
                    const int swatch = step[1].digitValue();
                    w->replace(swatch, rgb(colourNamed(step[2])));
                    next.replace(swatch, colourNamed(step[2]));
                }
                // Drops the states a redo could have reached before adding the new one. For R0N,
                // U, R1M there are two states with now at 0; they are cut to one, R1M's is pushed,
                // and redo has to be disabled again.
                states.resize(++now);
                states.push_back(next);
            }
            QVERIFY2(w->platform.errors.isEmpty(), qPrintable(w->platform.errors.join('\n')));
            verifyMatches(*w, states[now]);
            // A failed check inside verifyMatches returns from that function only, so the loop has
            // to stop here, and it names the step that went wrong.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable("after " + step));
            QCOMPARE(w->form.imgUndo()->isEnabled(), now > 0);
            QCOMPARE(w->form.imgRedo()->isEnabled(), now + 1 < states.size());
            // No sequence saves, so the opened picture is the one state that counts as unchanged.
            QCOMPARE(w->form.document().hasUnsavedChanges(), now > 0);
        }
        // verifyMatches passes over the headers, so a change in them would show only here.
        if (now == 0)
            QCOMPARE(w->workingCopy(), opened_); // byte for byte the opened picture
    }

    void aPickRightAfterAnUndoActsOnTheRestoredColours()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        undo(*w);
        // The answer is scripted before the press, because the press itself brings up the request
        // for a colour. The top row is C A B, so x = 1 is an A.
        w->platform.answerColour(fixture::ScriptedPlatform::kCancel);
        w->pressPicture(1, 0); // an A pixel again
        // The request has to start from A, written as red 30, green 20, blue 10, and not from the
        // N that the pixel held before the undo.
        QCOMPARE(w->platform.calls.last(), QStringLiteral("colour #1e140a"));
        QCOMPARE(w->state().selectedIndex(), 0);
    }

    void theShortcutsWorkWithALatinAndAnArabicLayout()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        const QByteArray edited = w->workingCopy();
        QTest::keyClick(&w->form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->workingCopy(), opened_);
        QTest::keyClick(&w->form, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w->workingCopy(), edited);

        pressArabicKey(&w->form, kArabicOnZ, kKeyZ, Qt::ControlModifier);
        QCOMPARE(w->workingCopy(), opened_);
        // With Shift the Z key redoes. The edit is undone at this point, so a press that was
        // ignored or taken for another undo would leave the opened bytes.
        pressArabicKey(&w->form, kArabicOnZ, kKeyZ, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->workingCopy(), edited);
        pressArabicKey(&w->form, kArabicOnZ, kKeyZ, Qt::ControlModifier);
        pressArabicKey(&w->form, kArabicOnY, kKeyY, Qt::ControlModifier);
        QCOMPARE(w->workingCopy(), edited);
        // Without Ctrl the letter is only a letter.
        pressArabicKey(&w->form, kArabicOnZ, kKeyZ, Qt::NoModifier);
        // The edit is in force here, so a letter mistaken for the shortcut would undo it and show.
        QCOMPARE(w->workingCopy(), edited);
    }

    void aFailedUndoSaysSoAndChangesNothing()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        // The whole file is 54 + 2 x 12 = 78 bytes; 60 leaves the headers and 6 bytes of pixels.
        // The snapshot comes after the cut, so it holds the damage and shows only what the undo
        // does.
        QVERIFY(::truncate(QFile::encodeName(w->workPath()).constData(), 60) == 0);
        const fixture::Snapshot before(*w);
        undo(*w);
        fixture::verifyOneMessageNaming(*w, w->workPath());
        before.verifyUnchanged(*w);
        // The failed step must not move the position in the history: the edit can still be undone
        // and there is nothing to redo.
        QVERIFY(w->form.imgUndo()->isEnabled());
        QVERIFY(!w->form.imgRedo()->isEnabled());
        QVERIFY(w->form.document().hasUnsavedChanges());
    }

    void savingMovesWhatCountsAsUnchanged()
    {
        auto w = opened();
        w->replace(0, rgb(N));
        // Both answers are queued before the click, which runs the whole save.
        w->platform.answerYesNo(true);
        w->platform.answerSave(folder_.path("saved.bmp"));
        Window::click(w->form.imgSave());
        QVERIFY(!w->form.document().hasUnsavedChanges());
        undo(*w);
        QVERIFY(w->form.document().hasUnsavedChanges()); // the opened state is not the saved one
        redo(*w);
        QVERIFY(!w->form.document().hasUnsavedChanges());
        // A new Open starts an empty history.
        w->openGood(source_);
        QVERIFY(!w->form.imgUndo()->isEnabled());
        QVERIFY(!w->form.imgRedo()->isEnabled());
    }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
