#pragma once

#include "Bgr.h"
#include "Edit.h"
#include "EditKind.h"
#include "PixelSet.h"
#include "TableSnapshot.h"

#include <cstdint>
#include <memory>

namespace vantrel {

// Every pixel of one colour rewritten with another. Every table entry of
// the old colour then holds the new one, and the counts follow; a colour
// past a full table, which has none, leaves the entries as they were. It keeps
// which pixels it rewrote, so that undo and redo paint just those.
class Replacement : public Edit {
public:
    Replacement(Bgr from, Bgr to) : from_(from), to_(to) {}

    void apply(WorkingCopy& copy, EditorState& table) override;
    void undo(WorkingCopy& copy, EditorState& table) override;
    QString name() const override;
    std::int64_t bytes() const override { return std::int64_t(sizeof(Replacement)) + pixels_.bytes(); }
    bool changedPixels() const override { return pixels_.size() > 0; }
    RowSpan rowsChanged(std::int32_t width, std::int32_t height) const override
    {
        return rowsOf(pixels_, width, height);
    }
    std::optional<std::vector<ColourValue>> coloursChanged() const override
    {
        return std::vector<ColourValue>{from_.colour(), to_.colour()};
    }
    void store(StepWriter& out) const override;
    const TableSnapshot& tableBefore() const override { return before_; }
    const TableSnapshot& tableAfter() const override { return after_; }
    // A stored replacement of a picture of `pixelCount` pixels, read after
    // its kind; StepFileDamaged when it is not one.
    static std::unique_ptr<Replacement> load(StepReader& in, std::int64_t pixelCount);
    static const EditKind kKind;

    Bgr from() const { return from_; }
    Bgr to() const { return to_; }
    const PixelSet& pixels() const { return pixels_; }

private:
    // The first apply: the pass finds the pixels.
    void replace(WorkingCopy& copy, EditorState& table);
    // The colours' bookkeeping once every pixel of from_ is to_.
    void recolourBookkeeping(EditorState& table) const;

    Bgr from_, to_;
    bool applied_ = false;
    PixelSet pixels_{0};
    // The new colour before the edit: listed, present at all, and its
    // pixel count.
    bool toWasListed_ = false;
    bool toWasPresent_ = false;
    std::int64_t toPixelsBefore_ = 0;
    // Whether the old colour had a table entry (a colour picked from the
    // picture past a full table has none).
    bool fromWasListed_ = true;
    TableSnapshot before_, after_;
};

} // namespace vantrel
