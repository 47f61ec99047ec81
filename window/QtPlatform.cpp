#include "QtPlatform.h"

#include "BitmapWriter.h"
#include "PictureReader.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace vantrel {

namespace {

const QString kTitle = QStringLiteral("Vantrel");

// Qt's own dialogs on every desktop, so that they behave and read the same
// everywhere and tests can drive them.
constexpr auto kFileDialogOptions = QFileDialog::DontUseNativeDialog;

int showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, kTitle, text, buttons, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    return box.exec();
}

} // namespace

QtPlatform::QtPlatform() { allowLargePictures(); }

QString QtPlatform::askOpenFileName(const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, {}, {}, filter, nullptr, kFileDialogOptions);
}

QString QtPlatform::askSaveFileName(const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, {}, {}, filter, nullptr, kFileDialogOptions);
}

ColourValue QtPlatform::chooseColour(ColourValue initial)
{
    const QColor start(redOf(initial), greenOf(initial), blueOf(initial));
    const QColor chosen = QColorDialog::getColor(start, parent_, {}, QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return initial;
    return makeColour(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue()));
}

bool QtPlatform::askYesNo(const QString& text, Icon icon)
{
    const auto boxIcon = icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon;
    return showMessage(parent_, boxIcon, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPlatform::showError(const QString& text)
{
    showMessage(parent_, QMessageBox::Warning, text, QMessageBox::Ok);
}

QImage QtPlatform::loadPicture(const QString& path) { return readPicture(path); }

void QtPlatform::savePictureAsBitmap(const QImage& picture, const QString& path)
{
    writeBitmap24(picture, path);
}

void QtPlatform::endProgram()
{
    // At once: no window clean-up, no event loop unwinding.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace vantrel
