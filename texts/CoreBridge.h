#pragma once

// Glue between the core's plain types and the upper rooms' Qt types.

#include "BitmapError.h"
#include "FileNames.h"
#include "MappingGuard.h"
#include "Messages.h"
#include "UserError.h"

#include <QString>

#include <string>

namespace vantrel {

// Paths are kept in EditorState as the file system's bytes, and carried
// in QStrings by FileNames' lossless form.
inline std::string toStatePath(const QString& path) { return bytesOfName(path).toStdString(); }
inline QString fromStatePath(const std::string& path) { return nameFromBytes(QByteArray::fromStdString(path)); }

// Runs core work, turning a refused file into a message for the user.
template <typename Work>
decltype(auto) reportingBitmapErrors(Work&& work)
{
    try {
        return work();
    } catch (const BitmapError& error) {
        throw UserError(messages::bitmapError(error));
    }
}

// Runs `pass` over the working copy's mapping, a file cut short while it
// runs becoming a UserError rather than the end of the program. The pass
// is left by a jump on such a fault (see guardMapping): it is a plain
// function over rows, holding no object of its own that needs unwinding.
template <typename Copy, typename Pass>
void runGuarded(Copy& copy, Pass&& pass)
{
    reportingBitmapErrors([&] { guardMapping(copy.file(), pass); });
}

} // namespace vantrel
