#include "ScanPass.h"

#include "ColourRuns.h"
#include "ColourTable.h"

namespace vantrel {

void scanPass(const MappedFile& file, const Geometry& g, EditorState& s)
{
    s.Present.clear();
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.setPixels(entryColour(s, i), 0);

    // Until the table is full, the walk in order lists the colours; after
    // the row on which it filled, only the counts are left to do.
    std::int32_t filledAfter = g.ImgHeight;
    walkColourRuns(
        file, g, 0,
        [&](Bgr colour, std::int64_t length) {
            const ColourValue c = colour.colour();
            s.Present.insert(c);
            if (!s.Listed.contains(c)) {
                s.PixB = colour.b;
                s.PixG = colour.g;
                s.PixR = colour.r;
                if (!findOrAdd(s))
                    return;
            }
            s.Listed.addPixels(c, length);
        },
        [&](std::int32_t row) {
            if (s.ColorCount < kTableSize)
                return true;
            filledAfter = row;
            return false;
        });

    std::uint64_t* present = s.Present.words();
    walkColourRuns(
        file, g, filledAfter + 1,
        [&](Bgr colour, std::int64_t length) {
            const ColourValue c = colour.colour();
            present[c >> 6] |= std::uint64_t(1) << (c & 63);
            if (s.Listed.contains(c))
                s.Listed.addPixels(c, length);
        },
        [](std::int32_t) { return true; });
    s.Present.recount();
}

std::int64_t countPixels(const MappedFile& file, const Geometry& g, ColourValue colour)
{
    const Bgr wanted = Bgr::of(colour);
    std::int64_t count = 0;
    walkColourRuns(file, g, [&](Bgr c, std::int64_t length) { count += c == wanted ? length : 0; });
    return count;
}

} // namespace vantrel
