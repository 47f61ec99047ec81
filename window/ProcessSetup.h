#pragma once

namespace vantrel {

// What the program asks of its process before the window opens: a file
// size limit (ulimit -f) makes a write fail with an error the program
// reports, instead of ending it by signal (SIGXFSZ) with the user's edits
// lost and the working folder left behind; the limit on open descriptors
// is raised as far as it goes.
void prepareProcess();

// Whether the limit on open descriptors leaves what the window needs.
// When it does not, says so on stderr in the locale's language: the
// window would otherwise wait without end on a display it cannot talk to.
bool descriptorsSuffice();

} // namespace vantrel
