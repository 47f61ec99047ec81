#pragma once

#include "Document.h"
#include "Platform.h"
#include "RecentFolders.h"
#include "Screen.h"
#include "WorkingFiles.h"

namespace vantrel {

// What every command of the window works on: the open picture, the
// platform's dialogs, the window's controls (for what a command asks of
// them, never to refresh them: the window follows the document) and this
// instance's private working folder, and the folders the file dialogs
// remember.
struct Editor {
    Document& document;
    Platform& platform;
    Screen& screen;
    WorkingFiles& files;
    RecentFolders& places;
};

} // namespace vantrel
