#pragma once

#include "Editor.h"

namespace vantrel {

// Keeps the working folder's record (the file being edited and whether it
// has unsaved changes) in step with the editor, so that after a crash the
// next start knows what was lost. A record that cannot be written costs
// only that: the edit itself stands.
void keepRecord(Editor& e);

// At start: the working folders that instances which died left behind.
// One with unsaved changes is offered back (the question names its
// picture); taken, it opens as it was, with its changes, as this window's
// working folder. Those declined, and those without changes, are removed;
// a running instance's folder is never touched.
void offerRecovery(Editor& e);

} // namespace vantrel
