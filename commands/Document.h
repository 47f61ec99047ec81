#pragma once

#include "History.h"
#include "WorkingCopy.h"

#include <QString>

#include <memory>

namespace vantrel {

// The picture being edited, beyond what EditorState records: its working
// copy (none before the first Open), its history, and the folder the file
// dialogs start in.
struct Document {
    std::unique_ptr<WorkingCopy> copy;
    History history;
    QString dialogFolder;

    bool isOpen() const { return copy != nullptr; }
    // Whether closing now would lose changes.
    bool hasUnsavedChanges() const { return copy && !history.isClean(); }
};

} // namespace vantrel
