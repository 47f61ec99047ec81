#pragma once

#include "BitmapReader.h"
#include "ChannelMask.h"
#include "ColourProfile.h"
#include "Palette.h"

#include <cstdint>
#include <memory>

namespace vantrel {

// How the pixels of a bitmap are stored, as readBitmapHeaders found and
// checked them; decodePixels follows it.
struct BitmapHeaders::Storage {
    enum class Coding {
        Indexed,   // 1, 2, 4 or 8 bits a pixel, indices into the palette
        Bgr24,     // 3 bytes a pixel, as in the canonical layout
        BitFields, // 16 or 32 bits a pixel, colours given by masks
        Wide,      // 64 bits a pixel, fixed point in linear light
        Rle8,      // run-length coded palette indices, 8 bits each
        Rle4,      // run-length coded palette indices, 4 bits each
        Rle24,     // OS/2: run-length coded 24-bit colours
        Huffman1D, // OS/2: 1 bit a pixel, fax coded
    };

    Coding coding = Coding::Bgr24;
    int bitCount = 24;
    bool topDown = false;          // uncompressed codings only
    std::int64_t pixelOffset = 0;  // from the start of the file
    std::int64_t storedStride = 0; // uncompressed: bytes of a stored row, fill included
    std::int64_t dataEnd = 0;      // where the pixel data can go no further: the file's end
    Palette palette;               // Indexed, Rle8, Rle4, Huffman1D: at least one entry
    ChannelMasks masks;            // BitFields
    ChannelMask alpha;             // BitFields: the alpha channel the file declares, or none
    // The conversion of an embedded colour profile to sRGB, applied to each
    // decoded row; null for none, and for palette codings, whose palette
    // is converted instead.
    std::shared_ptr<const ColourProfile> profile;
};

} // namespace vantrel
