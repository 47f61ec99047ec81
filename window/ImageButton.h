#pragma once

#include "FocusMark.h"
#include "KeyClick.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace vantrel {

// A button drawn as a pair of pictures, member (0) normal and member (1)
// pressed, each at its own place. A press shows (1); a release shows (0)
// again and, when it happens over the pair, activates the button; Enter,
// Return and Space do the same from the keyboard (see KeyClick). Only a
// release whose press the button saw activates it. Tab reaches it, and a
// ring marks it while it has the focus, the button then lying above its
// neighbours. While disabled it shows its greyed
// picture, when it has one.
class ImageButton : public QWidget {
    Q_OBJECT
public:
    // The rectangles are in the parent's coordinates.
    ImageButton(const QString& name, const QPixmap& normal, const QRect& normalRect, const QPixmap& pressed,
                const QRect& pressedRect, QWidget* parent, const QPixmap& disabled = {});

    QLabel* member(int i) const { return i == 0 ? normal_ : pressed_; }

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showPressed(bool pressed);

    QLabel* normal_;
    QLabel* pressed_;
    QWidget* focusMark_;
    QPixmap picture_;
    QPixmap disabled_;
    KeyClick keyClick_;
    LiftedWhileFocused lifted_;
    bool mouseDown_ = false;
};

} // namespace vantrel
