#pragma once

#include "WorkProgress.h"

#include <functional>

namespace vantrel {

// What long work is doing, for the line that shows its progress.
enum class WorkStage { Reading, Counting, Saving, Editing };

// Where the document runs its long work (reading a picture in, counting
// its colours, saving, a pass): the window runs it off its own thread and
// keeps painting meanwhile; without a runner it runs on the caller's. The
// work touches the working copy and the values handed to it only, never
// what the window shows: the document tells its observers once it is back.
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    // Runs `work` to its end and returns then, throwing what it threw.
    // `progress` says how far it is and whether it may be stopped now.
    virtual void run(WorkProgress& progress, const std::function<void()>& work) = 0;
};

} // namespace vantrel
