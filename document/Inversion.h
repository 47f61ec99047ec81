#pragma once

#include "Edit.h"
#include "EditKind.h"
#include "ScanPass.h"
#include "TableSnapshot.h"

#include <memory>

namespace vantrel {

// Inverts the grey pixels and exchanges red and blue in all others; the
// table is then listed afresh from the result. The pass is its own
// inverse, so only the table on either side is kept.
class Inversion : public Edit {
public:
    void apply(WorkingCopy& copy, EditorState& table) override;
    void undo(WorkingCopy& copy, EditorState& table) override;
    QString name() const override;
    std::int64_t bytes() const override { return std::int64_t(sizeof(Inversion)); }
    void store(StepWriter& out) const override;
    const TableSnapshot& tableBefore() const override { return before_; }
    const TableSnapshot& tableAfter() const override { return after_; }
    // A stored inversion, read after its kind; StepFileDamaged when it is
    // not one.
    static std::unique_ptr<Inversion> load(StepReader& in);
    static const EditKind kKind;

private:
    // The pass, and the picture's colours turned as it turns them, so that
    // no count of them is needed afterwards; returns the table's counts
    // from before it, for the scan that lists the colours after it.
    static CountsBefore invert(WorkingCopy& copy, EditorState& table);

    bool applied_ = false;
    TableSnapshot before_, after_;
};

} // namespace vantrel
