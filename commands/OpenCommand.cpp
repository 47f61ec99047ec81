#include "OpenCommand.h"

#include "Messages.h"
#include "SaveAndExit.h"

#include <QFileInfo>

namespace vantrel {

namespace {

// A file that declares far more than it holds: the user is asked before
// the disk is filled, No by Return (a key pressed by habit must not make
// gigabytes).
bool mayMakeCopyOf(Editor& e, const QString& path, std::int64_t copyBytes, std::int64_t fileBytes)
{
    if (!copyNeedsApproval(copyBytes, fileBytes))
        return true;
    // The Open is busy by now; the question is not.
    struct Unbusy {
        Screen& screen;
        explicit Unbusy(Screen& s) : screen(s) { screen.setBusy(false); }
        ~Unbusy() { screen.setBusy(true); }
    } asking(e.screen);
    return e.platform.askYesNo(messages::largePictureQuestion(path, copyBytes), Platform::Icon::Question,
                               Platform::ByReturn::No);
}

} // namespace

void openCommand(Editor& e)
{
    if (!mayReplacePicture(e))
        return;
    const QString name = e.platform.askOpenFileName(messages::bitmapFilter(), e.places.last(), e.places.folders());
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
    if (e.document.open(path, [&](std::int64_t copyBytes, std::int64_t fileBytes) {
            return mayMakeCopyOf(e, path, copyBytes, fileBytes);
        }))
        e.places.use(QFileInfo(path).absolutePath());
}

} // namespace vantrel
