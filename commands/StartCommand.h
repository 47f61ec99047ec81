#pragma once

#include "Editor.h"

namespace vantrel {

// When the window has loaded: the table starts empty, and the file
// dialogs in the user's pictures folder.
void startUp(Editor& e);

} // namespace vantrel
