#pragma once

#include <QString>

#include <stdexcept>

namespace vantrel {

// A command line the tool cannot run: exit status 2, the text and the usage
// on stderr, nothing done.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace vantrel
