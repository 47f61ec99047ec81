#include "SaveAndExit.h"

#include "CoreBridge.h"
#include "BitmapError.h"
#include "Messages.h"
#include "PictureWriter.h"
#include "SaveTarget.h"
#include "WorkingFiles.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel {

namespace {

const QString kBitmapSuffix = QStringLiteral(".bmp");

// The save dialog, then the write. False when the dialog or the write was
// cancelled.
bool saveAs(Editor& e)
{
    // The picture's own name, in its folder; where that folder is gone, in
    // the last one used.
    const QFileInfo source(fromStatePath(e.document.state().SrcName));
    const QString proposed = source.dir().exists() ? source.filePath() : QDir(e.places.last()).filePath(source.fileName());
    QString name = e.platform.askSaveFileName(messages::bitmapFilter(), proposed, e.places.folders());
    if (name.isEmpty())
        return false;
    // A name typed without an extension is a bitmap's; any other is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += kBitmapSuffix;
    if (const std::optional<QString> refusal = saveTargetRefusal(name)) {
        e.platform.showError(*refusal);
        return false;
    }

    const BusyScope busy(e.screen);
    if (!e.document.saveTo(name, BitmapFileWriter()))
        return false; // stopped by the user: nothing saved
    e.places.use(QFileInfo(name).absolutePath());
    return true;
}

bool askedToSave(Editor& e)
{
    return e.platform.askYesNo(messages::saveQuestion(fromStatePath(e.document.state().SrcName)), Platform::Icon::None);
}

} // namespace

std::optional<QString> saveTargetRefusal(const QString& name)
{
    try {
        const std::string path = toStatePath(name);
        checkSaveTarget(inspectSaveTarget(path), path, SaveRules());
    } catch (const BitmapError& error) {
        return messages::bitmapError(error);
    }
    return std::nullopt;
}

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

namespace {

// Save, Discard or Cancel, for the unsaved changes `question` asks about:
// Save once they are saved (a cancelled save dialog gives Cancel, a failed
// save throws). Without unsaved changes, Discard, asking nothing.
Platform::SaveChoice askAboutChanges(Editor& e, QString (*question)(const QString&))
{
    if (!e.document.hasUnsavedChanges())
        return Platform::SaveChoice::Discard;
    const Platform::SaveChoice choice = e.platform.askSaveChanges(question(fromStatePath(e.document.state().SrcName)));
    if (choice == Platform::SaveChoice::Save && !saveAs(e))
        return Platform::SaveChoice::Cancel;
    return choice;
}

} // namespace

bool mayCloseWindow(Editor& e) { return askAboutChanges(e, messages::closeQuestion) != Platform::SaveChoice::Cancel; }

bool mayReplacePicture(Editor& e) { return askAboutChanges(e, messages::openQuestion) != Platform::SaveChoice::Cancel; }

Platform::SaveChoice askBeforeSessionEnds(Editor& e)
{
    const Platform::SaveChoice choice = askAboutChanges(e, messages::closeQuestion);
    if (choice == Platform::SaveChoice::Discard && e.document.hasUnsavedChanges()) {
        // Let go: from here on they count as nothing to keep, while edits
        // made after (the session's end called off) count as ever.
        e.document.letChangesGo();
    }
    return choice;
}

void windowCleanUp(Editor& e)
{
    e.document.close();
    if (!e.files.keptAtEnd())
        e.files.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
