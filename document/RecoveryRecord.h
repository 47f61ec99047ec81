#pragma once

#include "DocumentObserver.h"
#include "StoredHistory.h"

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

class WorkingFiles;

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

} // namespace vantrel
