/*
 * Sets the dialogs' fallback folder: the pictures folder if it exists on disk, else the home
 * folder.
 */
#include "StartCommand.h"

#include <QDir>
#include <QStandardPaths>

namespace vantrel {

void startUp(Editor& e)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    e.places.setFallback(!pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath());
}

} // namespace vantrel
