#pragma once

#include "BatchOptions.h"

#include <vector>

namespace vantrel {

// Works on the files, up to options.jobs at once (each job holds one
// picture at a time), and returns the exit status: 0 when every file was
// done, 1 when any failed (each told on stderr, the others still done),
// 128 + the signal when one stopped the run (130 for Ctrl+C); 0, doing
// nothing, when there are no files. What goes to stdout (listings,
// counts, what a dry run would write) comes in the order of the files.
int runBatch(const BatchOptions& options, const std::vector<BatchJob>& jobs);

} // namespace vantrel
