#pragma once

#include <QStringList>

#include <optional>

namespace vantrel {

// What the program was asked on its command line: a picture to open at
// start, or (for --help, --version or arguments it does not take) to end
// at once with an exit status, after printing what was asked for: help
// and the version on standard output, the error and the usage on
// standard error (status 2).
struct CommandLine {
    QString file;
    std::optional<int> exitStatus;
};

CommandLine parseCommandLine(const QStringList& arguments);

} // namespace vantrel
