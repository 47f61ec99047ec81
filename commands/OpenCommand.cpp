#include "OpenCommand.h"

#include "Messages.h"
#include "SaveAndExit.h"

namespace vantrel {

void openCommand(Editor& e)
{
    if (!mayReplacePicture(e))
        return;
    const QString name = e.platform.askOpenFileName(messages::bitmapFilter(), e.document.dialogFolder);
    if (!name.isEmpty())
        openFile(e, name);
}

void openDropped(Editor& e, const QString& path)
{
    if (mayReplacePicture(e))
        openFile(e, path);
}

void openFile(Editor& e, const QString& path)
{
    const BusyScope busy(e.screen);
    e.document.open(path);
}

} // namespace vantrel
