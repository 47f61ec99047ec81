#pragma once

#include "Editor.h"

namespace vantrel {

// When the window has loaded: until a folder is remembered, the file
// dialogs start in the user's pictures folder (the document's table
// starts empty).
void startUp(Editor& e);

} // namespace vantrel
