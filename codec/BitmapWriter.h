#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// Writes a canonical bitmap (BitmapLayout.h) of width x height pixels to
// the open descriptor `fd`, from its current position: the header, then
// rowAt(0), rowAt(1), ... (the bottom row first), each width x 3 bytes of
// blue, green, red, followed by zero fill. The rows go to the file straight
// from where they lie. Throws BitmapError (WriteFailed, or TooLarge past
// the format's 4 GiB) naming `path`, with the system's error number.
using RowSource = std::function<const std::uint8_t*(std::int32_t fromBottom)>;
void writeCanonicalBitmap(int fd, const std::string& path, std::int32_t width, std::int32_t height,
                          const RowSource& rowAt);

} // namespace vantrel
