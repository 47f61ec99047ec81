#pragma once

#include "Editor.h"
#include "ScanPass.h"

#include <QString>

namespace vantrel {

// The Open button: asks for a bitmap in the open dialog and opens it. A
// cancel changes nothing.
void openCommand(Editor& e);

// Opens the picture in `path` (from the open dialog, the command line or
// a drop): reads it into a new working copy in the canonical 24-bit form,
// shows it, reads the geometry from the working copy, lists its colours on
// a table started afresh and starts an empty history. A file that would
// make a working copy over 256 MiB and more than 64 times its own size is
// asked about first; No changes nothing. Any failure leaves display,
// table, swatches and working copy as they were.
void openFile(Editor& e, const QString& path);

// Makes `copy` the picture being edited, opened from `source`: shown, its
// geometry read, its colours listed on a table started afresh, with an
// empty history.
void showOpenedPicture(Editor& e, std::unique_ptr<WorkingCopy> copy, const QString& source);

// Rebuilds the table, the counts and the swatches from the working copy as
// it is now, in place (after an Invert). With Presence::Known the set of
// the picture's colours is already right.
void reopenWorkingCopy(Editor& e, Presence presence = Presence::Count);

} // namespace vantrel
