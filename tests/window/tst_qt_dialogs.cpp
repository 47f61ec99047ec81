// Qt's own dialogs as the platform shows them, in Arabic: no underlined
// mnemonic in any of their texts (it breaks the joining of the letters),
// every button wide enough for its word and none of it cut off, the file
// dialogs' filter reading as a name followed by its patterns, and the
// colour dialog ready to type a hex colour in any of its forms.

#include "../support/BitmapFixture.h"

#include "Messages.h"
#include "QtPlatform.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace vantrel;

namespace {

bool hasArabicLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// Whether the button's text lies clear of its left and right edges: ink
// (dark pixels) in the few columns inside the frame means a word pushed
// against an edge, where the frame cuts it.
bool clearOfTheEdges(QPushButton* button)
{
    const QImage face = button->grab().toImage();
    const qreal scale = face.devicePixelRatio();
    const int inset = qRound(2 * scale), strip = qRound(3 * scale);
    for (int y = inset + strip; y < face.height() - inset - strip; ++y) {
        for (int i = 0; i < strip; ++i) {
            if (qGray(face.pixel(inset + i, y)) < 100 || qGray(face.pixel(face.width() - 1 - inset - i, y)) < 100)
                return false;
        }
    }
    return true;
}

// Everything the user reads in `dialog`: Arabic, no mnemonic, no button
// too narrow or cut.
QStringList faultsOf(QWidget* dialog)
{
    QStringList faults;
    QStringList texts;
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts << button->text();
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    for (const QString& text : texts)
        if (text.contains(QLatin1Char('&')))
            faults << "a mnemonic in " + text;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        // The desktop's theme gives the dialogs' buttons icons, which the
        // offscreen platform does not: one as they have there.
        if (button->icon().isNull())
            button->setIcon(button->style()->standardIcon(QStyle::SP_DialogCancelButton));
        if (!hasArabicLetters(button->text()))
            faults << "not Arabic: " + button->text();
        if (button->width() < button->sizeHint().width())
            faults << "too narrow: " + button->text();
        if (!clearOfTheEdges(button))
            faults << "cut at an edge: " + button->text();
    }
    return faults;
}

// Runs `inspect` on the modal dialog of type Dialog once it shows, then
// closes it (and whatever else is open).
template <typename Dialog, typename Inspect>
void whenShown(Inspect inspect)
{
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dialog*>(modal))
            inspect(dialog);
        else
            QTest::qFail("the dialog expected did not open", __FILE__, __LINE__);
        if (QWidget* still = QApplication::activeModalWidget())
            still->close();
    });
}

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    QWidget parent_;
    QtPlatform platform_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(installQtArabic());
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        parent_.show();
        platform_.setDialogParent(&parent_);
    }

    void withoutMnemonicsAMarkedLetterStaysAndADoubledAmpersandIsOne()
    {
        QCOMPARE(withoutMnemonics(QStringLiteral("&Open")), QStringLiteral("Open"));
        QCOMPARE(withoutMnemonics(QStringLiteral("اسم المل&فّ:")), QStringLiteral("اسم الملفّ:"));
        QCOMPARE(withoutMnemonics(QStringLiteral("Save && Close")), QStringLiteral("Save & Close"));
        QCOMPARE(withoutMnemonics(QStringLiteral("trailing&")), QStringLiteral("trailing&"));
    }

    void theOpenDialogReadsInArabicAndItsFilterAsAName()
    {
        QStringList faults;
        QString filter;
        QFont comboFont;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            faults = faultsOf(dialog);
            const QComboBox* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            filter = types->currentText();
            comboFont = types->font();
        });
        platform_.askOpenFileName(messages::bitmapFilter(), folder_.path({}), {});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QCOMPARE(filter, messages::bitmapFilter());

        // Laid out right to left, the name stands on the right and the
        // patterns on its left in their own order: each character's place
        // from the parenthesis on lies to the right of the one before.
        QTextLayout layout(filter, comboFont);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const int open = int(filter.indexOf(QLatin1Char('(')));
        QVERIFY(open > 0);
        const qreal nameStarts = line.cursorToX(0);
        for (int i = open + 1; i <= filter.size(); ++i) {
            QVERIFY2(line.cursorToX(i) > line.cursorToX(i - 1) || i == open + 1, qPrintable(QString::number(i)));
            QVERIFY(line.cursorToX(i) < nameStarts);
        }
    }

    void theFilterMatchesBitmapsNamedInEitherCase()
    {
        const QString folder = folder_.path(QStringLiteral("either"));
        QDir().mkpath(folder);
        for (const char* name : {"small.bmp", "LARGE.BMP", "old.dib", "notes.txt"})
            fixture::writeFile(folder + '/' + name, "x");
        QStringList listed;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            const QListView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            const QAbstractItemModel* shown = view->model();
            // The folder is read in the background.
            QTRY_COMPARE(shown->rowCount(view->rootIndex()), 3);
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < shown->rowCount(root); ++row)
                listed << shown->index(row, 0, root).data().toString();
        });
        platform_.askOpenFileName(messages::bitmapFilter(), folder, {});
        listed.sort();
        QCOMPARE(listed, (QStringList{"LARGE.BMP", "old.dib", "small.bmp"}));
    }

    // The file dialog lists a name that is not UTF-8 with U+FFFD in it and
    // hands back that spelling, which is also the name of a file that really
    // has U+FFFD in it: with both in the folder, the platform says it cannot
    // tell them apart and opens neither; with the true one alone, it opens.
    void aChosenNameThatTwoFilesShowIsRefused()
    {
        const QString folder = folder_.path(QStringLiteral("undecodable"));
        QDir().mkpath(folder);
        const QString shown = folder + QString::fromUtf8("/bad\xef\xbf\xbd.bmp");
        fixture::writeFile(shown, "y");
        const auto choose = [&] {
            whenShown<QFileDialog>([&](QFileDialog* dialog) {
                dialog->selectFile(shown);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            return platform_.askOpenFileName(messages::bitmapFilter(), folder, {});
        };
        QCOMPARE(choose(), shown);

        std::FILE* bad = std::fopen(QFile::encodeName(folder) + "/bad\xff.bmp", "wb");
        QVERIFY(bad);
        std::fclose(bad);
        QString told;
        // The message comes once the file dialog has closed.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        answer.start(10);
        QCOMPARE(choose(), QString());
        answer.stop();
        QCOMPARE(told, messages::ambiguousName(shown));
    }

    // The save dialog, and the question it asks before writing over a file.
    void theSaveDialogAndItsOverwriteQuestionReadInArabic()
    {
        const QString existing = folder_.path(QStringLiteral("there.bmp"));
        fixture::writeFile(existing, "x");
        QStringList faults, questionFaults;
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            faults = faultsOf(dialog);
            QTimer::singleShot(0, [&] {
                if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    questionFaults = faultsOf(question);
                    question->reject();
                }
            });
            dialog->selectFile(existing);
            QMetaObject::invokeMethod(dialog, "accept"); // asks, answered No: the dialog stays
        });
        platform_.askSaveFileName(messages::bitmapFilter(), existing, {});
        QVERIFY(asked);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY2(questionFaults.isEmpty(), qPrintable(questionFaults.join('\n')));
    }

    // Both file dialogs start where they are told, the save dialog with the
    // proposed name, and list the recent folders as their history.
    void theFileDialogsStartWhereToldAndListTheRecentFolders_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void theFileDialogsStartWhereToldAndListTheRecentFolders()
    {
        QFETCH(bool, save);
        const QString start = folder_.path(QStringLiteral("start"));
        const QString other = folder_.path(QStringLiteral("other"));
        QDir().mkpath(start);
        QDir().mkpath(other);
        const QStringList recent{start, other};
        QString directory, proposed;
        QStringList history;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            directory = dialog->directory().absolutePath();
            history = dialog->history();
            if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                proposed = name->text();
            dialog->reject();
        });
        if (save)
            QCOMPARE(platform_.askSaveFileName(messages::bitmapFilter(), start + QStringLiteral("/mine.bmp"), recent), QString());
        else
            QCOMPARE(platform_.askOpenFileName(messages::bitmapFilter(), start, recent), QString());
        QCOMPARE(directory, start);
        QCOMPARE(history, recent);
        QCOMPARE(proposed, save ? QStringLiteral("mine.bmp") : QString());
    }

    // A pipe chosen in the save dialog: refused with a message naming it,
    // before the dialog's question whether to replace it; the dialog stays
    // for another name.
    void theSaveDialogRefusesAPipeBeforeAskingToReplaceIt()
    {
        const QString pipe = folder_.path(QStringLiteral("pipe.bmp"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QString told;
        bool dialogStayed = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    told = box->text();
                    box->accept();
                }
            });
            dialog->selectFile(pipe);
            QMetaObject::invokeMethod(dialog, "accept");
            dialogStayed = dialog->isVisible();
        });
        QCOMPARE(platform_.askSaveFileName(messages::bitmapFilter(), pipe, {}), QString());
        QVERIFY(dialogStayed);
        QVERIFY2(told.contains(messages::isolated(pipe)) && told.contains(QStringLiteral("FIFO")), qPrintable(told));
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // Return answers a question as it is told to: No for one whose Yes
    // costs much.
    void returnAnswersTheQuestionAsItIsTold_data()
    {
        QTest::addColumn<bool>("yesByReturn");
        QTest::newRow("Yes by Return") << true;
        QTest::newRow("No by Return") << false;
    }
    void returnAnswersTheQuestionAsItIsTold()
    {
        QFETCH(bool, yesByReturn);
        QString defaultText;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes = platform_.askYesNo(QStringLiteral("?"), Platform::Icon::Question,
                                            yesByReturn ? Platform::ByReturn::Yes : Platform::ByReturn::No);
        QCOMPARE(yes, yesByReturn);
        QVERIFY(!defaultText.isEmpty());
    }

    void theColourDialogAndTheMessageBoxesReadInArabic()
    {
        QStringList faults;
        whenShown<QColorDialog>([&](QColorDialog* dialog) { faults = faultsOf(dialog); });
        platform_.chooseColour(0x123456);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        whenShown<QMessageBox>([&](QMessageBox* box) { faults = faultsOf(box); });
        platform_.askSaveChanges(messages::closeQuestion(QStringLiteral("/tmp/a.bmp")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        whenShown<QMessageBox>([&](QMessageBox* box) { faults = faultsOf(box); });
        platform_.askYesNo(messages::exitQuestion(), Platform::Icon::Question);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The colour dialog opens with the focus in its hex field, the
    // colour's text selected, read right to left: typing replaces it.
    void theColourDialogOpensReadyToType()
    {
        bool inField = false;
        QString selected;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        whenShown<QColorDialog>([&](QColorDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(field);
            inField = field->text() == QStringLiteral("#123456");
            selected = field->selectedText();
            direction = dialog->layoutDirection();
            QTest::keyClicks(field, QStringLiteral("#00ff7f"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(platform_.chooseColour(makeColour(0x12, 0x34, 0x56)), makeColour(0x00, 0xFF, 0x7F));
        QVERIFY(inField);
        QCOMPARE(selected, QStringLiteral("#123456"));
        QCOMPARE(direction, Qt::RightToLeft);
    }

    // Typed over the selection and taken with Enter.
    void theHexFieldTakesEachFormOfAColour_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<ColourValue>("chosen");
        QTest::newRow("six digits") << "#ff00ff" << makeColour(255, 0, 255);
        QTest::newRow("six digits without #") << "ff00ff" << makeColour(255, 0, 255);
        QTest::newRow("capitals without #") << "FFA500" << makeColour(255, 165, 0);
        QTest::newRow("three digits") << "#f0a" << makeColour(255, 0, 170);
        QTest::newRow("three digits without #") << "f0a" << makeColour(255, 0, 170);
        QTest::newRow("with spaces") << " 12 34 56 " << makeColour(0x12, 0x34, 0x56);
    }
    void theHexFieldTakesEachFormOfAColour()
    {
        QFETCH(QString, typed);
        QFETCH(ColourValue, chosen);
        QString shown;
        whenShown<QColorDialog>([&](QColorDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QWidget* field = QApplication::focusWidget();
            QTest::keyClicks(field, typed);
            shown = qobject_cast<QLineEdit*>(field)->text();
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(platform_.chooseColour(makeColour(1, 2, 3)), chosen);
        QVERIFY(shown.startsWith(QLatin1Char('#')));
    }

    // A value the field cannot take is said in the dialog, which stays
    // open on Enter; a colour typed then is taken, and Escape keeps the
    // colour it started at.
    void aValueTheFieldCannotTakeIsSaid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saidAtOnce"); // before Enter
        QTest::newRow("a letter past f") << "zz" << true;
        QTest::newRow("seven digits") << "1234567" << true;
        QTest::newRow("a word") << "red" << true;
        QTest::newRow("five digits") << "#12345" << false;
        QTest::newRow("two digits") << "ab" << false;
        QTest::newRow("a # alone") << "#" << false;
    }
    void aValueTheFieldCannotTakeIsSaid()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saidAtOnce);
        for (const bool thenRight : {false, true}) {
            bool atOnce = false, afterEnter = false, stayed = false;
            QString said;
            whenShown<QColorDialog>([&](QColorDialog* dialog) {
                QVERIFY(QTest::qWaitForWindowActive(dialog));
                QWidget* field = QApplication::focusWidget();
                QTest::keyClicks(field, typed);
                auto* complaint = dialog->findChild<QLabel*>(QStringLiteral("hexComplaint"));
                atOnce = complaint->isVisible();
                QTest::keyClick(field, Qt::Key_Return);
                afterEnter = complaint->isVisible();
                said = complaint->text();
                stayed = QApplication::activeModalWidget() == dialog && QApplication::focusWidget() == field;
                if (thenRight) {
                    QTest::keyClicks(field, QStringLiteral("00ff00")); // over the selection
                    QVERIFY(!complaint->isVisible());
                    QTest::keyClick(field, Qt::Key_Return);
                } else {
                    QTest::keyClick(field, Qt::Key_Escape);
                }
            });
            const ColourValue got = platform_.chooseColour(makeColour(1, 2, 3));
            QCOMPARE(atOnce, saidAtOnce);
            QVERIFY(afterEnter);
            QVERIFY(stayed);
            QCOMPARE(said, messages::notAHexColour());
            QCOMPARE(got, thenRight ? makeColour(0, 255, 0) : makeColour(1, 2, 3));
        }
    }
};

QTEST_MAIN(QtDialogsTest)
#include "tst_qt_dialogs.moc"
