#pragma once

#include "Editor.h"

#include <QString>

#include <optional>

namespace vantrel {

// The Save button: asks whether to save the changes to the picture's name
// (SrcName); on Yes, writes the working copy under the name chosen in the
// save dialog (proposed: that name), which becomes the picture's. With
// no picture open it says so and asks nothing. A cancelled dialog writes
// nothing; a failed write keeps any earlier file.
void saveCommand(Editor& e);

// Why the window will not save as `name`: the message for a target that
// is not a regular file, a link to one or a new name (a folder, a device,
// a pipe, a socket) or that cannot even be looked at, naming it; nothing
// for one it may replace.
std::optional<QString> saveTargetRefusal(const QString& name);

// The Exit button: with a picture open, offers to save it as Save does (a
// cancelled save dialog stops the Exit); then asks whether to quit, and on
// Yes removes the working folder and ends the program at once. If the save
// fails, the program goes on so that the user can try again.
void exitCommand(Editor& e);

// The window is about to close: whether it may. With changes not yet
// saved, asks whether to save them first (Save, Discard or Cancel).
bool mayCloseWindow(Editor& e);

// Another picture is about to be opened in place of this one: whether it
// may, asked as closing asks. Save goes on only once the save is done (a
// cancelled or failed save stops it); Discard goes on; Cancel stops.
bool mayReplacePicture(Editor& e);

// The desktop session is ending and a question may be asked: the
// question of closing. Save once saved, Discard (also when nothing is
// unsaved; the changes then count as nothing to keep), or Cancel to stop
// the end.
Platform::SaveChoice askBeforeSessionEnds(Editor& e);

// When the window closes: deletes the working copy, unless it is kept for
// the next start (see keepForNextStart). Asks nothing.
void windowCleanUp(Editor& e);

} // namespace vantrel
