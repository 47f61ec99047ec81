#include "StartCommand.h"

#include <QDir>
#include <QStandardPaths>

namespace vantrel {

void startUp(Editor& e)
{
    // The file dialogs start in the user's pictures, until one is opened.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    e.document.dialogFolder = !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

} // namespace vantrel
