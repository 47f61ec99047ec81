#pragma once

#include "WorkProgress.h"

#include <functional>
#include <stdexcept>

namespace vantrel {

// What long work is doing, for the line that shows its progress.
enum class WorkStage { Reading, Counting, Saving, Editing };

// A change asked of the document while its long work is under way (from
// an event the window takes meanwhile): refused before anything changed.
struct WorkUnderWay : std::runtime_error {
    WorkUnderWay() : std::runtime_error("work is under way") {}
};

// Where the document runs its long work (reading a picture in, counting
// its colours, saving, a pass): the window runs it off its own thread and
// keeps painting meanwhile; without a runner it runs on the caller's. The
// work touches the working copy and the values handed to it only, never
// what the window shows: the document tells its observers once it is back.
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    // Runs `work` to its end and returns then, throwing what it threw.
    // `progress` says how far it is and whether it may be stopped now. The
    // document never asks for work while its last is under way.
    virtual void run(WorkProgress& progress, const std::function<void()>& work) = 0;
};

} // namespace vantrel
