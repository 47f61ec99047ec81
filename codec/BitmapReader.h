#pragma once

#include "BitmapLayout.h"
#include "AlphaRows.h"
#include "BitmapSource.h"
#include "CanonicalPixels.h"

#include <cstdint>
#include <memory>

namespace vantrel {

// What the headers of a bitmap file say, checked against the file before a
// single pixel is decoded.
struct BitmapHeaders {
    std::int32_t width = 0;  // at least 1
    std::int32_t height = 0; // rows, at least 1, whichever way they are stored
    bmp::Resolution resolution; // the default where the file says nothing
    // The file declares an alpha channel (bit fields with an alpha mask,
    // or 64 bits a pixel): decodePixels fills a plane for it when given one.
    bool hasAlpha = false;

    // A picture stored as a JPEG or PNG stream inside the file: the codec
    // does not decode those; the caller hands the stream to a decoder that
    // does.
    enum class Embedded { None, Jpeg, Png };
    Embedded embedded = Embedded::None;
    std::int64_t streamOffset = 0;
    std::int64_t streamSize = 0;

    // How the pixels are stored; read by decodePixels only.
    struct Storage;
    const Storage* storage() const { return storage_.get(); }
    std::shared_ptr<const Storage> storage_;
};

// How the file starts: "BM" for a bitmap, "BA" for an OS/2 bitmap array.
// Files of other content are left to other decoders.
enum class BitmapSignature { None, Bitmap, Array };
BitmapSignature bitmapSignature(const BitmapSource& file);
inline bool hasBitmapSignature(const BitmapSource& file) { return bitmapSignature(file) != BitmapSignature::None; }

// Reads and checks the headers of a bitmap file (for an OS/2 bitmap array,
// of its first bitmap). Throws BitmapError naming what is wrong.
BitmapHeaders readBitmapHeaders(const BitmapSource& file);

// Decodes every pixel of the picture into `into` (width and height as the
// headers say), in true colours and the canonical order. Pixels the file
// leaves undefined take palette entry 0 (black where there is no palette).
// Reads the file in pieces, never all of it at once. Throws BitmapError
// when the pixel data is corrupt or the file shrank; `into` may then hold
// part of the picture. With `alpha` (of the same size) and a file that
// declares an alpha channel, each pixel's alpha goes there in the same
// read, scaled to 8 bits.
void decodePixels(const BitmapSource& file, const BitmapHeaders& headers, const CanonicalPixels& into,
                  const AlphaRows* alpha = nullptr);

} // namespace vantrel
