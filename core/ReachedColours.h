#pragma once

#include "PictureColours.h"
#include "SimilarColours.h"
#include "ThreadShares.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vantrel {

// The colours of `present` of blue `b` that the replacement `similar`
// rewrites through its entry k: changed(colour, result) for each, as
// ColourValues, found from the set of colours rather than the pixels. Walks
// that plane of the ball around entry k's `from` a run of red at a time,
// and takes a colour only when k is the entry nearest to it. With
// `everyOne`, each colour within reach is told, the ones the replacement
// leaves as they are too.
template <typename Changed>
void forEachReachedOfBlue(const PictureColours& present, const SimilarColours& similar, int k, int b,
                          Changed&& changed, bool everyOne = false)
{
    const auto& entries = similar.map().entries();
    const bool several = entries.size() > 1;
    similar.forEachRunOfBlue(entries[std::size_t(k)].from, b, [&](int g, int blue, int firstRed, int lastRed) {
        present.forEachOfRun(std::uint8_t(g), std::uint8_t(blue), firstRed, lastRed, [&](ColourValue c) {
            const std::uint32_t key = SimilarColours::keyOf(Bgr::of(c));
            if (several && !similar.isNearest(key, k))
                return;
            const std::uint32_t result = similar.resultOf(key, k);
            if (everyOne || result != key)
                changed(c, SimilarColours::bgrOf(result).colour());
        });
    });
}

// Every colour of `present` that `similar` rewrites, each once (see
// forEachReachedOfBlue).
template <typename Changed>
void forEachReached(const PictureColours& present, const SimilarColours& similar, Changed&& changed,
                    bool everyOne = false)
{
    const auto& entries = similar.map().entries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto [least, most] = similar.bluesWithinReach(entries[k].from);
        for (int b = least; b <= most; ++b)
            forEachReachedOfBlue(present, similar, int(k), b, changed, everyOne);
    }
}

// How many threads forEachReachedAtOnce is worth for `similar`: one for
// a small reach, where starting threads would cost more than they save.
inline unsigned threadsForReached(const SimilarColours& similar)
{
    constexpr double kColoursAThread = 1 << 16;
    constexpr unsigned kMostThreads = 16;
    const double steps = similar.reachSteps();
    // The colours the balls hold: 4/3 pi steps^3 each.
    const double colours = double(similar.map().size()) * 4.19 * steps * steps * steps;
    const unsigned most = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    return unsigned(std::clamp(colours / kColoursAThread, 1.0, double(most)));
}

// forEachReached shared out between `threads` threads, a plane of blue of
// one entry's ball at a time to whichever thread is free:
// changed(thread, colour, result), each colour once, by one thread. An
// exception of changed (an allocation failing) stops that thread and is
// rethrown here once every thread has ended.
template <typename Changed>
void forEachReachedAtOnce(const PictureColours& present, const SimilarColours& similar, unsigned threads,
                          Changed&& changed, bool everyOne = false)
{
    struct Plane {
        int entry, blue;
    };
    std::vector<Plane> planes;
    const auto& entries = similar.map().entries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto [least, most] = similar.bluesWithinReach(entries[k].from);
        for (int b = least; b <= most; ++b)
            planes.push_back({int(k), b});
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    runShares(threads, [&](unsigned t) noexcept {
        try {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < planes.size();)
                forEachReachedOfBlue(
                    present, similar, planes[i].entry, planes[i].blue,
                    [&](ColourValue c, ColourValue result) { changed(t, c, result); }, everyOne);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace vantrel
