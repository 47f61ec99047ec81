#pragma once

#include <QString>

#include <exception>

namespace vantrel {

// The user's message for what a command threw: a UserError's own, the
// lack of memory, or anything else of std::exception as unexpected (said
// rather than ending the program). An exception of no std::exception kind
// goes on.
QString failureMessage(const std::exception_ptr& failure);

} // namespace vantrel
