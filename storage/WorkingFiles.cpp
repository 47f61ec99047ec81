/*
 * Passes calls on to a private WorkingFolder and turns each WorkingFolderError that reaches the
 * caller into a UserError whose message fits the reason. A refused base folder does not fail
 * construction: the refusal is stored, and folder() throws it at each use that needs the folder.
 * The cleanup calls and path queries skip folder(), so they do not throw it. Unless keepAtEnd()
 * was called, the folder is removed along with this object.
 */
#include "WorkingFiles.h"

#include "FileNames.h"
#include "Messages.h"
#include "UserError.h"


#include <cstdlib>

namespace vantrel {

namespace {

QString fromBytes(const std::string& path) { return nameFromBytes(QByteArray::fromStdString(path)); }

// The user's message for a failure of the working folder.
UserError asUserError(const WorkingFolderError& error)
{
    using Reason = WorkingFolderError::Reason;
    using Fault = WorkingFolderError::BaseFault;
    const QString path = fromBytes(error.path());
    switch (error.reason()) {
    case Reason::NoSafeBase:
        switch (error.baseFault()) {
        case Fault::Missing:
            return UserError(messages::workingFolderRefused(path, messages::baseFolderMissing()));
        case Fault::NotAFolder:
            return UserError(messages::workingFolderRefused(path, messages::baseFolderNotAFolder()));
        case Fault::NotOwned:
            return UserError(messages::workingFolderRefused(path, messages::baseFolderNotOwned()));
        case Fault::OpenToOthers:
        case Fault::None:
            break;
        }
        // OpenToOthers lands here, and so does None, so that a NoSafeBase error without a fault
        // still gets a message.
        return UserError(messages::workingFolderRefused(path, messages::baseFolderOpenToOthers()));
    case Reason::CannotMake:
        return UserError(messages::workingFolderRefused(path, messages::cause(error.osError())));
    case Reason::Replaced:
        return UserError(messages::workingFolderReplaced(path));
    case Reason::Gone:
    case Reason::InUse:
        return UserError(messages::cannotRecover(path));
    case Reason::CannotOpen: // a read, never a save
        return UserError(messages::cannotRead(path, error.osError()));
    default:
        return UserError(messages::cannotWrite(path, error.osError()));
    }
}

// Serves void work as well as work returning a bool or a descriptor. Other exceptions, such as one
// from a replaceFile() callback, pass through unchanged.
template <typename Work>
decltype(auto) reportingFolderErrors(Work&& work)
{
    try {
        return work();
    } catch (const WorkingFolderError& error) {
        throw asUserError(error);
    }
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

WorkingFiles::WorkingFiles(const std::string& base) { folder_.emplace(base); }

WorkingFiles::WorkingFiles(const std::string& runtimeDir, const std::string& tempDir)
{
    try {
        folder_.emplace(chooseBaseFolder(runtimeDir, tempDir));
    } catch (const WorkingFolderError& refused) {
        refusal_ = refused;
    }
}

std::string WorkingFiles::runtimeDirFromEnvironment() { return environment("XDG_RUNTIME_DIR"); }

std::string WorkingFiles::tempDirFromEnvironment()
{
    const std::string temp = environment("TMPDIR");
    return temp.empty() ? "/tmp" : temp;
}

WorkingFolder& WorkingFiles::folder()
{
    // The constructors leave either folder_ or refusal_ set, so refusal_ has a value here.
    if (!folder_)
        throw asUserError(*refusal_);
    return *folder_;
}

bool WorkingFiles::ensure()
{
    return reportingFolderErrors([&] { return folder().ensure(); });
}

FileDescriptor WorkingFiles::createFile(const std::string& name)
{
    return reportingFolderErrors([&] {
        // WorkingFolder::createFile() opens with O_EXCL, so a leftover would fail it with EEXIST.
        folder().removeFile(name); // one left over by a failed command
        return folder().createFile(name);
    });
}

FileDescriptor WorkingFiles::createFileFor(const std::string& name, const QString& source)
{
    try {
        folder().removeFile(name);
        return folder().createFile(name);
    } catch (const WorkingFolderError& error) {
        using Reason = WorkingFolderError::Reason;
        // On a full disk, for example, creation fails as CannotCreate with ENOSPC and the message
        // names `source`; a folder that cannot be made is CannotMake and goes to asUserError().
        if (error.reason() == Reason::CannotCreate || error.reason() == Reason::CannotRemove)
            throw UserError(messages::workingCopyNotMade(source, error.osError()));
        throw asUserError(error);
    }
}

FileDescriptor WorkingFiles::openFile(const std::string& name)
{
    return reportingFolderErrors([&] { return folder().openFile(name); });
}

void WorkingFiles::adopt(const WorkingFolder::Abandoned& abandoned)
{
    reportingFolderErrors([&] { folder().adopt(abandoned); });
}

void WorkingFiles::renameFile(const std::string& from, const std::string& to)
{
    reportingFolderErrors([&] { folder().renameFile(from, to); });
}

// `write` fills a side file that is renamed over `name` only on success, so the old contents
// survive a failed write. When it returns false, errno must still hold the cause for the message.
void WorkingFiles::replaceFile(const std::string& name, const std::function<bool(int fd)>& write)
{
    reportingFolderErrors([&] { folder().replaceFile(name, write); });
}

void WorkingFiles::removeFile(const std::string& name) noexcept
{
    try {
        if (folder_)
            folder_->removeFile(name);
    } catch (const std::exception&) {
    }
}

bool WorkingFiles::isSameFile(const std::string& name, int fd)
{
    return reportingFolderErrors([&] { return folder().isSameFile(name, fd); });
}

void WorkingFiles::writeRecord(const std::string& sourceName, bool unsaved)
{
    reportingFolderErrors([&] { folder().writeRecord(sourceName, unsaved); });
}

QString WorkingFiles::pathOf(const std::string& name) const
{
    // Before the folder is made its path is empty and the bare name comes back, such as "Q.rgn".
    return folder_ ? fromBytes(folder_->pathOf(name)) : QString();
}

QString WorkingFiles::folderPath() const { return folder_ ? fromBytes(folder_->path()) : QString(); }

WorkingFiles::~WorkingFiles()
{
    // leave() closes the descriptor, and the lock goes with it: the WorkingFolder destructor that
    // runs next then finds nothing to delete, and findAbandoned() can lock the folder later.
    if (keptAtEnd_ && folder_)
        folder_->leave();
}

void WorkingFiles::remove() noexcept
{
    try {
        // After a failure the descriptor is still held, so the WorkingFolder destructor tries
        // again; after success the next use makes a fresh folder.
        if (folder_)
            folder_->remove();
    } catch (const std::exception&) {
    }
}

} // namespace vantrel
