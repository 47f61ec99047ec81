#pragma once

#include "ColourValue.h"
#include "FocusMark.h"
#include "KeyClick.h"

#include <QWidget>

namespace vantrel {

// A box filled with one colour: the swatches Pic(i) and the hidden holder
// Pico. A swatch takes the focus when clicked or reached with Tab, shows it
// with a ring (lying above its neighbours meanwhile), and reports its
// focus and its clicks with its index. Enter, Return and Space click it as
// they click a button (see KeyClick), showing it pressed while held. The arrow keys, Home and End are reported for the
// grid to move the focus; Tab and Shift+Tab leave the grid for the control
// after or before it.
class Swatch : public QWidget {
    Q_OBJECT
public:
    Swatch(int index, QWidget* parent);

    int index() const { return index_; }
    ColourValue colour() const { return colour_; }
    void setColour(ColourValue colour);
    // Its face filled with its colour, without the border.
    QImage faceImage() const;

signals:
    void focused(int index);
    void clicked(int index);
    // An arrow key, Home or End pressed on it.
    void stepKey(int index, int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPressed(bool pressed);

    int index_;
    ColourValue colour_ = 0;
    KeyClick keyClick_;
    LiftedWhileFocused lifted_;
    bool mouseDown_ = false;
    bool pressed_ = false;
};

} // namespace vantrel
