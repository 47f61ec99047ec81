#pragma once

#include "ColourValue.h"

#include <QWidget>

namespace vantrel {

// A box filled with one colour: the swatches Pic(i) and the hidden holder
// Pico. A swatch takes the focus when clicked or reached with Tab, shows it
// with a ring, and reports its focus and its clicks (or Enter and Space)
// with its index.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    ColourValue colour_ = 0;
};

} // namespace vantrel
