#include "SaveAndExit.h"

#include "CoreBridge.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel {

namespace {

const QString kBitmapSuffix = QStringLiteral(".bmp");

// The save dialog, then the write. False when the dialog was cancelled.
bool saveAs(Editor& e)
{
    const QString source = fromStatePath(e.document.state().SrcName);
    const QString proposed = QDir(e.document.dialogFolder).filePath(QFileInfo(source).fileName());
    QString name = e.platform.askSaveFileName(kBitmapFilter, proposed);
    if (name.isEmpty())
        return false;
    // A name typed without an extension is a bitmap's; any other is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += kBitmapSuffix;

    const BusyScope busy(e.screen);
    e.document.saveTo(name);
    e.document.dialogFolder = QFileInfo(name).absolutePath();
    return true;
}

bool askedToSave(Editor& e)
{
    return e.platform.askYesNo(messages::saveQuestion(fromStatePath(e.document.state().SrcName)), Platform::Icon::None);
}

} // namespace

void saveCommand(Editor& e)
{
    if (!e.document.isOpen())
        throw UserError(messages::noPictureToSave());
    if (askedToSave(e))
        saveAs(e);
}

void exitCommand(Editor& e)
{
    if (e.document.isOpen() && askedToSave(e) && !saveAs(e))
        return;
    if (!e.platform.askYesNo(messages::exitQuestion(), Platform::Icon::Question))
        return;
    // Ending at once skips the window's clean-up, so the copies of the
    // user's picture are removed here, once the view has let go of them.
    e.document.close();
    e.files.remove();
    e.platform.endProgram();
}

bool mayCloseWindow(Editor& e)
{
    if (!e.document.hasUnsavedChanges())
        return true;
    switch (e.platform.askSaveChanges(messages::closeQuestion(fromStatePath(e.document.state().SrcName)))) {
    case Platform::SaveChoice::Save:
        return saveAs(e);
    case Platform::SaveChoice::Discard:
        return true;
    case Platform::SaveChoice::Cancel:
        return false;
    }
    return false;
}

void windowCleanUp(Editor& e)
{
    e.document.close();
    e.files.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
