/*
 * Ignores SIGXFSZ for the whole process, so oversized writes return EFBIG.
 */
#include "ProcessSetup.h"

#include <csignal>

namespace vantrel {

void prepareProcess() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace vantrel
