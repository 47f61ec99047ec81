#include "Recovery.h"

#include "CoreBridge.h"
#include "Messages.h"
#include "OpenCommand.h"

#include <fcntl.h>

namespace vantrel {

void keepRecord(Editor& e)
{
    if (!e.document.isOpen())
        return;
    try {
        e.files.writeRecord(e.state.SrcName, e.document.hasUnsavedChanges());
    } catch (const UserError&) {
    }
}

void keepForNextStart(Editor& e)
{
    if (!e.document.hasUnsavedChanges())
        return;
    keepRecord(e);
    e.files.keepAtEnd();
}

bool offerRecovery(Editor& e)
{
    WorkingFolder& folder = e.files.folder();
    bool recovered = false;
    for (const WorkingFolder::Abandoned& left : WorkingFolder::findAbandoned(folder.baseFolder())) {
        const bool worthAsking = left.unsaved && !recovered;
        if (worthAsking
            && e.platform.askYesNo(messages::recoverQuestion(fromStatePath(left.sourceName)), Platform::Icon::Question)) {
            e.files.adopt(left);
            const int fd = e.files.openFile(WorkingFiles::kWorkingCopy);
            const QString workPath = e.files.pathOf(WorkingFiles::kWorkingCopy);
            showOpenedPicture(e, reportingBitmapErrors([&] { return WorkingCopy::adopt(fd, toStatePath(workPath)); }),
                              fromStatePath(left.sourceName));
            // What it holds was never saved.
            e.document.history.markNoneClean();
            keepRecord(e);
            recovered = true;
        } else if (!recovered || !left.unsaved) {
            try {
                WorkingFolder::removeAbandoned(left);
            } catch (const WorkingFolderError&) {
            }
        }
    }
    return recovered;
}

} // namespace vantrel
