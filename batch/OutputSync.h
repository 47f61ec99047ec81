#pragma once

#include "SaveTarget.h"

#include <mutex>
#include <string>
#include <vector>

namespace vantrel {

// What a run leaves to make durable at its end: the outputs written to new
// names without a sync each (SaveRules::Durability::LeftToCaller), the
// folders they were named in, and the folders the run made. Syncing them
// together costs about one sync of all their bytes, where a sync of each
// as it is written would wait for the disk once a file.
class OutputSync {
public:
    // From any job's thread.
    void add(const std::vector<PendingSync>& pending);
    // A folder whose entries changed (one the run made a folder in).
    void addFolder(const std::string& folder);

    // One syncfs of each file system the outputs are on, which writes them
    // all back at once, then each file's and folder's own sync, which
    // finds little left to write and tells a write-back failure of that
    // one file. Throws BitmapError (WriteFailed) naming the first that
    // fails. Called once the jobs are done.
    void syncAll();

private:
    std::mutex mutex_;
    std::vector<PendingSync> pending_;
};

} // namespace vantrel
