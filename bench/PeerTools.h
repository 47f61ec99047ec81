#pragma once

// The peer tools the whole-process benchmarks time against, and how they
// are run: ImageMagick by its versioned names (a wrapper earlier on PATH
// would add its own start-up), with limits that a policy of the run's own
// allows.

#include <QString>
#include <QStringList>

namespace bench {

inline const QString kConvert = QStringLiteral("convert-im6.q16");
inline const QString kIdentify = QStringLiteral("identify-im6.q16");
inline const QStringList kMagickLimits{"-limit", "memory", "2GiB", "-limit", "map", "4GiB"};

// Prints "<program>: why" and ends the benchmark.
[[noreturn]] void fail(const QString& why);

// ImageMagick's default policy would spill an 8192 x 8192 picture to disk
// (and then fails an invert's four of them), and Debian's policy file caps
// what -limit may ask for: this writes a policy that allows kMagickLimits
// into `folder` and points ImageMagick at it.
void setUpMagickPolicy(const QString& folder);

// Runs a tool to its end and returns its standard output; a tool that fails
// ends the benchmark.
QString runTool(const QString& program, const QStringList& args);

} // namespace bench
