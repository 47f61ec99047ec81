#pragma once

#include "ColourMap.h"
#include "Edit.h"
#include "EditKind.h"
#include "PixelSet.h"
#include "TableSnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// Several colours replaced at once: every pixel whose colour is a `from`
// of the map takes its `to` in one pass, so that two colours swap or three
// go round without a spare colour. The table then lists the result's
// colours as a fresh Open would: worked out from the table when it lists
// every colour of the picture, else by listing the picture afresh. It keeps which pixels each entry rewrote, so that undo and
// redo paint just those.
class ColourMapping : public Edit {
public:
    explicit ColourMapping(ColourMap map) : map_(std::move(map)) {}

    void apply(WorkingCopy& copy, EditorState& table) override;
    void undo(WorkingCopy& copy, EditorState& table) override;
    QString name() const override;
    std::int64_t bytes() const override;
    bool changedPixels() const override { return rewritten_ > 0; }
    RowSpan rowsChanged(std::int32_t width, std::int32_t height) const override;
    std::optional<std::vector<ColourValue>> coloursChanged() const override;
    void store(StepWriter& out) const override;
    const TableSnapshot& tableBefore() const override { return before_; }
    const TableSnapshot& tableAfter() const override { return after_; }
    // A stored colour map of a picture of `pixelCount` pixels, read after
    // its kind; StepFileDamaged when it is not one.
    static std::unique_ptr<ColourMapping> load(StepReader& in, std::int64_t pixelCount);
    static const EditKind kKind;

    const ColourMap& map() const { return map_; }
    // The pixels the edit rewrote.
    std::int64_t rewritten() const { return rewritten_; }

private:
    // The picture's colours turned as the map turns them: each `from` the
    // picture had is gone and its `to` is there; undo turns them back.
    void turnPresent(EditorState& table) const;
    void turnPresentBack(EditorState& table) const;
    void mapTable(EditorState& table) const;

    ColourMap map_;
    bool applied_ = false;
    std::vector<PixelSet> pixels_;
    std::int64_t rewritten_ = 0;
    // For each entry: whether the picture had its `from`, and its `to`,
    // before the edit.
    std::vector<char> fromWasPresent_, toWasPresent_;
    TableSnapshot before_, after_;
};

} // namespace vantrel
