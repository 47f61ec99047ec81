#pragma once

#include "Geometry.h"
#include "ListedColours.h"
#include "MappedFile.h"
#include "OldColours.h"
#include "PixelSet.h"
#include "SimilarColours.h"

#include <cstdint>
#include <vector>

namespace vantrel {

// What a pass of similar colours rewrote, share by share of the rows it
// was shared out in: for each, which pixels (by index from the share's
// first pixel) and the colour each had before.
struct SimilarRecord {
    // A cache line each: the threads of a pass add to their own at once.
    struct alignas(64) Share {
        std::int32_t firstRow = 0, endRow = 0;
        PixelSet pixels{0};
        OldColours colours;
    };
    std::vector<Share> shares;
    // The width of the rows, in pixels.
    std::int32_t width = 0;

    std::int64_t pixels() const;
    std::int64_t bytes() const;
    // Whether the shares cover `height` rows of `width` pixels in order,
    // each holding a colour for every pixel it names.
    bool fits(std::int32_t width, std::int32_t height) const;
};

// Rewrites every pixel that `similar` reaches, in one walk shared out
// between threads, and returns how many it rewrote; a pixel it leaves as
// it was (a `to` it has already) is not counted. When `record` is given it
// receives what was rewritten, so that putBack() undoes the pass; out of
// memory for it, the pass puts the rows back itself and throws
// std::bad_alloc with the record empty. A file cut short under it is a
// BitmapError. With `listed`, each listed colour's count grows by its
// pixels as they are after the pass: a table listed beforehand for the
// picture the pass makes is counted in the same walk. The caller has
// checked the file against the geometry.
std::int64_t similarPass(MappedFile& file, const Geometry& g, const SimilarColours& similar,
                         SimilarRecord* record = nullptr, ListedColours* listed = nullptr);

// How many pixels similarPass would rewrite, or (Reached) how many lie
// within reach of an entry, rewritten or not; reads only.
enum class Counted { Rewritten, Reached };
std::int64_t countSimilar(const MappedFile& file, const Geometry& g, const SimilarColours& similar,
                          Counted counted = Counted::Rewritten);

// Paints every pixel of the record with the colour it had before the pass.
void putBack(MappedFile& file, const Geometry& g, const SimilarRecord& record);

} // namespace vantrel
