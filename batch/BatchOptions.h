#pragma once

#include "ColourMap.h"
#include "SaveTarget.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace vantrel {

// What the command line asks for.
struct BatchOptions {
    ColourMap map;          // -r and --map, all applied together
    double fuzz = 0;        // --fuzz, a percentage: each FROM takes the colours within it
    bool keepShading = false; // --keep-shading: those colours move by TO - FROM
    bool invert = false;    // -i, after the map
    bool list = false;      // -l
    bool count = false;     // -c
    QString output;         // -o; "-" for standard output
    QString outputFolder;   // -d
    bool inPlace = false;   // --in-place
    int jobs = 0;           // -j; 0: the number of cores
    bool dryRun = false;    // -n
    bool allowLarge = false; // --allow-large: no brake on files declaring huge pictures
    bool quiet = false;     // -q: nothing on stderr but failures
    bool verbose = false;   // -v: a line on stderr for each file done
    bool help = false;      // -h
    bool version = false;   // -V
    QString filesFrom;      // --files-from, "-" for standard input
    bool nulNames = false;  // -0: its names end with a NUL
    // The inputs: those named on the command line, then those of the list;
    // "-" given as an argument is standard input.
    QStringList files;

    // Whether the picture is changed.
    bool edits() const { return !map.empty() || invert; }
    // Whether a picture is written (or, with --dry-run, would be): as
    // changed, or as read (a plain conversion) when nothing changes it.
    bool writes() const { return !output.isEmpty() || !outputFolder.isEmpty() || inPlace; }
};

// The name standing for standard input, as an input.
inline bool isStandardInput(const QString& name) { return name == QLatin1String("-"); }

// Reads the arguments after the program's name: short options may be
// bundled (-il) and take their value joined or next (-rX, -r X), long ones
// joined by '=' or next; "--" ends the options. Reads the map files and
// the list of names the options give (one of them, or one input, may be
// standard input). Throws UsageError.
BatchOptions parseOptions(const QStringList& arguments);

// One file's work: where it is read from and, when the picture is written,
// where to.
struct BatchJob {
    QString source;
    QString target; // empty when nothing is written
    bool standardInput = false; // the source is the picture on standard input
    // Written to standard output ("-o -"), not to a file.
    bool toStandardOutput = false;
};

// How the tool saves: a device or a pipe is written through, as a stream.
inline constexpr SaveRules kSaveRules{.streamsAllowed = true};

// Whether `-o` names standard output.
inline bool isStandardOutput(const QString& output) { return output == QLatin1String("-"); }

// The jobs of the options, after the checks that need the file system:
// the output folder is a folder (or is not there yet), no output is an
// input unless --in-place, no two inputs go to one output, no output is a
// folder, a socket or a block device (a device or a pipe is written
// through), and standard output is not a terminal for "-o -". Throws
// UsageError.
std::vector<BatchJob> jobsOf(const BatchOptions& options);

// Makes the output folder and its missing parents (mode 0777 less the
// umask, as mkdir -p does) unless it is there or this is a dry run; the
// folder each was made in is added to `changedFolders`. The message for
// the user when it cannot be made, else empty.
QString makeOutputFolder(const BatchOptions& options, std::vector<std::string>& changedFolders);

} // namespace vantrel
