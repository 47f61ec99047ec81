#pragma once

namespace vantrel {

// What the program asks of its process before the window opens: a file
// size limit (ulimit -f) makes a write fail with an error the program
// reports, instead of ending it by signal (SIGXFSZ) with the user's edits
// lost and the working folder left behind.
void prepareProcess();

} // namespace vantrel
