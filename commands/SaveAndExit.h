#pragma once

#include "Editor.h"

namespace vantrel {

// Asks whether to save the changes to SrcName; on Yes, writes the displayed
// picture as a 24-bit bitmap under the name chosen in the save dialog. A
// cancelled dialog writes nothing; a failed write keeps any earlier file.
void saveCommand(Editor& e);

// Offers to save, then asks whether to quit; on Yes removes the working
// folder and ends the program at once. If the save fails, the program goes
// on so that the user can try again.
void exitCommand(Editor& e);

// When the window closes: deletes the working copy. Asks nothing.
void windowCleanUp(Editor& e);

} // namespace vantrel
