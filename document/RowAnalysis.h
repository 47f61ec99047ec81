#pragma once

#include "CanonicalPixels.h"
#include "DocumentObserver.h"
#include "EditorState.h"

namespace vantrel {

// Work that an observer needs done on the rows after an edit, its undo or
// its redo (a count the table does not hold, say): the document runs it in
// the same run of long work as the change, on the runner's thread, so
// that its result is there when the notice comes and the window's thread
// never walks the rows itself. It only reads the rows (under the mapping
// guard, as a file cut short may fault) and the table, and keeps what it
// finds for its observer. One that fails costs only its result.
class RowAnalysis {
public:
    virtual ~RowAnalysis() = default;
    // `rows` and `table` as the change left them; `change` says what it
    // touched.
    virtual void analyse(const CanonicalPixels& rows, const EditorState& table, const DocumentChange& change) = 0;
};

} // namespace vantrel
