#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel {

// The whole of a file an option names (a colour map, a list of input
// names), or of standard input for "-". Throws UsageError naming it, with
// the system's reason, when it cannot be read.
QByteArray readListFile(const QString& path);

// The names a list holds, one a line or, with `nulSeparated`, each ended
// by a NUL (as find -print0 writes them), their bytes kept (FileNames.h).
// Empty entries are no names and are skipped; a last entry without its
// separator counts. A name "-" is the file of that name, never standard
// input.
QStringList namesInList(const QByteArray& list, bool nulSeparated);

} // namespace vantrel
