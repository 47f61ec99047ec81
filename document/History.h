#pragma once

#include "Edit.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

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

    // A step as kept: the edit and its number, which no other step of this
    // history has had or will have (the name of its stored file).
    struct Kept {
        std::unique_ptr<Edit> edit;
        std::uint64_t serial = 0;
    };
    // Starts again from steps kept before (a recovered picture's), `done`
    // of them done, the state after `clean` of them the saved one, if any.
    // Needs done <= steps and clean <= steps.
    void restore(std::vector<Kept> steps, std::size_t done, std::optional<std::size_t> clean);

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The edit an undo takes back, and the one a redo does again.
    Edit& stepToUndo() const { return *steps_[done_ - 1].edit; }
    Edit& stepToRedo() const { return *steps_[done_].edit; }
    void undone() { --done_; }
    void redone() { ++done_; }

    // Whether the state now is the one last saved or opened.
    bool isClean() const { return clean_ && *clean_ == position(); }
    void markClean() { clean_ = position(); }
    // No state of the history is the saved one (a recovered picture).
    void markNoneClean() { clean_.reset(); }

    std::int64_t bytes() const { return bytes_; }
    std::size_t size() const { return steps_.size(); }
    // The steps oldest first, how many are done, and after how many of them
    // the saved state is, if it is among them.
    const Edit& step(std::size_t i) const { return *steps_[i].edit; }
    std::uint64_t serial(std::size_t i) const { return steps_[i].serial; }
    std::size_t doneCount() const { return done_; }
    std::optional<std::size_t> cleanStep() const;

private:
    // Steps done since the picture was opened, dropped ones included.
    std::int64_t position() const { return dropped_ + std::int64_t(done_); }
    std::int64_t cap_;
    std::deque<Kept> steps_;
    std::uint64_t nextSerial_ = 1;
    std::size_t done_ = 0;
    std::int64_t dropped_ = 0;
    std::int64_t bytes_ = 0;
    std::optional<std::int64_t> clean_ = 0;
};

} // namespace vantrel
