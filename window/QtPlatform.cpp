#include "QtPlatform.h"

#include "ColourDialog.h"
#include "FileNames.h"
#include "Messages.h"
#include "QtColours.h"
#include "QtTranslations.h"
#include "SaveAndExit.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace vantrel {

namespace {

const QString kTitle = QStringLiteral("Vantrel");

// Qt's own dialogs on every desktop, so that they behave and read the same
// everywhere and tests can drive them.
constexpr auto kFileDialogOptions = QFileDialog::DontUseNativeDialog;

// A message box reading right to left, its buttons' texts without the
// keyboard mnemonic: the underlined letter Qt adds breaks the joining of
// Arabic letters (لا would show as ل ا).
int showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton byReturn, QMessageBox::StandardButton byEscape)
{
    QMessageBox box(icon, kTitle, text, buttons, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    for (QAbstractButton* button : box.buttons())
        button->setText(withoutMnemonics(button->text()));
    box.setDefaultButton(byReturn);
    box.setEscapeButton(byEscape);
    return box.exec();
}

// Shows a file dialog with `recent` as its history: the name chosen, or
// empty on a cancel.
QString chosenIn(QFileDialog& dialog, const QStringList& recent)
{
    dialog.setHistory(recent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// The save dialog, refusing a target that is not a file to replace (a
// pipe, a device, a socket) with a message, before its own question
// whether to replace what is there; the dialog stays for another name.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& proposed, const QString& filter, Platform& platform)
        : QFileDialog(parent, {}, proposed, filter), platform_(platform)
    {
        setOptions(kFileDialogOptions);
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
        selectFile(proposed);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !QFileInfo(chosen.first()).isDir()) {
            if (const std::optional<QString> refusal = saveTargetRefusal(chosen.first())) {
                platform_.showError(*refusal);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    Platform& platform_;
};

} // namespace

QString QtPlatform::askOpenFileName(const QString& filter, const QString& folder, const QStringList& recent)
{
    QFileDialog dialog(parent_, {}, folder, filter);
    dialog.setOptions(kFileDialogOptions);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return trueName(chosenIn(dialog, recent));
}

QString QtPlatform::askSaveFileName(const QString& filter, const QString& proposed, const QStringList& recent)
{
    SaveDialog dialog(parent_, proposed, filter, *this);
    return chosenIn(dialog, recent);
}

QString QtPlatform::trueName(const QString& chosen)
{
    if (chosen.isEmpty())
        return chosen;
    if (const std::optional<QString> name = nameBehindDecoded(chosen))
        return *name;
    // Never another file than the one chosen: said, and taken as cancelled.
    showError(messages::ambiguousName(chosen));
    return {};
}

ColourValue QtPlatform::chooseColour(ColourValue initial)
{
    ColourDialog dialog(toQColor(initial), parent_);
    return dialog.exec() == QDialog::Accepted ? fromQColor(dialog.selectedColor()) : initial;
}

bool QtPlatform::askYesNo(const QString& text, Icon icon, ByReturn byReturn)
{
    const auto boxIcon = icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon;
    const auto byReturnButton = byReturn == ByReturn::Yes ? QMessageBox::Yes : QMessageBox::No;
    return showMessage(parent_, boxIcon, text, QMessageBox::Yes | QMessageBox::No, byReturnButton, QMessageBox::No)
        == QMessageBox::Yes;
}

Platform::SaveChoice QtPlatform::askSaveChanges(const QString& text)
{
    switch (showMessage(parent_, QMessageBox::Warning, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        QMessageBox::Save, QMessageBox::Cancel)) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

void QtPlatform::showError(const QString& text)
{
    showMessage(parent_, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPlatform::endProgram()
{
    // At once: no window clean-up, no event loop unwinding.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace vantrel
