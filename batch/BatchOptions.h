#pragma once

#include "ColourMap.h"
#include "SaveTarget.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vantrel {

// What the command line asks for.
struct BatchOptions {
    ColourMap map;          // -r, all applied together
    bool invert = false;    // -i, after the map
    bool list = false;      // -l
    bool count = false;     // -c
    QString output;         // -o; "-" for standard output
    QString outputFolder;   // -d
    bool inPlace = false;   // --in-place
    int jobs = 0;           // -j; 0: the number of cores
    bool dryRun = false;    // -n
    bool help = false;      // -h
    bool version = false;   // -V
    QStringList files;

    // Whether a picture is written (or, with --dry-run, would be).
    bool writes() const { return !map.empty() || invert; }
};

// Reads the arguments after the program's name: short options may be
// bundled (-il) and take their value joined or next (-rX, -r X), long ones
// joined by '=' or next; "--" ends the options. Throws UsageError.
BatchOptions parseOptions(const QStringList& arguments);

// One file's work: where it is read from and, when the picture is written,
// where to.
struct BatchJob {
    QString source;
    QString target; // empty when nothing is written
    // Written to standard output ("-o -"), not to a file.
    bool toStandardOutput = false;
};

// How the tool saves: a device or a pipe is written through, as a stream.
inline constexpr SaveRules kSaveRules{.streamsAllowed = true};

// Whether `-o` names standard output.
inline bool isStandardOutput(const QString& output) { return output == QLatin1String("-"); }

// The jobs of the options, after the checks that need the file system:
// the output folder is a folder, no output is an input unless --in-place,
// no two inputs go to one output, no output is a folder, a socket or a
// block device (a device or a pipe is written through), and standard output
// is not a terminal for "-o -". Throws UsageError.
std::vector<BatchJob> jobsOf(const BatchOptions& options);

} // namespace vantrel
