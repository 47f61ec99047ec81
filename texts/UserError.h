#pragma once

#include <QString>

#include <stdexcept>

namespace vantrel {

// A failure to tell the user about, with its text in the interface's
// language. Commands throw it; the window shows it.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace vantrel
