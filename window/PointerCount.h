#pragma once

#include "RowAnalysis.h"

#include <QPoint>

#include <cstdint>
#include <optional>
#include <utility>

namespace vantrel {

// The pixel count of the colour under the pointer when the table holds
// none for it, worked out after each edit, undo or redo in the same run as
// the change, so that the status line tells it as soon as the change is
// back instead of counting again on the window's thread.
class PointerCount : public RowAnalysis {
public:
    // The largest picture whose colours are counted so, here and when
    // the pointer rests on one (a pass of a few tens of milliseconds).
    static constexpr std::int64_t kLargestPicture = std::int64_t(8192) * 8192;

    // The picture pixel under the pointer (from the top-left), or none.
    // Set only while no work runs.
    void follow(std::optional<QPoint> pixel) { pixel_ = pixel; }
    // The colour there after the last change, with its pixel count, if it
    // was counted; once.
    std::optional<std::pair<ColourValue, std::int64_t>> take() { return std::exchange(counted_, std::nullopt); }

    void analyse(const CanonicalPixels& rows, const EditorState& table, const DocumentChange& change) override;

private:
    std::optional<QPoint> pixel_;
    std::optional<std::pair<ColourValue, std::int64_t>> counted_;
};

} // namespace vantrel
