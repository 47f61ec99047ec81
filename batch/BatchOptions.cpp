#include "BatchOptions.h"

#include "BitmapError.h"
#include "ColourValue.h"
#include "FileNames.h"
#include "Messages.h"
#include "SaveTarget.h"
#include "UsageError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

namespace texts = messages::batch;

// "#RRGGBB", any case.
std::optional<Bgr> colourOf(const QString& text)
{
    static const QRegularExpression kHex(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = kHex.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const unsigned v = match.captured(1).toUInt(nullptr, 16);
    return Bgr{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)};
}

void addMapping(BatchOptions& o, const QString& text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const std::optional<Bgr> from = equals < 0 ? std::nullopt : colourOf(text.left(equals));
    const std::optional<Bgr> to = equals < 0 ? std::nullopt : colourOf(text.mid(equals + 1));
    if (!from || !to)
        throw UsageError(texts::badMapping(text));
    if (!o.map.add(*from, *to))
        throw UsageError(texts::mappedTwice(from->colour()));
}

void setJobs(BatchOptions& o, const QString& text)
{
    bool ok = false;
    const int jobs = text.toInt(&ok);
    constexpr int kMostJobs = 1024;
    if (!ok || jobs < 1 || jobs > kMostJobs)
        throw UsageError(texts::badJobs(text));
    o.jobs = jobs;
}

enum class Option { Replace, Invert, List, Count, Output, OutputFolder, InPlace, Jobs, DryRun, Help, Version };

struct Spelling {
    QChar shortName; // 0 for none
    const char* longName;
    Option option;
    bool takesValue;
};

const Spelling kSpellings[] = {
    {u'r', "replace", Option::Replace, true},      {u'i', "invert", Option::Invert, false},
    {u'l', "list", Option::List, false},           {u'c', "count", Option::Count, false},
    {u'o', "output", Option::Output, true},        {u'd', "output-dir", Option::OutputFolder, true},
    {QChar(), "in-place", Option::InPlace, false}, {u'j', "jobs", Option::Jobs, true},
    {u'n', "dry-run", Option::DryRun, false},      {u'h', "help", Option::Help, false},
    {u'V', "version", Option::Version, false},
};

void apply(BatchOptions& o, Option option, const QString& value)
{
    switch (option) {
    case Option::Replace:
        addMapping(o, value);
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
    if (::stat(bytesOfName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

} // namespace

BatchOptions parseOptions(const QStringList& arguments)
{
    BatchOptions o;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            o.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const auto valueAfter = [&](const QString& name) {
            if (i + 1 >= arguments.size())
                throw UsageError(texts::missingValue(name));
            return arguments[++i];
        };
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const Spelling* found = nullptr;
            for (const Spelling& s : kSpellings)
                if (name == QLatin1String(s.longName))
                    found = &s;
            if (!found || (!found->takesValue && equals >= 0))
                throw UsageError(texts::unknownOption(argument));
            const QString dashed = QStringLiteral("--") + name;
            apply(o, found->option,
                  found->takesValue ? (equals >= 0 ? argument.mid(equals + 1) : valueAfter(dashed)) : QString());
            continue;
        }
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const Spelling* found = nullptr;
            for (const Spelling& s : kSpellings)
                if (!s.shortName.isNull() && argument[at] == s.shortName)
                    found = &s;
            const QString dashed = QStringLiteral("-") + argument[at];
            if (!found)
                throw UsageError(texts::unknownOption(dashed));
            if (!found->takesValue) {
                apply(o, found->option, QString());
                continue;
            }
            apply(o, found->option, at + 1 < argument.size() ? argument.mid(at + 1) : valueAfter(dashed));
            break;
        }
    }
    if (o.help || o.version)
        return o;
    if (o.files.isEmpty())
        throw UsageError(texts::noFiles());
    if (!o.writes() && !o.list && !o.count)
        throw UsageError(texts::nothingToDo());
    const bool hasTarget = !o.output.isEmpty() || !o.outputFolder.isEmpty() || o.inPlace;
    if (!o.writes() && hasTarget)
        throw UsageError(texts::writeWithoutOperation());
    if (!o.output.isEmpty() && !o.outputFolder.isEmpty())
        throw UsageError(texts::outputAndFolder());
    if (o.inPlace && (!o.output.isEmpty() || !o.outputFolder.isEmpty()))
        throw UsageError(texts::inPlaceAndOutput());
    if (!o.output.isEmpty() && o.files.size() > 1)
        throw UsageError(texts::outputForOneInput());
    if (isStandardOutput(o.output) && (o.list || o.count))
        throw UsageError(texts::pictureAndListingToStandardOutput());
    if (o.writes() && !hasTarget)
        throw UsageError(texts::noTarget());
    return o;
}

std::vector<BatchJob> jobsOf(const BatchOptions& o)
{
    struct stat folder {};
    if (!o.outputFolder.isEmpty()
        && (::stat(bytesOfName(o.outputFolder).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
        throw UsageError(texts::notAFolder(o.outputFolder));
    std::vector<BatchJob> jobs;
    for (const QString& source : o.files) {
        QString target;
        if (o.inPlace)
            target = source;
        else if (!o.output.isEmpty())
            target = o.output;
        else if (!o.outputFolder.isEmpty())
            target = QDir(o.outputFolder).filePath(QFileInfo(source).fileName());
        jobs.push_back({source, target, o.writes() && isStandardOutput(o.output)});
    }
    if (!o.writes())
        return jobs;
    if (jobs.front().toStandardOutput) {
        if (::isatty(STDOUT_FILENO) == 1)
            throw UsageError(texts::pictureToTerminal());
        return jobs;
    }
    // What the save service would refuse, refused before any work.
    for (const BatchJob& job : jobs) {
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
    std::set<std::pair<dev_t, ino_t>> targetFiles;
    for (const BatchJob& job : jobs) {
        const auto identity = identityOf(job.target);
        if (!targets.insert(QFileInfo(job.target).absoluteFilePath()).second
            || (identity && !targetFiles.insert(*identity).second))
            throw UsageError(texts::twoInputsOneTarget(job.target));
    }
    if (o.inPlace)
        return jobs;
    std::set<std::pair<dev_t, ino_t>> inputs;
    for (const QString& source : o.files)
        if (const auto identity = identityOf(source))
            inputs.insert(*identity);
    for (const BatchJob& job : jobs)
        if (const auto identity = identityOf(job.target); identity && inputs.count(*identity))
            throw UsageError(texts::outputIsInput(job.target));
    return jobs;
}

} // namespace vantrel
