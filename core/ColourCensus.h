#pragma once

#include "Bgr.h"
#include "Geometry.h"
#include "MappedFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vantrel {

// Every distinct colour of a picture in the order the walk first meets it,
// with its pixels: what a listing of all colours needs, past the 1001 of
// the colour table. Each colour's entry is found through an index of all
// 2^24 colours whose pages the system gives only as they are touched, so
// a picture of few colours costs little memory.
class ColourCensus {
public:
    struct Entry {
        Bgr colour;
        std::int64_t pixels;
    };

    ColourCensus();
    ColourCensus(const ColourCensus&) = delete;
    ColourCensus& operator=(const ColourCensus&) = delete;

    // Counts every pixel of the picture after the ones counted before. It
    // may be guarded: what it fills lives in this object. The caller has
    // checked the file against the geometry. `stopAsked`, when given, is
    // asked every few rows: once it says so the count ends there, part
    // done, and returns false.
    bool count(const MappedFile& file, const Geometry& g, bool (*stopAsked)() = nullptr);
    const std::vector<Entry>& colours() const { return entries_; }
    // Forgets every colour, for the next picture.
    void clear();

private:
    struct Free {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    // Entry number + 1 of each colour (by its three bytes), 0 for none.
    std::unique_ptr<std::uint32_t, Free> index_;
    std::vector<Entry> entries_;
};

} // namespace vantrel
