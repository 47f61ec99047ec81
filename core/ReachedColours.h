#pragma once

#include "PictureColours.h"
#include "SimilarColours.h"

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
    const auto& entries = similar.map().entries();
    const bool several = entries.size() > 1;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        similar.forEachRunWithinReach(entries[k].from, [&](int g, int b, int firstRed, int lastRed) {
            present.forEachOfRun(std::uint8_t(g), std::uint8_t(b), firstRed, lastRed, [&](ColourValue c) {
                const std::uint32_t key = SimilarColours::keyOf(Bgr::of(c));
                const int nearest = several ? similar.nearest(key) : 0;
                if (nearest != int(k))
                    return;
                const std::uint32_t result = similar.resultOf(key, nearest);
                if (everyOne || result != key)
                    changed(c, SimilarColours::bgrOf(result).colour());
            });
        });
    }
}

} // namespace vantrel
