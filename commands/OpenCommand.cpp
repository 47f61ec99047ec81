#include "OpenCommand.h"

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "ColourTable.h"
#include "CoreBridge.h"

#include <QFileInfo>

#include <algorithm>

namespace vantrel {

namespace {

const QString kWorkingCopyName = QStringLiteral("Q.rgn");

} // namespace

void refreshSwatches(Editor& e)
{
    const int shown = std::min<int>(e.state.ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        e.screen.setSwatchVisible(i, true);
        e.screen.setSwatchColour(i, entryColour(e.state, i));
    }
    for (int i = shown; i < kSwatchCount; ++i)
        e.screen.setSwatchVisible(i, false);
}

void openCommand(Editor& e)
{
    EditorState& s = e.state;
    const QString name = s.Reopening ? fromStatePath(s.SrcName) : e.platform.askOpenFileName(kBitmapFilter);
    if (name.isEmpty())
        return;

    const BusyScope busy(e.screen);
    // Whatever the source's depth or layout, the working copy is written
    // from the decoded picture in the one layout the passes know, and the
    // display shows exactly that picture.
    const QImage picture = e.platform.loadPicture(name);
    QString workPath = e.workDir.filePath(kWorkingCopyName);
    if (const QFileInfo there(workPath); there.exists() && !there.isFile()) {
        // Something other than a file (a folder made there behind the
        // program's back) holds the working copy's name and would refuse
        // this and every later write: start a fresh working folder.
        e.workDir.remove();
        workPath = e.workDir.filePath(kWorkingCopyName);
    }
    e.platform.savePictureAsBitmap(picture, workPath);

    reportingBitmapErrors([&] {
        const BitmapFile work(toStatePath(workPath), BitmapFile::Access::Read);
        readGeometry(work, s);
        s.SrcName = toStatePath(name);
        s.WorkPath = toStatePath(workPath);
        e.screen.showPicture(picture);
        e.screen.repaintNow();
        scanPass(work, s);
    });
    refreshSwatches(e);
}

} // namespace vantrel
