#include "SimilarMarks.h"


namespace vantrel {

namespace {

// The bands' width, in samples.
constexpr int kBand = 4;

inline std::uint32_t marked(std::uint32_t sample, bool magenta)
{
    const std::uint32_t half = sample >> 1 & 0x7F7F7F;
    return 0xFF000000 | (magenta ? half + 0x7F007F : half);
}

} // namespace

void markSimilar(std::uint8_t* samples, int width, int height, int bytesPerLine, int x0, int y0,
                 const SimilarColours& similar)
{
    const auto& entries = similar.map().entries();
    if (entries.empty() || width <= 0)
        return;
    const int reach = similar.reach();
    const bool one = entries.size() == 1;
    const int fb = entries[0].from.b, fg = entries[0].from.g, fr = entries[0].from.r;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(samples + std::int64_t(y) * bytesPerLine);
        // Zoomed in, neighbouring samples are one picture pixel: the last
        // one's answer is kept.
        std::uint32_t lastKey = 0xFFFFFFFF;
        bool lastNear = false;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t sample = row[x];
            const std::uint32_t key = sample & 0xFFFFFF;
            if (key != lastKey) {
                lastKey = key;
                if (one) {
                    const int db = int(key & 0xFF) - fb, dg = int(key >> 8 & 0xFF) - fg, dr = int(key >> 16) - fr;
                    lastNear = db * db + dg * dg + dr * dr <= reach;
                } else {
                    lastNear = similar.reaches(key);
                }
            }
            if (lastNear)
                row[x] = marked(sample, ((x0 + x + y0 + y) / kBand & 1) != 0);
        }
    }
}

} // namespace vantrel
