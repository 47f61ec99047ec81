#pragma once

#include <QLabel>

namespace vantrel {

// One part of the status line: a line of text that, given less room than
// it takes, shows what fits with an ellipsis where the rest was, losing
// its end, or its start where that is what gives way first (a file name).
// Its text stays whole for screen readers and tooltips; only the painting
// is cut. It takes no room of its own: the status line gives it its width.
class StatusPart : public QLabel {
public:
    enum class GivesWay { End, Start };
    StatusPart(GivesWay givesWay, QWidget* parent);

    // The text as painted at the part's width.
    QString shownText() const;
    // The width the whole text takes.
    int wholeWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the text is painted: inside the margins.
    QRect textRect() const;

    GivesWay givesWay_;
};

} // namespace vantrel
