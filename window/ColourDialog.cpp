#include "ColourDialog.h"

#include "Messages.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace vantrel {

namespace {

constexpr int kMostDigits = 6;
// Longer than any colour, so that what is typed or pasted shows, and is
// said to be wrong, rather than vanish.
constexpr int kLongestTyped = 32;

// The digits after the '#', if the text is a '#' and hex digits only.
std::optional<int> hexDigits(const QString& text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (!isxdigit(text[i].unicode()) || text[i].unicode() > 0x7F)
            return std::nullopt;
    return int(text.size() - 1);
}

// Lets anything short be typed, so that a wrong value can be told; a run
// of hex digits gets the '#' it lacks, and spaces go.
class HexValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input[i].isSpace()) {
                input.remove(i, 1);
                if (position > i)
                    --position;
            }
        }
        if (!input.isEmpty() && !input.startsWith(QLatin1Char('#')) && hexDigits(QLatin1Char('#') + input)) {
            input.prepend(QLatin1Char('#'));
            ++position;
        }
        if (input.size() > kLongestTyped)
            return Invalid;
        return ColourDialog::takes(input) ? Acceptable : Intermediate;
    }
};

} // namespace

bool ColourDialog::takes(const QString& text)
{
    const auto digits = hexDigits(text);
    return digits && (*digits == 3 || *digits == kMostDigits);
}

ColourDialog::ColourDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent)
{
    setOption(QColorDialog::DontUseNativeDialog);
    setLayoutDirection(Qt::RightToLeft);
    // The hex field: the one line of text not inside a spin box.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            hex_ = field;
    complaint_ = new QLabel(messages::notAHexColour(), this);
    complaint_->setObjectName(QStringLiteral("hexComplaint"));
    complaint_->setWordWrap(true);
    complaint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    complaint_->hide();
    if (auto* rows = qobject_cast<QBoxLayout*>(layout())) {
        const int buttons = rows->indexOf(findChild<QDialogButtonBox*>());
        rows->insertWidget(buttons >= 0 ? buttons : rows->count(), complaint_);
    }
    if (!hex_)
        return;
    hex_->setValidator(new HexValidator(hex_));
    // At once, what typing on cannot make a colour: a character that is
    // not a hex digit, or too many digits. A value taken clears it.
    connect(hex_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const auto digits = hexDigits(text);
        if (takes(text))
            complaint_->hide();
        else if (!text.isEmpty() && (!digits || *digits > kMostDigits))
            complaint_->show();
    });
}

void ColourDialog::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    if (hex_) {
        hex_->setFocus(Qt::OtherFocusReason);
        hex_->selectAll();
    }
}

void ColourDialog::done(int result)
{
    if (result == QDialog::Accepted && hex_ && !takes(hex_->text())) {
        complaint_->show();
        hex_->setFocus(Qt::OtherFocusReason);
        hex_->selectAll();
        return;
    }
    QColorDialog::done(result);
}

} // namespace vantrel
