/*
 * Reads a file or standard input whole into bytes, and separately splits such bytes into names;
 * the reading knows nothing of separators, so it serves other formats as well.
 */
#include "ListFile.h"

#include "FileDescriptor.h"
#include "RetriedCalls.h"
#include "FileNames.h"
#include "Messages.h"
#include "UsageError.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vantrel {

namespace {

QString reasonOf(int error) { return messages::cause(error); }

} // namespace

QByteArray readListFile(const QString& path)
{
    const bool standardInput = path == QLatin1String("-");
    // Stays empty for standard input, whose descriptor is only borrowed.
    FileDescriptor opened;
    if (!standardInput) {
        opened = FileDescriptor(::open(bytesOfName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!opened)
            throw UsageError(messages::batch::cannotRead(path, reasonOf(errno)));
    }
    const int fd = standardInput ? STDIN_FILENO : opened.get();
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        // A read may give less than the buffer holds, from a pipe for one, so only 0 counts as the
        // end.
        const ssize_t got = retried([&] { return ::read(fd, buffer, sizeof buffer); });
        if (got == 0)
            break;
        if (got < 0)
            throw UsageError(messages::batch::cannotRead(path, reasonOf(errno)));
        bytes.append(buffer, got);
    }
    return bytes;
}

QStringList namesInList(const QByteArray& list, bool nulSeparated)
{
    QStringList names;
    const char separator = nulSeparated ? '\0' : '\n';
    qsizetype from = 0;
    // For "a\n\nb", from goes 0, 2, 3: "a", an empty entry skipped, then "b" with end set to the
    // size, 4; from becomes 5 and the loop ends.
    while (from < list.size()) {
        qsizetype end = list.indexOf(separator, from);
        if (end < 0)
            end = list.size();
        const QByteArray name = list.mid(from, end - from);
        if (!name.isEmpty())
            names << (name == "-" ? QStringLiteral("./-") : nameFromBytes(name));
        from = end + 1;
    }
    return names;
}

} // namespace vantrel
