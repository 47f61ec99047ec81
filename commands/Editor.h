#pragma once

#include "Document.h"
#include "EditorState.h"
#include "Platform.h"
#include "Screen.h"
#include "WorkingFiles.h"

namespace vantrel {

// What every command works on: the editor's data, the picture being
// edited, the platform, the window's controls and this instance's private
// working folder.
struct Editor {
    EditorState& state;
    Document& document;
    Platform& platform;
    Screen& screen;
    WorkingFiles& files;
};

} // namespace vantrel
