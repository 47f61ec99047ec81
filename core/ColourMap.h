#pragma once

#include "Bgr.h"

#include <vector>

namespace vantrel {

// One substitution of colours: every pixel whose colour is a `from` becomes
// its `to`, all at once, so that a map of red to blue and blue to red swaps
// them. Each colour is a `from` at most once.
class ColourMap {
public:
    struct Entry {
        Bgr from, to;
    };

    // Adds from -> to; false, and the map unchanged, when `from` is mapped
    // already.
    bool add(Bgr from, Bgr to)
    {
        for (const Entry& e : entries_)
            if (e.from == from)
                return false;
        entries_.push_back({from, to});
        return true;
    }
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

} // namespace vantrel
