#pragma once

#include "Edit.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace vantrel {

// The edits since the picture was opened, for undo and redo, and which
// state of them was last saved. Steps past the last one done can be done
// again until a new edit drops them. Its memory is capped: past the cap
// the oldest steps are dropped.
class History {
public:
    // 512 MiB, or a quarter of the machine's memory when that is less.
    static std::int64_t defaultMemoryCap();

    explicit History(std::int64_t memoryCap = defaultMemoryCap()) : cap_(memoryCap) {}

    // Starts afresh, the current state counting as saved.
    void clear();
    // Keeps an edit just applied; those that could have been redone go.
    void push(std::unique_ptr<Edit> edit);

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The edit an undo takes back, and the one a redo does again.
    Edit& stepToUndo() const { return *steps_[done_ - 1]; }
    Edit& stepToRedo() const { return *steps_[done_]; }
    void undone() { --done_; }
    void redone() { ++done_; }

    // Whether the state now is the one last saved or opened.
    bool isClean() const { return clean_ && *clean_ == position(); }
    void markClean() { clean_ = position(); }
    // No state of the history is the saved one (a recovered picture).
    void markNoneClean() { clean_.reset(); }

    std::int64_t bytes() const { return bytes_; }
    std::size_t size() const { return steps_.size(); }

private:
    // Steps done since the picture was opened, dropped ones included.
    std::int64_t position() const { return dropped_ + std::int64_t(done_); }
    std::int64_t cap_;
    std::deque<std::unique_ptr<Edit>> steps_;
    std::size_t done_ = 0;
    std::int64_t dropped_ = 0;
    std::int64_t bytes_ = 0;
    std::optional<std::int64_t> clean_ = 0;
};

} // namespace vantrel
