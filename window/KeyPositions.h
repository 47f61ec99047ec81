#pragma once

#include <QKeyEvent>

#include <optional>

namespace vantrel {

// The Latin letter printed on the key that a key event came from, by the
// key's position (its X keyboard code, which Qt reports as the native scan
// code on X11 and Wayland): what a shortcut such as Ctrl+Z means to a user
// typing with a layout that has no Latin letters, Arabic for one. Nothing
// when the event already carries a Latin letter, or comes from another key.
std::optional<Qt::Key> latinLetterByPosition(const QKeyEvent& event);

// The same for the row of digits above the letters, with its minus and
// equals keys: what Ctrl+0 or Ctrl+minus mean on a layout whose digits
// are not Latin ones. Nothing when the event already carries the key.
std::optional<Qt::Key> latinKeyByPosition(const QKeyEvent& event);

} // namespace vantrel
