#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

// A bitmap file that cannot be read or written, with the reason, the
// file's path and, where the system gave one, its error number. Thrown by
// the codec and the core; the texts turn it into the user's message.
class BitmapError : public std::runtime_error {
public:
    enum class Reason {
        CannotOpen,        // missing, unreadable, a folder or not a regular file (osError says which)
        CutShort,          // ends before the headers, palette or pixels it declares, or shrank while read
        NotABitmap,        // no bitmap signature where the format needs one
        BadHeaderSize,     // an information header of a size no version has
        BadSize,           // a width or height of 0, or a negative width
        WidthOverflow,     // width x 3 does not fit in 32 bits
        TooLarge,          // its 24-bit working copy would pass the format's 4 GiB (bytesNeeded)
        BadBitCount,       // a bit count that does not fit its compression
        BadCompression,    // a compression no version defines
        BadBitFields,      // a colour mask whose bits are not one run
        BadPixelOffset,    // pixel data said to start inside the headers or past the end
        PixelOffsetInPalette, // pixel data said to start before the end of the palette the header declares
        BadPaletteIndex,   // a pixel refers to a palette entry the file does not have
        CorruptPixels,     // compressed pixel data that breaks its own coding
        CompressedTopDown, // run-length coded rows stored top-down, which the format does not allow
        BadPlainPbm,       // a plain PBM header or pixel that is not one
        NoRoom,            // no room for the working copy where it is kept (bytesNeeded)
        WriteFailed,       // a write failed (osError says why)
        // A save's target that is not a file to replace, refused before
        // anything was written (SaveTarget.h):
        TargetIsFolder,
        TargetIsDevice,    // a block device, or a character device where streams are not written
        TargetIsPipe,      // a FIFO where streams are not written
        TargetIsSocket,
        TargetIsOther,
    };

    BitmapError(Reason reason, std::string path, const std::string& detail, int osError = 0,
                std::int64_t bytesNeeded = 0);

    Reason reason() const { return reason_; }
    const std::string& path() const { return path_; }
    // The errno behind the failure, or 0.
    int osError() const { return osError_; }
    // For TooLarge and NoRoom: the bytes the working copy needs.
    std::int64_t bytesNeeded() const { return bytesNeeded_; }

private:
    Reason reason_;
    std::string path_;
    int osError_;
    std::int64_t bytesNeeded_;
};

} // namespace vantrel
