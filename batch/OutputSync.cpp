#include "OutputSync.h"

#include "BitmapError.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

void OutputSync::add(const std::vector<PendingSync>& pending)
{
    const std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), pending.begin(), pending.end());
}

void OutputSync::addFolder(const std::string& folder)
{
    const std::lock_guard lock(mutex_);
    pending_.push_back({std::string(), folder});
}

namespace {

[[noreturn]] void syncFailed(const std::string& path, int error)
{
    throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

} // namespace

void OutputSync::syncAll()
{
    const std::lock_guard lock(mutex_);
    std::set<dev_t> synced;
    for (const PendingSync& p : pending_) {
        const FileDescriptor folder(::open(p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!folder || ::fstat(folder.get(), &st) != 0)
            syncFailed(p.folder, errno);
        if (synced.insert(st.st_dev).second && ::syncfs(folder.get()) != 0)
            syncFailed(p.folder, errno);
    }
    vantrel::syncAll(pending_);
    pending_.clear();
}

} // namespace vantrel
