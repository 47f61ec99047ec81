#pragma once

#include "Bgr.h"
#include "ColourMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {

// A replacement of similar colours: every pixel whose colour lies within
// reach of a `from` of the map is rewritten by the mapping of the nearest
// such `from` (the first of the map on a tie), each pixel judged by the
// colour it had before. The distance is the Euclidean distance of the
// three 8-bit channels; a tolerance of P % reaches P/100 of the distance
// from black to white (sqrt(3) x 255), so that 10 % reaches 44 on one
// channel. Distances are compared squared, in integers.
//
// Flat, a rewritten pixel takes its entry's `to`; keeping the shading, it
// moves by `to` - `from`, each channel held within 0..255.
//
// Colours here are the stored pixel's three bytes as one number, blue
// lowest (a "key"), as a pixel is loaded from a row.
class SimilarColours {
public:
    enum class Way : std::uint8_t { Flat = 0, KeepShading = 1 };

    // The squared distance from black to white.
    static constexpr std::int32_t kFullReach = 3 * 255 * 255;
    // The squared reach of a tolerance of `percent` (0 to 100).
    static std::int32_t reachOf(double percent)
    {
        const double p = std::clamp(percent, 0.0, 100.0);
        // A hair over, so that a tolerance whose reach is a whole number
        // (20 % reaches 7803 exactly) keeps it despite rounding.
        return std::int32_t(std::floor(p * p * kFullReach / 10000.0 + 1e-7));
    }

    SimilarColours(const ColourMap& map, std::int32_t reach, Way way) : map_(map), reach_(reach), way_(way)
    {
        for (const ColourMap::Entry& e : map.entries()) {
            from_.push_back({e.from.b, e.from.g, e.from.r});
            to_.push_back(keyOf(e.to));
            shift_.push_back({e.to.b - e.from.b, e.to.g - e.from.g, e.to.r - e.from.r});
        }
        findRivals();
    }

    const ColourMap& map() const { return map_; }
    std::int32_t reach() const { return reach_; }
    Way way() const { return way_; }

    static std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }
    static Bgr bgrOf(std::uint32_t key) { return {std::uint8_t(key), std::uint8_t(key >> 8), std::uint8_t(key >> 16)}; }

    // The entry nearest to `key` within reach, the first on a tie; -1 when
    // none reaches it.
    int nearest(std::uint32_t key) const
    {
        const int b = int(key & 0xFF), g = int(key >> 8 & 0xFF), r = int(key >> 16 & 0xFF);
        int best = -1;
        std::int32_t bestDistance = reach_ + 1;
        for (std::size_t k = 0; k < from_.size(); ++k) {
            const int db = b - from_[k].b, dg = g - from_[k].g, dr = r - from_[k].r;
            const std::int32_t d = db * db + dg * dg + dr * dr;
            if (d < bestDistance) {
                bestDistance = d;
                best = int(k);
            }
        }
        return best;
    }

    // The squared distance of `key` from entry k's `from`.
    std::int32_t distance(std::uint32_t key, int k) const
    {
        const Channels& f = from_[std::size_t(k)];
        const int db = int(key & 0xFF) - f.b, dg = int(key >> 8 & 0xFF) - f.g, dr = int(key >> 16 & 0xFF) - f.r;
        return db * db + dg * dg + dr * dr;
    }

    // Whether entry k is the nearest to `key` (the first on a tie), for a
    // `key` within reach of k: only the entries whose reach meets k's can
    // be nearer, and apart from those no distance is measured.
    bool isNearest(std::uint32_t key, int k) const
    {
        const std::int32_t own = distance(key, k);
        const auto beats = [&](std::size_t j) {
            const std::int32_t d = distance(key, int(j));
            return d < own || (d == own && j < std::size_t(k));
        };
        if (rivalsOf_.empty()) {
            for (std::size_t j = 0; j < from_.size(); ++j)
                if (j != std::size_t(k) && beats(j))
                    return false;
            return true;
        }
        for (std::uint32_t i = rivalsOf_[std::size_t(k)]; i < rivalsOf_[std::size_t(k) + 1]; ++i)
            if (beats(rivals_[i]))
                return false;
        return true;
    }

    // What a pixel of colour `key` becomes through entry k.
    std::uint32_t resultOf(std::uint32_t key, int k) const
    {
        if (way_ == Way::Flat)
            return to_[std::size_t(k)];
        const Shift& s = shift_[std::size_t(k)];
        const auto moved = [](int v, int by) { return std::uint32_t(std::clamp(v + by, 0, 255)); };
        return moved(int(key & 0xFF), s.b) | moved(int(key >> 8 & 0xFF), s.g) << 8
            | moved(int(key >> 16 & 0xFF), s.r) << 16;
    }

    // What a pixel of colour `key` becomes, or kUnchanged when the
    // replacement leaves it as it is.
    static constexpr std::uint32_t kUnchanged = 0xFFFFFFFF;
    std::uint32_t rewrite(std::uint32_t key) const
    {
        const int k = nearest(key);
        if (k < 0)
            return kUnchanged;
        const std::uint32_t result = resultOf(key, k);
        return result == key ? kUnchanged : result;
    }

    // Whether any entry reaches `key`, whatever it would make of it.
    bool reaches(std::uint32_t key) const { return nearest(key) >= 0; }

    // The whole reach, in whole channel steps from a `from` (the square
    // root of reach(), rounded down).
    int reachSteps() const { return int(std::sqrt(double(reach_))); }

    // The colours within reach of `from`, a run of red at a time:
    // run(green, blue, firstRed, lastRed) for each green and blue the ball
    // around `from` meets, its reds within the whole channel range.
    template <typename Run>
    void forEachRunWithinReach(Bgr from, Run&& run) const
    {
        const auto [least, most] = bluesWithinReach(from);
        for (int b = least; b <= most; ++b)
            forEachRunOfBlue(from, b, run);
    }

    // The blues the ball around `from` meets, least and most.
    std::pair<int, int> bluesWithinReach(Bgr from) const
    {
        const int steps = reachSteps();
        return {std::max(0, from.b - steps), std::min(255, from.b + steps)};
    }

    // The runs of forEachRunWithinReach of one blue.
    template <typename Run>
    void forEachRunOfBlue(Bgr from, int b, Run&& run) const
    {
        const int steps = reachSteps();
        const int db = b - from.b;
        for (int g = std::max(0, from.g - steps); g <= std::min(255, from.g + steps); ++g) {
            const int dg = g - from.g;
            const std::int32_t left = reach_ - db * db - dg * dg;
            if (left < 0)
                continue;
            // The largest red step whose square fits what is left.
            int dr = int(std::sqrt(double(left)));
            while (dr * dr > left)
                --dr;
            while ((dr + 1) * (dr + 1) <= left)
                ++dr;
            run(g, b, std::max(0, from.r - dr), std::min(255, from.r + dr));
        }
    }

private:
    struct Channels {
        int b, g, r;
    };
    using Shift = Channels;

    // Up to this many entries, each one's rivals are listed: those whose
    // reach meets its own (their `from`s at most twice the reach apart).
    // Beyond it, every entry is every other's rival.
    static constexpr std::size_t kMostRivalled = 1024;
    void findRivals()
    {
        const std::size_t n = from_.size();
        if (n > kMostRivalled)
            return;
        const std::int64_t meet = 4 * std::int64_t(reach_);
        for (std::size_t k = 0; k < n; ++k) {
            rivalsOf_.push_back(std::uint32_t(rivals_.size()));
            for (std::size_t j = 0; j < n; ++j) {
                const std::int64_t db = from_[j].b - from_[k].b, dg = from_[j].g - from_[k].g,
                                   dr = from_[j].r - from_[k].r;
                if (j != k && db * db + dg * dg + dr * dr <= meet)
                    rivals_.push_back(std::uint32_t(j));
            }
        }
        rivalsOf_.push_back(std::uint32_t(rivals_.size()));
    }

    ColourMap map_;
    std::int32_t reach_;
    Way way_;
    std::vector<Channels> from_;
    std::vector<std::uint32_t> to_;
    std::vector<Shift> shift_;
    // Entry k's rivals are rivals_[rivalsOf_[k]] to rivals_[rivalsOf_[k + 1] - 1];
    // no list at all when every entry is every other's rival.
    std::vector<std::uint32_t> rivalsOf_;
    std::vector<std::uint32_t> rivals_;
};

} // namespace vantrel
