#pragma once

#include <QString>

#include <cstddef>

namespace vantrel::standardOutput {

// Everything the tool writes on stdout (listings, counts, what a dry run
// would write, --help) goes through here, straight to the descriptor, so
// that a failed write is seen where it happens. The first failure is told
// on stderr, in the user's language, and the run then fails (exit 1);
// later writes are left out. A pipe whose reader has gone (`| head -1`)
// is no failure but the end of the output: the run stops as Ctrl+C stops
// it, without a word, and endIfReaderGone() ends the program as SIGPIPE
// ends other tools.
void write(const char* data, std::size_t size);
void writeLine(const QString& text);

// Whether a write failed other than by the reader going.
bool failed();
// Whether the reader of stdout has gone, as a write found, or as the
// descriptor tells now (after a picture written through to it failed).
bool readerGone();
// Takes note that the reader has gone: the run stops.
void markReaderGone();
// Ends the program by SIGPIPE (exit status 141 in the shell) when the
// reader had gone; returns otherwise. Called once the run has cleaned up.
void endIfReaderGone();

} // namespace vantrel::standardOutput
