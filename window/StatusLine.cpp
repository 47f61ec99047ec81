#include "StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "Messages.h"

namespace vantrel {

namespace {

// Logical pixels above and below the text, and between the parts.
constexpr int kPadding = 3;
constexpr int kGap = 18;

} // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusLine"));
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kGap / 2, kPadding, kGap / 2, kPadding);
    row->setSpacing(kGap);
    const char* names[kPartCount] = {"document", "colours", "zoom", "pointer", "progress"};
    for (int i = 0; i < kPartCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A long file name gives way (cut, whole in its tooltip) before
        // the other parts do.
        if (i == Document)
            label->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
        parts_[i] = label;
        row->addWidget(label);
        if (i == Pointer)
            row->addStretch(1); // the progress part stands at the line's far end
    }
    cancel_ = new QToolButton(this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setText(messages::cancelWork());
    cancel_->setToolTip(messages::cancelWorkTip());
    cancel_->setAutoRaise(true);
    cancel_->setFocusPolicy(Qt::NoFocus);
    // The window is busy while it shows; the control is not.
    cancel_->setCursor(Qt::ArrowCursor);
    cancel_->setMaximumHeight(fontMetrics().height() + 2);
    cancel_->hide();
    row->addWidget(cancel_);
    connect(cancel_, &QToolButton::clicked, this, &StatusLine::cancelAsked);
    setFixedHeight(lineHeight());
}

int StatusLine::lineHeight() const { return fontMetrics().height() + 2 * kPadding + 1; }

void StatusLine::show(Part part, const QString& text)
{
    // A part that starts with a value in an isolate (a file name) still
    // reads right to left.
    parts_[part]->setText(text.isEmpty() ? text : QChar(0x200F) + text);
    parts_[part]->setToolTip(part == Document ? text : QString());
}

void StatusLine::showDocument(const QString& text) { show(Document, text); }
void StatusLine::showColours(const QString& text) { show(Colours, text); }
void StatusLine::showZoom(const QString& text) { show(Zoom, text); }
void StatusLine::showPointer(const QString& text) { show(Pointer, text); }
void StatusLine::showProgress(const QString& text, bool cancellable)
{
    show(Progress, text);
    cancel_->setVisible(!text.isEmpty() && cancellable);
}

QStringList StatusLine::texts() const
{
    QStringList texts;
    for (const QLabel* label : parts_)
        if (!label->text().isEmpty())
            texts << label->text().mid(1);
    return texts;
}

void StatusLine::paintEvent(QPaintEvent*)
{
    // A line along the top edge sets it apart from the picture above.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
}

} // namespace vantrel
