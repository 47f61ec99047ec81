#include "WorkingDirectory.h"

#include "Messages.h"
#include "UserError.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel {

namespace {

// The user's runtime folder when the session has one, else the temporary
// folder; either way the folder made inside it is private (mode 0700).
// TMPDIR is taken as it is: QDir::tempPath() gives an empty path for a
// missing folder, which would put the working folder at the file system's
// root.
QString baseFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    const QString temp = qEnvironmentVariable("TMPDIR");
    return temp.isEmpty() ? QDir::tempPath() : QDir::cleanPath(temp);
}

// Why no working folder could be made in `base`, for the message.
QString whyNotMade(const QString& base, const QTemporaryDir& attempt)
{
    if (!QFileInfo(base).isDir())
        return QStringLiteral("هذا المجلد غير موجود.");
    return attempt.errorString();
}

} // namespace

WorkingDirectory::WorkingDirectory() = default;
WorkingDirectory::~WorkingDirectory() = default;

QString WorkingDirectory::filePath(const QString& name)
{
    if (!dir_ || !QFileInfo(dir_->path()).isDir()) {
        const QString base = baseFolder();
        // QTemporaryDir makes the folder with mkdtemp: a fresh name, 0700.
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vantrel-XXXXXX"));
        if (!made->isValid())
            throw UserError(messages::cannotMakeWorkingFolder(base, whyNotMade(base, *made)));
        dir_ = std::move(made);
    }
    return dir_->filePath(name);
}

void WorkingDirectory::remove()
{
    if (dir_)
        dir_->remove();
    dir_.reset();
}

} // namespace vantrel
