#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <cstdint>
#include <limits>

namespace vantrel {

std::int64_t raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::numeric_limits<std::int64_t>::max();
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The kernel caps what one process may open (fs.nr_open) below an
        // unlimited hard limit: then the soft one stays as it was.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(limit.rlim_cur);
}

} // namespace vantrel
