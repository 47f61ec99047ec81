/*
 * Handles working folders at both ends of a run: one function marks the current folder to stay
 * behind, the other goes through those found at a later start.
 */
#include "Recovery.h"

#include "CoreBridge.h"
#include "Messages.h"

namespace vantrel {

void keepForNextStart(Editor& e)
{
    // The record is kept in step by RecoveryRecord.
    if (e.document.hasUnsavedChanges())
        e.files.keepAtEnd();
}

bool offerRecovery(Editor& e)
{
    WorkingFolder& folder = e.files.folder();
    bool recovered = false;
    for (const WorkingFolder::Abandoned& left : WorkingFolder::findAbandoned(folder.baseFolder())) {
        // Once one is recovered, others with unsaved changes are neither asked about nor removed,
        // so they stay on disk.
        const bool worthAsking = left.unsaved && !recovered;
        if (worthAsking
            && e.platform.askYesNo(messages::recoverQuestion(fromStatePath(left.sourceName)), Platform::Icon::Question)) {
            e.document.openRecovered(left);
            recovered = true;
        } else if (!recovered || !left.unsaved) {
            // A folder that cannot be removed must not stop the loop.
            try {
                WorkingFolder::removeAbandoned(left);
            } catch (const WorkingFolderError&) {
            }
        }
    }
    return recovered;
}

} // namespace vantrel
