#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace vantrel {

// The window's own surface, on which the picture and the controls lie: the
// window's colour, with the background tile at its top-left corner.
class WindowSurface : public QWidget {
    Q_OBJECT
public:
    explicit WindowSurface(QWidget* parent);

    // The controls a screen reader finds on the surface, in their order;
    // of them, only those shown are in its tree.
    void setAccessibleControls(const QList<QWidget*>& controls);
    QList<QWidget*> accessibleControls() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage tile_;
    QList<QPointer<QWidget>> accessibleControls_;
};

} // namespace vantrel
