#pragma once

#include "Platform.h"

#include <QPointer>
#include <QWidget>

namespace vantrel {

// The platform as Qt provides it: Qt's own file and colour dialogs (which
// speak the loaded translation) and message boxes titled "Vantrel" that
// read right to left.
class QtPlatform : public Platform {
public:
    // The window the dialogs belong to.
    void setDialogParent(QWidget* parent) { parent_ = parent; }

    QString askOpenFileName(const QString& filter, const QString& folder, const QStringList& recent) override;
    QString askSaveFileName(const QString& filter, const QString& proposed, const QStringList& recent) override;
    ColourValue chooseColour(ColourValue initial) override;
    bool askYesNo(const QString& text, Icon icon, ByReturn byReturn = ByReturn::Yes) override;
    SaveChoice askSaveChanges(const QString& text) override;
    void showError(const QString& text) override;
    void endProgram() override;

private:
    // The file the open dialog's answer names, whose bytes the dialog may
    // have lost; empty, after a message, when that cannot be told.
    QString trueName(const QString& chosen);

    QPointer<QWidget> parent_;
};

} // namespace vantrel
