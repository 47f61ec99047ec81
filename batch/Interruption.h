#pragma once

#include "WorkProgress.h"

#include <string>

namespace vantrel::interruption {

// Ctrl+C, SIGTERM and SIGHUP ask the run to stop: no new file is started,
// no file not yet being written is written, the long work on the others
// (reading, counting, a listing) stops at its next check, and the files
// already being written finish. A second one ends the program at once,
// the jobs' working folders removed first, by that signal.
//
// The signals are taken by a thread of their own (sigwait) and blocked in
// every other: called first in main, before any thread is made, so that
// no system call of the work is cut short by one. Until the run begins
// (the options read, a list of names perhaps waited for) the first signal
// ends the program at once, as nothing is lost then.
void catchStopSignals();
void runBegins();
// Whether the run is to stop: a signal, or stdout's reader gone.
bool requested();
// Whether a signal asked it.
bool interrupted();
// The exit status of a run a signal stopped: 128 + the signal.
int statusAfterSignal();
// Stops the run as a signal does, but with nothing to tell: the reader of
// stdout has gone.
void stopQuietly();

// A job's working folder, which the end at once removes (the working copy
// is the size of a picture); let go once the job has removed it.
void holdWorkingFolder(const std::string& path);
void releaseWorkingFolder(const std::string& path);

// While it lives, a stop cancels `progress` where its work may be
// cancelled (a picture being read in; not a save, which finishes).
class Cancelling {
public:
    explicit Cancelling(WorkProgress& progress);
    ~Cancelling();
    Cancelling(const Cancelling&) = delete;
    Cancelling& operator=(const Cancelling&) = delete;

private:
    WorkProgress& progress_;
};

// Thrown out of a file's work that stopped for a stop asked, its target
// left as it was.
struct Stopped {};

} // namespace vantrel::interruption
