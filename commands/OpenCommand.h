#pragma once

#include "Editor.h"

#include <QString>

namespace vantrel {

// The Open button: with unsaved changes, first asks whether to save them
// (see mayReplacePicture); then asks for a bitmap in the open dialog and
// opens it. A cancel changes nothing.
void openCommand(Editor& e);

// A file dropped on the window: asked about unsaved changes as the Open
// button asks, then opened.
void openDropped(Editor& e, const QString& path);

// Opens the picture in `path` (from the open dialog, the command line or
// a drop) as the document: read into a new working copy in the canonical
// 24-bit form, shown, its colours listed on a table started afresh, with
// an empty history. A file that would make a working copy over 256 MiB
// and more than 64 times its own size is asked about first; No changes
// nothing. Any failure leaves display, table, swatches and working copy
// as they were.
void openFile(Editor& e, const QString& path);

} // namespace vantrel
