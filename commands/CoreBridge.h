#pragma once

// Glue between the core's plain types and the commands' Qt types.

#include "BitmapError.h"
#include "Messages.h"
#include "UserError.h"

#include <QFile>
#include <QString>

#include <string>

namespace vantrel {

// Paths are kept in EditorState as the file system's bytes.
inline std::string toStatePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString fromStatePath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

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
