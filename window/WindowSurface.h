#pragma once

#include <QImage>
#include <QWidget>

namespace vantrel {

// The window's own surface, on which the picture and the controls lie: the
// window's colour, with the background tile at its top-left corner.
class WindowSurface : public QWidget {
public:
    explicit WindowSurface(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage tile_;
};

} // namespace vantrel
