/*
 * Builds the error's message as path, colon, detail.
 */
#include "BitmapError.h"

namespace vantrel {

// The base is initialised first, so the message copies path before path_ takes it.
BitmapError::BitmapError(Reason reason, std::string path, const std::string& detail, int osError,
                         std::int64_t bytesNeeded)
    : std::runtime_error(path + ": " + detail), reason_(reason), path_(std::move(path)), osError_(osError),
      bytesNeeded_(bytesNeeded)
{
}

} // namespace vantrel
