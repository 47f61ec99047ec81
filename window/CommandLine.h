#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// What the program was asked on its command line, read from the bytes the
// system passed, before Qt sees any of them: a picture to open at start,
// or (for --help, --version or arguments it does not take) to end at once
// with an exit status, after printing what was asked for: help and the
// version on standard output, the error and the usage on standard error
// (status 2). Before "--" only the program's own options are taken; after
// it every argument is a file name, even one that starts with a dash.
struct CommandLine {
    // The picture's name made absolute, its bytes kept (FileNames.h).
    QString file;
    std::optional<int> exitStatus;
    // What Qt is given: the program's name, and the desktop session's id
    // when the session manager restarts the program (-session ID).
    QList<QByteArray> qtArguments;
};

// `arguments` are argv, the program's name first; `workingFolder` the
// folder a relative name is taken from.
CommandLine parseCommandLine(const QList<QByteArray>& arguments, const QByteArray& workingFolder);

} // namespace vantrel
