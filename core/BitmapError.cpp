/*
 * Builds the error's "path: detail" message.
 */
#include "BitmapError.h"

namespace vantrel {

// The base is initialised first, so path is read before being moved.
BitmapError::BitmapError(Reason reason, std::string path, const std::string& detail)
    : std::runtime_error(path + ": " + detail), reason_(reason), path_(std::move(path))
{
}

} // namespace vantrel
