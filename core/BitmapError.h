#pragma once

#include <stdexcept>
#include <string>

namespace vantrel {

// A bitmap file that cannot be used, with the reason and the file's path.
// Core code only throws it; the window decides how to tell the user.
class BitmapError : public std::runtime_error {
public:
    enum class Reason {
        CannotOpen,     // missing, unreadable, a folder, or cannot be mapped
        TooShort,       // shorter than its header or its pixel rows need
        WidthOverflow,  // width x 3 does not fit in 32 bits
    };

    BitmapError(Reason reason, std::string path, const std::string& detail);

    Reason reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    Reason reason_;
    std::string path_;
};

} // namespace vantrel
