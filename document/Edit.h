#pragma once

#include "ColourValue.h"
#include "RowSpan.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

struct EditorState;
struct TableSnapshot;
class StepReader;
class StepWriter;
class WorkingCopy;

// One change to the open picture that can be taken back and done again: a
// command builds it, the document applies it and keeps it in its history.
// An edit works on the working copy's rows through the passes, under the
// mapping guard, and on the colour table; it refuses (UserError) before it
// writes anything when it cannot run, and a pass cut short leaves the rows
// as its undo would put them back. A new kind of edit is one new class,
// with its pass and its texts.
//
// An edit the history keeps is written once to a file of the working
// folder (store), so that the history comes back with a picture recovered
// after a crash; each class defines its kind (EditKind.h: the number its
// files carry and the loader that reads one back, checking every field)
// and is named in the list of kinds.
class Edit {
public:
    virtual ~Edit() = default;

    // Does the edit: the first time, working out what it changes; after an
    // undo, again to the same effect.
    virtual void apply(WorkingCopy& copy, EditorState& table) = 0;
    // Puts the rows and the table back as they were before apply.
    virtual void undo(WorkingCopy& copy, EditorState& table) = 0;
    // What the edit does, in the user's words.
    virtual QString name() const = 0;
    // The memory it holds, for the history's cap.
    virtual std::int64_t bytes() const = 0;
    // Whether the last apply changed any pixel; one that did not is not
    // kept.
    virtual bool changedPixels() const { return true; }
    // The rows that apply and undo rewrite, in a picture `width` x
    // `height`: all of them, unless the edit knows fewer.
    virtual RowSpan rowsChanged(std::int32_t width, std::int32_t height) const
    {
        (void)width;
        return {0, height};
    }
    // The colours whose pixel counts apply and undo change, every table
    // entry that changes colour holding one of them on either side;
    // nothing when any colour may change (the table listed afresh).
    virtual std::optional<std::vector<ColourValue>> coloursChanged() const { return std::nullopt; }

    // Writes what undo and redo need, its kind's number first. Only for an
    // edit applied.
    virtual void store(StepWriter& out) const = 0;
    // The colour table before and after the edit.
    virtual const TableSnapshot& tableBefore() const = 0;
    virtual const TableSnapshot& tableAfter() const = 0;
};

} // namespace vantrel
