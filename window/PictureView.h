#pragma once

#include "ColourValue.h"

#include <QFrame>
#include <QImage>

namespace vantrel {

// Image1: the picture at 1:1 inside a one-pixel border, sized to fit it. A
// press on a pixel of the picture reports that pixel's colour, exactly as
// the picture holds it; a press on the border picks nothing.
class PictureView : public QFrame {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent);

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);

signals:
    void picked(ColourValue colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

} // namespace vantrel
