#pragma once

// Glue between the core's plain types and the commands' Qt types.

#include "BitmapError.h"
#include "FileNames.h"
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

} // namespace vantrel
