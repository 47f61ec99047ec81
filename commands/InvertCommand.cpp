#include "InvertCommand.h"

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "InvertPass.h"
#include "OpenCommand.h"

namespace vantrel {

namespace {

void invertWorkingCopy(const EditorState& s)
{
    reportingBitmapErrors([&] {
        BitmapFile work(s.WorkPath, BitmapFile::Access::ReadWrite);
        requirePixelArray(work, s);
        invertPass(work, s);
    });
}

} // namespace

void invertCommand(Editor& e)
{
    EditorState& s = e.state;
    if (s.WorkPath.empty())
        return;

    const BusyScope busy(e.screen);
    invertWorkingCopy(s);

    const EditorState before = s;
    s.ColorCount = 0;
    s.Reopening = true;
    s.SrcName = s.WorkPath;
    resetTable(s);
    try {
        openCommand(e);
    } catch (...) {
        // The pass undoes itself: put the working copy back as the display
        // still shows it, and the table with it. Reopening is false again.
        s = before;
        invertWorkingCopy(s);
        throw;
    }
    s.Reopening = false;
}

} // namespace vantrel
