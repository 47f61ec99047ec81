#pragma once

#include "Platform.h"

#include <QPointer>
#include <QWidget>

namespace vantrel {

// The platform as Qt provides it: Qt's own file and colour dialogs (which
// speak the loaded translation), message boxes titled "Vantrel" that read
// right to left, and the picture files of PictureReader and BitmapWriter.
class QtPlatform : public Platform {
public:
    QtPlatform();

    // The window the dialogs belong to.
    void setDialogParent(QWidget* parent) { parent_ = parent; }

    QString askOpenFileName(const QString& filter) override;
    QString askSaveFileName(const QString& filter) override;
    ColourValue chooseColour(ColourValue initial) override;
    bool askYesNo(const QString& text, Icon icon) override;
    void showError(const QString& text) override;
    QImage loadPicture(const QString& path) override;
    void savePictureAsBitmap(const QImage& picture, const QString& path) override;
    void endProgram() override;

private:
    QPointer<QWidget> parent_;
};

} // namespace vantrel
