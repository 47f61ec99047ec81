#pragma once

#include "FileDescriptor.h"
#include "SaveTarget.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vantrel {

// What a run leaves to make durable at its end: the outputs written to new
// names without a sync each (SaveRules::Durability::LeftToCaller) and the
// folders their names were made in. One syncfs of each file system they
// are on writes them all back at once, names and folders included, where
// a sync of each file would wait for the disk (and flush its cache) once a
// file; a few are synced each.
class OutputSync {
public:
    // Before any output is written: the file system of `folder` is watched
    // from now on, so that a write-back failure on it while the run works
    // is told by the syncfs at the end (the kernel reports to a descriptor
    // the failures since it was opened). A folder that cannot be opened is
    // passed over: its file system is opened at the end instead.
    void watch(const std::string& folder);
    // From any job's thread.
    void add(const std::vector<PendingSync>& pending);

    // Once the jobs are done: a syncfs of each file system an output went
    // to, or for a few outputs on it a sync of each and of their folders.
    // Where a syncfs fails (the failure may be another program's), each of
    // the outputs on it and their folders are synced one by one, which
    // tells a failure of one of them. Throws BitmapError (WriteFailed)
    // naming the first output or folder that fails.
    void syncAll();

private:
    int descriptorOf(dev_t device, const std::string& folder);

    std::mutex mutex_;
    std::map<dev_t, FileDescriptor> fileSystems_;
    std::vector<PendingSync> pending_;
};

} // namespace vantrel
