#include "RecoveryRecord.h"

#include "Document.h"
#include "UserError.h"
#include "WorkingFiles.h"

namespace vantrel {

void RecoveryRecord::documentChanged(const Document& document, const DocumentChange& change)
{
    using C = DocumentChange;
    if (change.has(C::Changing))
        history_.rowsChanging();
    if (change.has(C::FolderReplaced)) {
        history_.folderReplaced();
        written_.reset();
    }
    if (change.has(C::Opened)) {
        history_.opened(document);
        written_.reset(); // perhaps a folder taken over, with the record its instance left
    }
    if (!document.isOpen() || !(change.has(C::History) || change.has(C::Saved)))
        return;
    // Most edits, undos and redos leave the record as it was.
    std::pair<std::string, bool> record{document.state().SrcName, document.hasUnsavedChanges()};
    if (record != written_) {
        written_.reset();
        try {
            files_.writeRecord(record.first, record.second);
            written_ = std::move(record);
        } catch (const UserError&) {
        }
    }
    try {
        history_.keepUp(document);
    } catch (const std::exception&) {
        // The picture comes back without its history after a crash.
    }
}

} // namespace vantrel
