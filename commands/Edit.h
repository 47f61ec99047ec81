#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

struct EditorState;
class WorkingCopy;

// One change to the open picture that can be taken back and done again: a
// command builds it, the document applies it and keeps it in its history.
// An edit works on the working copy's rows through the passes, under the
// mapping guard, and on the colour table; it refuses (UserError) before it
// writes anything when it cannot run, and a pass cut short leaves the rows
// as its undo would put them back. A new kind of edit is one new class.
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
};

} // namespace vantrel
