#include "OpenCommand.h"

#include "ColourTable.h"
#include "CoreBridge.h"
#include "PictureImport.h"
#include "ScanPass.h"
#include "ScreenUpdates.h"
#include "WorkingFiles.h"

#include <QFileInfo>

namespace vantrel {

namespace {

// Lists the working copy's colours on an empty table.
void scanAfresh(Editor& e, Presence presence = Presence::Count)
{
    EditorState& s = e.state;
    s.ColorCount = 0;
    resetTable(s);
    const WorkingCopy& copy = *e.document.copy;
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, presence); });
    refreshSwatches(e);
}

// A working copy this much larger than its file, and past a size that a
// picture of any use rarely reaches, comes from a file that declares far
// more than it holds: the user is asked before the disk is filled.
constexpr std::int64_t kLargeCopy = std::int64_t(256) << 20;
constexpr std::int64_t kGrowthAsked = 64;

bool mayMakeCopyOf(Editor& e, const QString& path, std::int64_t copyBytes, std::int64_t fileBytes)
{
    if (copyBytes <= kLargeCopy || copyBytes <= kGrowthAsked * fileBytes)
        return true;
    // The Open is busy by now; the question is not.
    struct Unbusy {
        Screen& screen;
        explicit Unbusy(Screen& s) : screen(s) { screen.setBusy(false); }
        ~Unbusy() { screen.setBusy(true); }
    } asking(e.screen);
    return e.platform.askYesNo(messages::largePictureQuestion(path, copyBytes), Platform::Icon::Question);
}

} // namespace

void openCommand(Editor& e)
{
    const QString name = e.platform.askOpenFileName(kBitmapFilter, e.document.dialogFolder);
    if (!name.isEmpty())
        openFile(e, name);
}

void openFile(Editor& e, const QString& path)
{
    const BusyScope busy(e.screen);
    WorkingFiles& files = e.files;
    if (files.ensure())
        e.platform.showError(messages::openingInFreshFolder(files.folderPath()));
    const QString workPath = files.pathOf(WorkingFiles::kWorkingCopy);
    std::unique_ptr<WorkingCopy> copy = importPicture(path, files, workPath, [&](std::int64_t copyBytes, std::int64_t fileBytes) {
        return mayMakeCopyOf(e, path, copyBytes, fileBytes);
    });
    if (!copy)
        return;
    // Whatever holds the working copy's name (the last one, or a folder
    // made there behind the program's back) gives way to the new one.
    files.removeFile(WorkingFiles::kWorkingCopy);
    files.renameFile(WorkingFiles::kIncoming, WorkingFiles::kWorkingCopy);

    showOpenedPicture(e, std::move(copy), path);
}

void showOpenedPicture(Editor& e, std::unique_ptr<WorkingCopy> copy, const QString& source)
{
    // From here on nothing can fail but the scan of a file cut short by
    // someone else while it runs.
    EditorState& s = e.state;
    Document& d = e.document;
    d.copy = std::move(copy);
    d.history.clear();
    d.dialogFolder = QFileInfo(source).absolutePath();
    setGeometry(s, d.copy->geometry());
    s.SrcName = toStatePath(source);
    s.WorkPath = d.copy->path();
    s.Reopening = false;
    e.screen.showPicture(d.copy->pixels());
    e.screen.repaintNow();
    scanAfresh(e);
    refreshHistoryState(e);
}

void reopenWorkingCopy(Editor& e, Presence presence)
{
    EditorState& s = e.state;
    s.Reopening = true;
    setGeometry(s, reportingBitmapErrors([&] { return readGeometry(e.document.copy->file()); }));
    scanAfresh(e, presence);
    s.Reopening = false;
}

} // namespace vantrel
