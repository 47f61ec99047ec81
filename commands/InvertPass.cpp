/*
 * Rewrites the working copy's pixels in place, one at a time.
 */
#include "InvertPass.h"

#include "PixelWalk.h"

namespace vantrel {

void invertPass(BitmapFile& file, const EditorState& s)
{
    walkPixels(s, [&](PixelPositions p) {
        std::uint8_t b = file.readByte(p.blue);
        std::uint8_t g = file.readByte(p.green);
        std::uint8_t r = file.readByte(p.red);
        // All three bytes are read before any is written, or the swap would lose one. Blue 10,
        // green 20, red 30 becomes 30, 20, 10; grey 0 becomes 255.
        if (b == g && g == r) {
            b = 255 - b;
            g = 255 - g;
            r = 255 - r;
        }
        file.writeByte(p.blue, r);
        file.writeByte(p.green, g);
        file.writeByte(p.red, b);
    });
}

} // namespace vantrel
