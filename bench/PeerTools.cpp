/*
 * Runs outside programs one at a time and ends the whole process on any failure, so callers use
 * the output unchecked; the policy travels through the environment that child processes inherit.
 */
#include "PeerTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

const char* const kMagickPolicy = R"(<policymap>
  <policy domain="resource" name="memory" value="2GiB"/>
  <policy domain="resource" name="map" value="4GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
</policymap>
)";

} // namespace

void fail(const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(why));
    std::exit(EXIT_FAILURE);
}

void setUpMagickPolicy(const QString& folder)
{
    QDir().mkpath(folder);
    QFile policy(QDir(folder).filePath("policy.xml"));
    if (!policy.open(QIODevice::WriteOnly | QIODevice::Truncate) || policy.write(kMagickPolicy) < 0)
        fail("cannot write " + policy.fileName());
    // Must precede the first ImageMagick run; the policy file itself is flushed when `policy` is
    // destroyed on return.
    qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(folder));
}

QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // -1 waits without a time limit. Only 12 arguments are quoted, since a batch run passes 1000
    // file names.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(program + " " + args.mid(0, 12).join(' ') + ": " + process.readAllStandardError());
    // Trimming drops the final newline, so counts from two tools compare as equal text.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace bench
