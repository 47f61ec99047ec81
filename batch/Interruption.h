#pragma once

namespace vantrel::interruption {

// Ctrl+C asks the run to stop: no new file is started, no file not yet
// being written is written, and the files already being written finish. A
// second Ctrl+C ends the program at once, as usual.
void catchInterrupt();
// Whether the run is to stop: Ctrl+C, or stdout's reader gone.
bool requested();
// Whether Ctrl+C asked it.
bool interrupted();
// Stops the run as Ctrl+C does, but with nothing to tell: the reader of
// stdout has gone.
void stopQuietly();

// Thrown out of a file's work that stopped for a stop asked, its target
// left as it was.
struct Stopped {};

} // namespace vantrel::interruption
