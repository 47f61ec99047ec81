#pragma once

#include "Editor.h"
#include "RecoveryRecord.h"

namespace vantrel {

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
