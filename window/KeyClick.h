#pragma once

#include <QKeyEvent>

namespace vantrel {

// A click from the keyboard, taken as Qt's push buttons take it: Enter,
// Return or Space pressed on the control shows it pressed, and its release
// there clicks, once however long the key is held. A release whose press
// the control never saw (the press went to a dialog that closed on it) is
// no click, and neither is one after the control lost the focus.
class KeyClick {
public:
    static bool isClickKey(const QKeyEvent& event)
    {
        const int key = event.key();
        return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    }

    // True when this press starts a click (not a repeat of a held key, nor
    // a second key pressed while the first is down).
    bool press(const QKeyEvent& event)
    {
        if (event.isAutoRepeat() || down_ != 0)
            return false;
        down_ = event.key();
        return true;
    }

    // True when this release ends the click its press started.
    bool release(const QKeyEvent& event)
    {
        if (event.isAutoRepeat() || down_ != event.key())
            return false;
        down_ = 0;
        return true;
    }

    // Forgets a press (the focus went elsewhere): true when one was down.
    bool cancel()
    {
        const bool wasDown = down_ != 0;
        down_ = 0;
        return wasDown;
    }

    bool isDown() const { return down_ != 0; }

private:
    int down_ = 0; // the key held down, 0 when none
};

} // namespace vantrel
