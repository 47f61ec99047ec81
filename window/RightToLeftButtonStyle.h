#pragma once

#include <QProxyStyle>

namespace vantrel {

// The application's style, with the label of a push button that has an
// icon drawn right in a right-to-left dialog: the icon on the right, the
// text on its left, the two centred together. (The style underneath turns
// the text's right alignment into a left one there, pushing an Arabic word
// against the button's left edge, where its first letter is cut off.)
class RightToLeftButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace vantrel
