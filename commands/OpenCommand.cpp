#include "OpenCommand.h"

namespace vantrel {

void openCommand(Editor& e)
{
    const QString name = e.platform.askOpenFileName(kBitmapFilter, e.document.dialogFolder);
    if (!name.isEmpty())
        openFile(e, name);
}

void openFile(Editor& e, const QString& path)
{
    const BusyScope busy(e.screen);
    e.document.open(path);
}

} // namespace vantrel
