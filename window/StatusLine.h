#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace vantrel {

class StatusPart;

// The one line along the window's bottom edge, opaque in the window's
// colour and read right to left: the picture (its name, size and whether
// it has unsaved changes), its colours, the zoom, and the pixel under the
// pointer; the last part stays free for the progress of long work. Each
// part is a text the commands' messages make. To screen readers it is a
// status bar whose parts are its children; a change of the picture's part
// or of the colours' is told to them, the others (the pointer, the zoom,
// the progress) are read when asked for.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent);

    void showDocument(const QString& text);
    void showColours(const QString& text);
    void showZoom(const QString& text);
    void showPointer(const QString& text);
    // The progress of long work at the line's far end, with the control
    // that stops it beside it when it may be stopped; empty: neither.
    void showProgress(const QString& text, bool cancellable = false);
    QToolButton* cancelControl() const { return cancel_; }

    // The parts' texts, from the right; empty ones left out.
    QStringList texts() const;
    QLabel* part(int i) const;
    // A part's text as painted: cut where the line is too short for all.
    QString paintedText(int i) const;
    // A part's text as the line shows it, without the mark it starts with.
    static QString shownText(const QString& labelText);
    // The line's height for the window's font.
    int lineHeight() const;

signals:
    // The control beside the progress was pressed.
    void cancelAsked();
    // The change of part `part` (0 the picture, 1 its colours) was told
    // to screen readers.
    void announced(int part);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Part { Document, Colours, Zoom, Pointer, Progress, kPartCount };
    void show(Part part, const QString& text);
    // Gives each part its width; see the definition.
    void fitParts();

    StatusPart* parts_[kPartCount]{};
    QToolButton* cancel_ = nullptr;
};

} // namespace vantrel
