#include "SaveAndExit.h"

#include "CoreBridge.h"

#include <QFile>

namespace vantrel {

namespace {

const QString kSaveQuestion = QStringLiteral("هل حفظ التغييرات على");
const QString kExitQuestion = QStringLiteral("هل تريد بالتأكيد الخروج من البرنامج ؟");

} // namespace

void saveCommand(Editor& e)
{
    if (!e.platform.askYesNo(kSaveQuestion + fromStatePath(e.state.SrcName), Platform::Icon::None))
        return;
    if (e.screen.picture().isNull())
        throw UserError(messages::noPictureToSave());
    const QString name = e.platform.askSaveFileName(kBitmapFilter);
    if (name.isEmpty())
        return;
    const BusyScope busy(e.screen);
    e.platform.savePictureAsBitmap(e.screen.picture(), name);
}

void exitCommand(Editor& e)
{
    saveCommand(e);
    if (!e.platform.askYesNo(kExitQuestion, Platform::Icon::Question))
        return;
    // Ending at once skips the window's clean-up, so the copies of the
    // user's picture are removed here.
    e.workDir.remove();
    e.platform.endProgram();
}

void windowCleanUp(Editor& e)
{
    const QString workPath = fromStatePath(e.state.WorkPath);
    if (!workPath.isEmpty() && QFile::exists(workPath))
        QFile::remove(workPath);
}

} // namespace vantrel
