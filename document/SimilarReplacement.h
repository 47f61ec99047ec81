#pragma once

#include "ColourValue.h"
#include "Edit.h"
#include "EditKind.h"
#include "SimilarColours.h"
#include "SimilarPass.h"
#include "TableSnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// Every pixel of a colour similar to a picked one rewritten, flat or
// keeping its shading (see SimilarColours), in one pass; with several
// picked colours, each pixel by its nearest. Thousands of colours may
// change, so it keeps the colour each rewritten pixel had, and undo
// paints those back; the table is listed as a fresh Open would list the
// result. A tolerance of 0 is a plain Replacement, which the commands
// build instead.
class SimilarReplacement : public Edit {
public:
    explicit SimilarReplacement(SimilarColours similar) : similar_(std::move(similar)) {}

    void apply(WorkingCopy& copy, EditorState& table) override;
    void undo(WorkingCopy& copy, EditorState& table) override;
    QString name() const override;
    std::int64_t bytes() const override;
    bool changedPixels() const override { return rewritten_ > 0; }
    void store(StepWriter& out) const override;
    const TableSnapshot& tableBefore() const override { return before_.table; }
    const TableSnapshot& tableAfter() const override { return after_.table; }
    // A stored replacement of similar colours of a picture of
    // `pixelCount` pixels, read after its kind; StepFileDamaged when it is
    // not one.
    static std::unique_ptr<SimilarReplacement> load(StepReader& in, std::int64_t pixelCount);
    static const EditKind kKind;

    const SimilarColours& similar() const { return similar_; }
    // The pixels the edit rewrote, and how many colours they had.
    std::int64_t rewritten() const { return rewritten_; }
    std::int64_t coloursRewritten() const { return coloursRewritten_; }

private:
    // A table with each entry's pixel count.
    struct CountedTable {
        TableSnapshot table;
        std::vector<std::int64_t> pixels;
        static CountedTable of(const EditorState& s);
        void restoreInto(EditorState& s) const;
    };
    // Works out, from the set of the picture's colours, which colours the
    // edit takes out of the picture and which it brings in.
    void findTurnedColours(const EditorState& s);
    // Takes out the colours that went and puts in those that came, or
    // back: the same flip both ways.
    void flipPresent(EditorState& s) const;

    SimilarColours similar_;
    bool applied_ = false;
    SimilarRecord record_;
    std::int64_t rewritten_ = 0;
    std::int64_t coloursRewritten_ = 0;
    // The colours whose presence in the picture the edit flips, in a few
    // lists (as the threads that found them made them), no colour twice.
    std::vector<std::vector<ColourValue>> flipped_;
    std::int64_t flippedBytes() const;
    CountedTable before_, after_;
};

} // namespace vantrel
