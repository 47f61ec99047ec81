#pragma once

#include <cstdint>

namespace vantrel {

// Raises the soft limit on open descriptors (RLIMIT_NOFILE) as far as the
// hard one allows, as a program that opens many files at once should at its
// start, and returns the soft limit now in force (unlimited counts as
// INT64_MAX).
std::int64_t raiseDescriptorLimit();

} // namespace vantrel
