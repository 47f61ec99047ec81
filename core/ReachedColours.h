#pragma once

#include "PictureColours.h"
#include "SimilarColours.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

// The colours of `present` that the replacement `similar` rewrites, found
// from the set of colours rather than the pixels: changed(colour, result)
// for each, as ColourValues, each colour once. Walks the ball of each
// `from` a run of red at a time, and takes a colour in the ball of the
// entry nearest to it only. With `everyOne`, each colour within reach is
// told, the ones the replacement leaves as they are too.
template <typename Changed>
void forEachReached(const PictureColours& present, const SimilarColours& similar, Changed&& changed,
                    bool everyOne = false)
{
    const int steps = similar.reachSteps();
    const auto& entries = similar.map().entries();
    const bool several = entries.size() > 1;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Bgr from = entries[k].from;
        for (int b = std::max(0, from.b - steps); b <= std::min(255, from.b + steps); ++b) {
            const int db = b - from.b;
            for (int g = std::max(0, from.g - steps); g <= std::min(255, from.g + steps); ++g) {
                const int dg = g - from.g;
                const std::int32_t left = similar.reach() - db * db - dg * dg;
                if (left < 0)
                    continue;
                int dr = int(std::sqrt(double(left)));
                while (dr * dr > left)
                    --dr;
                while ((dr + 1) * (dr + 1) <= left)
                    ++dr;
                present.forEachOfRun(std::uint8_t(g), std::uint8_t(b), std::max(0, from.r - dr),
                                     std::min(255, from.r + dr), [&](ColourValue c) {
                                         const std::uint32_t key = SimilarColours::keyOf(Bgr::of(c));
                                         const int nearest = several ? similar.nearest(key) : 0;
                                         if (nearest != int(k))
                                             return;
                                         const std::uint32_t result = similar.resultOf(key, nearest);
                                         if (everyOne || result != key)
                                             changed(c, SimilarColours::bgrOf(result).colour());
                                     });
            }
        }
    }
}

} // namespace vantrel
