#pragma once

#include "EditorState.h"
#include "Platform.h"
#include "Screen.h"
#include "WorkingDirectory.h"

namespace vantrel {

// What every command works on: the editor's data, the platform, the
// window's controls and this instance's private working folder.
struct Editor {
    EditorState& state;
    Platform& platform;
    Screen& screen;
    WorkingDirectory& workDir;
};

} // namespace vantrel
