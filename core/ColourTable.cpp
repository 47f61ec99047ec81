#include "ColourTable.h"

#include "PixelWalk.h"

namespace vantrel {

namespace {

bool isEmptyEntry(const EditorState& s, int i) { return s.RedTab[i] == EmptyMark; }

} // namespace

void resetTable(EditorState& s)
{
    for (int i = 0; i < kTableSize; ++i) {
        if (!isEmptyEntry(s, i))
            s.Listed.erase(entryColour(s, i));
        s.RedTab[i] = EmptyMark;
        s.GreenTab[i] = EmptyMark;
        s.BlueTab[i] = EmptyMark;
    }
}

ColourValue entryColour(const EditorState& s, int i)
{
    return makeColour(std::uint8_t(s.RedTab[i]), std::uint8_t(s.GreenTab[i]), std::uint8_t(s.BlueTab[i]));
}

void findOrAdd(EditorState& s)
{
    const ColourValue colour = makeColour(s.PixR, s.PixG, s.PixB);
    if (s.Listed.contains(colour))
        return;
    // Entries fill from 0 upward, so the first empty one is ColorCount.
    const int slot = s.ColorCount;
    if (slot >= kTableSize || !isEmptyEntry(s, slot))
        return;
    ++s.ColorCount;
    s.RedTab[slot] = s.PixR;
    s.GreenTab[slot] = s.PixG;
    s.BlueTab[slot] = s.PixB;
    s.Listed.insert(colour);
}

void scanPass(const BitmapFile& file, EditorState& s)
{
    if (s.ColorCount >= kTableSize)
        return;
    // Neighbouring pixels mostly share a colour; skipping a repeat saves
    // the lookup for most pixels of an ordinary picture.
    bool havePrevious = false;
    std::uint8_t lastB = 0, lastG = 0, lastR = 0;
    walkPixels(s, [&](PixelPositions p) {
        const std::uint8_t b = file.readByte(p.blue);
        const std::uint8_t g = file.readByte(p.green);
        const std::uint8_t r = file.readByte(p.red);
        if (havePrevious && b == lastB && g == lastG && r == lastR)
            return true;
        havePrevious = true;
        lastB = b;
        lastG = g;
        lastR = r;
        s.PixB = b;
        s.PixG = g;
        s.PixR = r;
        findOrAdd(s);
        return s.ColorCount < kTableSize;
    });
}

} // namespace vantrel
