#pragma once

#include <algorithm>
#include <cstdint>

namespace vantrel {

// Rows of a picture counted from the top: [first, end).
struct RowSpan {
    std::int32_t first = 0;
    std::int32_t end = 0;

    bool empty() const { return first >= end; }
    // The least span holding both.
    RowSpan united(RowSpan other) const
    {
        if (empty())
            return other;
        if (other.empty())
            return *this;
        return {std::min(first, other.first), std::max(end, other.end)};
    }
    bool operator==(const RowSpan&) const = default;
};

} // namespace vantrel
