#pragma once

#include <QString>

#include <stdexcept>

namespace vantrel {

// A failure to tell the user about, with its text in the interface's
// language. Commands throw it; the window shows it.
class UserError : public std::runtime_error {
public:
    // What a caller may do something about: the room the working copy
    // needs is not there (yet: another job may free it).
    enum class Cause { Other, NoRoom };

    explicit UserError(const QString& message, Cause cause = Cause::Other)
        : std::runtime_error(message.toStdString()), message_(message), cause_(cause)
    {
    }
    const QString& message() const { return message_; }
    Cause cause() const { return cause_; }

private:
    QString message_;
    Cause cause_;
};

} // namespace vantrel
