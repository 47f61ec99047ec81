#include "ReplacePass.h"

#include "PixelWalk.h"

namespace vantrel {

void replacePass(BitmapFile& file, EditorState& s, int entry)
{
    const auto oldR = s.RedTab[entry], oldG = s.GreenTab[entry], oldB = s.BlueTab[entry];
    const std::uint8_t newB = s.NewB, newG = s.NewG, newR = s.NewR;
    walkPixels(s, [&](PixelPositions p) {
        const std::uint8_t b = file.readByte(p.blue);
        const std::uint8_t g = file.readByte(p.green);
        const std::uint8_t r = file.readByte(p.red);
        if (r == oldR && g == oldG && b == oldB) {
            file.writeByte(p.blue, newB);
            file.writeByte(p.green, newG);
            file.writeByte(p.red, newR);
        }
    });
}

} // namespace vantrel
