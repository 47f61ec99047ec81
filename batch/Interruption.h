#pragma once

namespace vantrel::interruption {

// Ctrl+C asks the run to stop: no new file is started, no file not yet
// being written is written, and the files already being written finish. A
// second Ctrl+C ends the program at once, as usual.
void catchInterrupt();
bool requested();

} // namespace vantrel::interruption
