#include "StatusLine.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "Messages.h"
#include "StatusPart.h"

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
    setAccessibleName(messages::statusLineName());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kGap / 2, kPadding, kGap / 2, kPadding);
    row->setSpacing(kGap);
    const char* names[kPartCount] = {"document", "colours", "zoom", "pointer", "progress"};
    for (int i = 0; i < kPartCount; ++i) {
        // A long file name gives way (cut, whole in its tooltip) before
        // the other parts do, its start first.
        auto* label = new StatusPart(i == Document ? StatusPart::GivesWay::Start : StatusPart::GivesWay::End, this);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Named for its part: a label without a name of its own would tell
        // screen readers of every change of its text, the pointer's too.
        label->setAccessibleName(messages::statusPartName(i));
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
    const QString shown = text.isEmpty() ? text : QChar(0x200F) + text;
    if (shown == parts_[part]->text())
        return;
    parts_[part]->setText(shown);
    parts_[part]->setToolTip(part == Document ? text : QString());
    fitParts();
    // The picture (its name, size and unsaved mark) and its colours are
    // told; the pointer moves too often for that.
    if (part == Document || part == Colours) {
        QAccessibleEvent changed(parts_[part], QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        emit announced(part);
    }
}

QString StatusLine::shownText(const QString& labelText)
{
    return labelText.startsWith(QChar(0x200F)) ? labelText.mid(1) : labelText;
}

void StatusLine::showDocument(const QString& text) { show(Document, text); }
void StatusLine::showColours(const QString& text) { show(Colours, text); }
void StatusLine::showZoom(const QString& text) { show(Zoom, text); }
void StatusLine::showPointer(const QString& text) { show(Pointer, text); }
void StatusLine::showProgress(const QString& text, bool cancellable)
{
    show(Progress, text);
    cancel_->setVisible(!text.isEmpty() && cancellable);
    fitParts();
}

QLabel* StatusLine::part(int i) const { return parts_[i]; }

QString StatusLine::paintedText(int i) const { return shownText(parts_[i]->shownText()); }

void StatusLine::resizeEvent(QResizeEvent*) { fitParts(); }

// Where the line is too short for every part whole, the parts give way in
// turn: the picture's (its name first) and the pointer's down to a few
// characters, then each down to nothing as far as needed, the colours
// last but the progress. Each part is held to the width it gets.
void StatusLine::fitParts()
{
    const bool cancelShown = cancel_->isVisibleTo(this);
    const int widgets = kPartCount + (cancelShown ? 1 : 0);
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right() - kGap * (widgets - 1)
        - (cancelShown ? cancel_->sizeHint().width() : 0);
    int given[kPartCount]{};
    int deficit = -room;
    for (int i = 0; i < kPartCount; ++i) {
        given[i] = parts_[i]->text().isEmpty() ? 0 : parts_[i]->wholeWidth();
        deficit += given[i];
    }
    const int few = fontMetrics().averageCharWidth() * 8;
    const std::pair<Part, int> turns[] = {{Document, few}, {Pointer, few}, {Document, 0}, {Pointer, 0},
                                          {Zoom, 0},       {Colours, 0},   {Progress, 0}};
    for (const auto& [part, least] : turns) {
        if (deficit <= 0)
            break;
        const int cut = std::min(deficit, std::max(0, given[part] - least));
        given[part] -= cut;
        deficit -= cut;
    }
    for (int i = 0; i < kPartCount; ++i)
        parts_[i]->setMaximumWidth(given[i]);
}

QStringList StatusLine::texts() const
{
    QStringList texts;
    for (const QLabel* label : parts_)
        if (!label->text().isEmpty())
            texts << shownText(label->text());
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
