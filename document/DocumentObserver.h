#pragma once

#include "ColourValue.h"
#include "RowSpan.h"

#include <cstdint>
#include <vector>

namespace vantrel {

class Document;

// What a change of the document touched: with `Pixels`, the rows
// rewritten; with `Table`, the colours whose pixel counts (and so the
// table entries that hold them) changed, or the whole table.
struct DocumentChange {
    enum What : unsigned {
        Opened = 1u << 0,         // a new picture: its rows and size, nothing else yet
        Pixels = 1u << 1,         // bytes of some rows
        Table = 1u << 2,          // the colour table, its counts or the selection
        History = 1u << 3,        // what undo and redo can do
        Saved = 1u << 4,          // whether the picture has unsaved changes
        Closed = 1u << 5,         // no picture any more: nothing may read its rows now
        Moved = 1u << 6,          // the same picture in a new mapping
        FolderReplaced = 1u << 7, // the working folder was replaced behind the program's back
        Changing = 1u << 8,       // sent before: the rows or the working copy are about to change
    };
    unsigned what = 0;
    RowSpan rows;
    // With Table and not wholeTable: the colours whose counts changed; an
    // entry that changed colour held one of them before and holds one now.
    // The table's length may have changed too.
    bool wholeTable = true;
    std::vector<ColourValue> colours;

    bool has(What w) const { return (what & w) != 0; }
};

// Told of every change of a document, on the thread that made it, once
// the document is consistent again.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    virtual void documentChanged(const Document& document, const DocumentChange& change) = 0;
};

} // namespace vantrel
