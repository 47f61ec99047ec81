#pragma once

#include "DocumentObserver.h"
#include "Editor.h"
#include "StoredHistory.h"

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

// Keeps the working folder's record (the file being edited and whether it
// has unsaved changes) and the stored history in step with the document,
// so that after a crash the next start knows what was lost and brings it
// back with its undo and redo. A record that cannot be written costs only
// that: the edit itself stands.
class RecoveryRecord : public DocumentObserver {
public:
    explicit RecoveryRecord(WorkingFiles& files) : files_(files), history_(files) {}
    void documentChanged(const Document& document, const DocumentChange& change) override;

private:
    WorkingFiles& files_;
    StoredHistory history_;
    // What the folder's record says, as last written there: the source's
    // name and whether it has unsaved changes. None when it may say
    // anything else (nothing written yet, a write that failed, another
    // folder), so that the record is written only when it changes.
    std::optional<std::pair<std::string, bool>> written_;
};

// At start: the working folders that instances which died left behind.
// One with unsaved changes is offered back (the question names its
// picture); taken, it opens as it was, with its changes, as this window's
// working folder. Those declined, and those without changes, are removed;
// a running instance's folder is never touched. True when a picture came
// back.
bool offerRecovery(Editor& e);

// The program is ending without a question (a termination signal, the
// desktop session's end): with unsaved changes, the working folder, its
// copy and its record stay behind as a crash would leave them, so that the
// next start offers the changes back. Without, it goes as usual.
void keepForNextStart(Editor& e);

} // namespace vantrel
