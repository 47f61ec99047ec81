/*
 * Turns the program's arguments into a BatchOptions, that into one BatchJob for each input, and
 * makes the output folder. parseOptions() first records the choices, then refuses the combinations
 * that make no sense, and reads the map files and the list of names between those checks. jobsOf()
 * takes its result and compares the targets with each other, with the inputs and with what is on
 * the disk, without writing anything. makeOutputFolder() does change the disk, so it belongs after
 * both. Bad usage leaves the first two as a UsageError; the last returns its message instead.
 */
#include "BatchOptions.h"

#include "BitmapError.h"
#include "ColourMapFile.h"
#include "ColourSpelling.h"
#include "FileNames.h"
#include "ListFile.h"
#include "Messages.h"
#include "SaveTarget.h"
#include "UsageError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <optional>
#include <set>
#include <utility>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

namespace texts = messages::batch;

// The map refuses a second mapping of one FROM, which is reported here with its colour, so a later
// -r does not quietly override an earlier one.
void addMapping(BatchOptions& o, const QString& text)
{
    const std::optional<ColourPair> pair = mappingFromText(text);
    if (!pair)
        throw UsageError(texts::badMapping(text));
    if (!o.map.add(pair->from, pair->to))
        throw UsageError(texts::mappedTwice(pair->from.colour()));
}

// "P" or "P%", a percentage from 0 to 100.
void setFuzz(BatchOptions& o, const QString& text)
{
    QString number = text.trimmed();
    // One sign is taken off, no more: "5%" becomes 5, while "5%%" leaves "5%", which is not a
    // number and is refused.
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    bool ok = false;
    // The C locale keeps the decimal point a dot, whatever the user's language settings.
    const double percent = QLocale::c().toDouble(number, &ok);
    // The range is written as a negation for the sake of NaN, which compares false with both
    // bounds: `percent < 0 || percent > 100` would let it through.
    if (!ok || !(percent >= 0 && percent <= 100))
        throw UsageError(texts::badFuzz(text));
    o.fuzz = percent;
}

void setJobs(BatchOptions& o, const QString& text)
{
    bool ok = false;
    const int jobs = text.toInt(&ok);
    constexpr int kMostJobs = 1024;
    // An explicit 0 is refused, since in BatchOptions 0 stands for "not given". A number too large
    // for an int clears `ok`, so it is refused as well.
    if (!ok || jobs < 1 || jobs > kMostJobs)
        throw UsageError(texts::badJobs(text));
    o.jobs = jobs;
}

enum class Option {
    Replace,
    Map,
    Fuzz,
    KeepShading,
    Invert,
    List,
    Count,
    Output,
    OutputFolder,
    InPlace,
    Jobs,
    DryRun,
    Quiet,
    Verbose,
    FilesFrom,
    NulNames,
    AllowLarge,
    Help,
    Version
};

struct Spelling {
    QChar shortName; // 0 for none
    const char* longName;
    Option option;
    bool takesValue;
};

// A new option needs a row here and a case in apply(). The lookups run through the whole table
// without stopping, so of two rows with the same spelling the later would win.
const Spelling kSpellings[] = {
    {u'r', "replace", Option::Replace, true},      {u'i', "invert", Option::Invert, false},
    {QChar(), "fuzz", Option::Fuzz, true},         {QChar(), "keep-shading", Option::KeepShading, false},
    {u'l', "list", Option::List, false},           {u'c', "count", Option::Count, false},
    {u'o', "output", Option::Output, true},        {u'd', "output-dir", Option::OutputFolder, true},
    {QChar(), "in-place", Option::InPlace, false}, {u'j', "jobs", Option::Jobs, true},
    {u'n', "dry-run", Option::DryRun, false},      {u'h', "help", Option::Help, false},
    {u'V', "version", Option::Version, false},     {QChar(), "map", Option::Map, true},
    {u'q', "quiet", Option::Quiet, false},         {u'v', "verbose", Option::Verbose, false},
    {QChar(), "files-from", Option::FilesFrom, true}, {u'0', "null", Option::NulNames, false},
    {QChar(), "allow-large", Option::AllowLarge, false},
};

// The -r values and --map files in the order given, for the mappings to
// join the map in that order (a FROM given twice is told where it comes
// again).
struct MapSource {
    // The mapping itself for -r, the name of the file for --map.
    QString text;
    bool isFile;
};

// Colours and files are only noted here, not read, so that parseOptions() can first count who
// wants standard input. Numbers are checked at once. A single-valued option given again replaces
// the earlier value: after `-o a -o b` the output is b.
void apply(BatchOptions& o, std::vector<MapSource>& maps, Option option, const QString& value)
{
    switch (option) {
    case Option::Replace:
        maps.push_back({value, false});
        break;
    case Option::Map:
        maps.push_back({value, true});
        break;
    case Option::Quiet:
        o.quiet = true;
        break;
    case Option::Verbose:
        o.verbose = true;
        break;
    case Option::AllowLarge:
        o.allowLarge = true;
        break;
    case Option::FilesFrom:
        o.filesFrom = value;
        break;
    case Option::NulNames:
        o.nulNames = true;
        break;
    case Option::Fuzz:
        setFuzz(o, value);
        break;
    case Option::KeepShading:
        o.keepShading = true;
        break;
    case Option::Invert:
        o.invert = true;
        break;
    case Option::List:
        o.list = true;
        break;
    case Option::Count:
        o.count = true;
        break;
    case Option::Output:
        o.output = value;
        break;
    case Option::OutputFolder:
        o.outputFolder = value;
        break;
    case Option::InPlace:
        o.inPlace = true;
        break;
    case Option::Jobs:
        setJobs(o, value);
        break;
    case Option::DryRun:
        o.dryRun = true;
        break;
    case Option::Help:
        o.help = true;
        break;
    case Option::Version:
        o.version = true;
        break;
    }
}

// A file by its device and inode, when it exists: an output is an input
// under any name, links included.
std::optional<std::pair<dev_t, ino_t>> identityOf(const QString& path)
{
    struct stat st {};
    // stat() follows symbolic links, so a link and the file it leads to give the same pair. Any
    // failure counts as "no identity", which is the usual case for an output still to be written.
    if (::stat(bytesOfName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// The message for an option's missing value; for -r, with the reminder
// that an unquoted '#' starts a comment in the shell, which takes the
// value and all after it away.
QString missingValueOf(const QString& option)
{
    if (option == QLatin1String("-r") || option == QLatin1String("--replace"))
        return texts::missingValue(option) + QLatin1Char(' ') + texts::quoteTheHash();
    return texts::missingValue(option);
}

// An -r whose value is the next option: its own value was lost, most
// likely to the shell.
void refuseOptionAsColours(Option option, const QString& name, const QString& value)
{
    // A lone "-" is no option, so it passes here and is left to mappingFromText() to judge.
    if (option == Option::Replace && value.size() > 1 && value.startsWith(QLatin1Char('-')))
        throw UsageError(missingValueOf(name));
}

} // namespace

BatchOptions parseOptions(const QStringList& arguments)
{
    BatchOptions o;
    std::vector<MapSource> maps;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Files and options may be mixed in any order. A lone "-" is too short to be an option and
        // lands among the files as standard input; after "--" even "-x" is a file.
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            o.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Moves the outer loop's index on, so the value is not looked at again as an argument. It
        // is taken whatever it looks like, which is what lets `-o -` work.
        const auto valueAfter = [&](const QString& name) {
            if (i + 1 >= arguments.size())
                throw UsageError(missingValueOf(name));
            return arguments[++i];
        };
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            // For "--fuzz=5" the '=' is at 6, so mid(2, 4) gives "fuzz"; without one, -1 takes the
            // rest. Only the first '=' splits, so a value may contain others.
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const Spelling* found = nullptr;
            for (const Spelling& s : kSpellings)
                if (name == QLatin1String(s.longName))
                    found = &s;
            // A flag with a joined value, such as "--quiet=1", is refused as unknown rather than
            // having the value dropped.
            if (!found || (!found->takesValue && equals >= 0))
                throw UsageError(texts::unknownOption(argument));
            const QString dashed = QStringLiteral("--") + name;
            const QString value = found->takesValue ? (equals >= 0 ? argument.mid(equals + 1) : valueAfter(dashed)) : QString();
            refuseOptionAsColours(found->option, dashed, value);
            apply(o, maps, found->option, value);
            continue;
        }
        // Walks a bundle letter by letter until one takes a value, which uses up the rest. "-nj4"
        // sets the dry run at 1, then at 2 finds j and gives it "4".
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const Spelling* found = nullptr;
            for (const Spelling& s : kSpellings)
                if (!s.shortName.isNull() && argument[at] == s.shortName)
                    found = &s;
            const QString dashed = QStringLiteral("-") + argument[at];
            if (!found)
                throw UsageError(texts::unknownOption(dashed));
            if (!found->takesValue) {
                apply(o, maps, found->option, QString());
                continue;
            }
            // A '=' has no meaning after a short option: "-j=4" passes "=4" on, which setJobs()
            // refuses.
            const QString value = at + 1 < argument.size() ? argument.mid(at + 1) : valueAfter(dashed);
            refuseOptionAsColours(found->option, dashed, value);
            apply(o, maps, found->option, value);
            break;
        }
    }
    // Comes before the checks, so that `-h` needs no files. The map files are not read on this
    // path, and the map stays empty.
    if (o.help || o.version)
        return o;
    if (o.files.isEmpty() && o.filesFrom.isEmpty())
        throw UsageError(texts::noFiles());
    if (o.nulNames && o.filesFrom.isEmpty())
        throw UsageError(texts::nulWithoutList());
    if (o.quiet && o.verbose)
        throw UsageError(texts::quietAndVerbose());
    // Standard input holds one thing: a picture, a map or a list of names.
    int readingStandardInput = int(o.files.count(QStringLiteral("-"))) + (isStandardInput(o.filesFrom) ? 1 : 0);
    for (const MapSource& source : maps)
        readingStandardInput += source.isFile && isStandardInput(source.text) ? 1 : 0;
    // Must precede all the reading below, since standard input can be used up only once. `--map -
    // -` counts 1 for the file and 1 for the map, and is refused.
    if (readingStandardInput > 1)
        throw UsageError(texts::standardInputTwice());

    for (const MapSource& source : maps) {
        if (source.isFile)
            addColourMapFile(o.map, readListFile(source.text), source.text);
        else
            addMapping(o, source.text);
    }
    const bool describes = o.list || o.count;
    // edits() looks at the map, so this and the checks after it have to follow the loop that fills
    // it. A target alone is enough: that is a plain conversion.
    if (!o.edits() && !describes && !o.writes())
        throw UsageError(texts::nothingToDo());
    // `--fuzz 0` passes without a map, as it equals the default.
    if ((o.fuzz > 0 || o.keepShading) && o.map.empty())
        throw UsageError(texts::fuzzWithoutReplacement());
    // The picture as read, written beside a listing, is more likely a
    // listing meant for that file.
    if (!o.edits() && describes && o.writes())
        throw UsageError(texts::writeWithoutOperation());
    if (!o.output.isEmpty() && !o.outputFolder.isEmpty())
        throw UsageError(texts::outputAndFolder());
    // With the check before it, this leaves at most one kind of target, which jobsOf() relies on
    // when it picks one.
    if (o.inPlace && (!o.output.isEmpty() || !o.outputFolder.isEmpty()))
        throw UsageError(texts::inPlaceAndOutput());
    if (o.edits() && !o.writes() && !describes && !o.dryRun)
        throw UsageError(texts::noTarget());
    // Standard input has no file to replace and no name to give a file in the folder.
    if (o.files.contains(QStringLiteral("-")) && (o.inPlace || !o.outputFolder.isEmpty()))
        throw UsageError(texts::standardInputNeedsOutput());

    // Read last, after the checks that do not need the names. The check for a single input has to
    // come after it, as the list may add more.
    if (!o.filesFrom.isEmpty())
        o.files << namesInList(readListFile(o.filesFrom), o.nulNames);
    if (!o.output.isEmpty() && o.files.size() > 1)
        throw UsageError(texts::outputForOneInput());
    if (isStandardOutput(o.output) && (o.list || o.count))
        throw UsageError(texts::pictureAndListingToStandardOutput());
    return o;
}

std::vector<BatchJob> jobsOf(const BatchOptions& o)
{
    // A folder still to be made is made once every check has passed.
    struct stat folder {};
    if (!o.outputFolder.isEmpty() && ::stat(bytesOfName(o.outputFolder).constData(), &folder) == 0
        && !S_ISDIR(folder.st_mode))
        throw UsageError(texts::notAFolder(o.outputFolder));
    std::vector<BatchJob> jobs;
    for (const QString& source : o.files) {
        // Stays empty when the job only lists or counts. With a folder only the last part of the
        // source's name is kept, so a/x.bmp and b/x.bmp meet in one target, which is caught below.
        QString target;
        if (o.inPlace)
            target = source;
        else if (!o.output.isEmpty())
            target = o.output;
        else if (!o.outputFolder.isEmpty())
            target = QDir(o.outputFolder).filePath(QFileInfo(source).fileName());
        jobs.push_back({source, target, isStandardInput(source), o.writes() && isStandardOutput(o.output)});
    }
    if (!o.writes() || jobs.empty())
        return jobs;
    // Looking at the first job is enough: parseOptions() allows -o with one input only.
    if (jobs.front().toStandardOutput) {
        if (::isatty(STDOUT_FILENO) == 1)
            throw UsageError(texts::pictureToTerminal());
        return jobs;
    }
    // What the save service would refuse, refused before any work.
    for (const BatchJob& job : jobs) {
        // The refusal becomes a UsageError, its line breaks turned to spaces so that the message
        // is one line.
        try {
            const std::string path = bytesOfName(job.target).toStdString();
            checkSaveTarget(inspectSaveTarget(path), path, kSaveRules);
        } catch (const BitmapError& error) {
            if (error.reason() != BitmapError::Reason::WriteFailed) // one that cannot be looked at fails at its save
                throw UsageError(messages::bitmapError(error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    // One file written twice would be recoloured twice (a swap undone) or
    // raced for: refused, also when it is named twice in place.
    std::set<QString> targets;
    // Both sets are needed: names catch two targets that do not exist yet and so have no inode,
    // inodes catch one existing file reached under two names.
    std::set<std::pair<dev_t, ino_t>> targetFiles;
    for (const BatchJob& job : jobs) {
        const auto identity = identityOf(job.target);
        if (!targets.insert(QFileInfo(job.target).absoluteFilePath()).second
            || (identity && !targetFiles.insert(*identity).second))
            throw UsageError(texts::twoInputsOneTarget(job.target));
    }
    // In place each target is its own source, so the check below would refuse every job.
    if (o.inPlace)
        return jobs;
    // Gathered from all the jobs before any target is compared, because one job's target may be
    // another's source. Standard input is left out, or its "-" would be looked up as a file of
    // that name.
    std::set<std::pair<dev_t, ino_t>> inputs;
    for (const BatchJob& job : jobs)
        if (const auto identity = job.standardInput ? std::nullopt : identityOf(job.source))
            inputs.insert(*identity);
    for (const BatchJob& job : jobs)
        if (const auto identity = identityOf(job.target); identity && inputs.count(*identity))
            throw UsageError(texts::outputIsInput(job.target));
    return jobs;
}

QString makeOutputFolder(const BatchOptions& o, std::vector<std::string>& changedFolders)
{
    if (o.outputFolder.isEmpty() || o.dryRun)
        return {};
    const QByteArray path = bytesOfName(o.outputFolder);
    // Each step from the top; one that is there already (made meanwhile by
    // another run too) is fine when it is a folder.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        // Stops at each '/' and at the end: "a/b" gives the steps "a" and "a/b". Starting at 1
        // skips the empty step before the slash of an absolute path.
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray step = path.left(at);
        if (::mkdir(step.constData(), 0777) == 0) {
            // The folder that changed is the parent, which gained an entry: "." for "a", "/" for
            // "/a", "a" for "a/b".
            const qsizetype slash = step.lastIndexOf('/');
            changedFolders.push_back(slash < 0 ? std::string(".") : slash == 0 ? std::string("/") : step.left(slash).toStdString());
            continue;
        }
        // EEXIST is also what a plain file in the way gives. The next step's mkdir() then fails,
        // or, at the last step, the stat() below finds it.
        if (errno == EEXIST)
            continue;
        return texts::cannotMakeFolder(o.outputFolder, messages::cause(errno));
    }
    struct stat made {};
    // Follows links, so a link to a folder will do as the output folder.
    if (::stat(path.constData(), &made) != 0 || !S_ISDIR(made.st_mode))
        return texts::notAFolder(o.outputFolder);
    return {};
}

} // namespace vantrel
