#pragma once

#include <QColorDialog>

class QLabel;
class QLineEdit;

namespace vantrel {

// Qt's own colour dialog, read right to left and ready to type: it opens
// with the keyboard's focus in its hex field, the colour's text selected.
// The field takes a hex colour with or without its '#' (which it adds),
// of six digits or three; a value it cannot take is said under it, at
// once where it cannot become a colour by typing on, and on OK or Enter
// otherwise, and the dialog then stays open with the field selected.
class ColourDialog : public QColorDialog {
    Q_OBJECT
public:
    ColourDialog(const QColor& initial, QWidget* parent);

    QLineEdit* hexField() const { return hex_; }
    // The words on a value the field cannot take; hidden while it can.
    QLabel* complaint() const { return complaint_; }

    // Whether `text` is a hex colour the field takes: six digits or
    // three after a '#'.
    static bool takes(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLineEdit* hex_ = nullptr;
    QLabel* complaint_ = nullptr;
};

} // namespace vantrel
