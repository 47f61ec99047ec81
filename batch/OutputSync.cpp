/*
 * Gathers the outputs still to be synced and makes them durable together in syncAll(). watch()
 * keeps one open folder for each file system, add() appends what the jobs leave, and syncAll()
 * groups that by device to choose between single syncs and one syncfs. One mutex guards both
 * collections.
 */
#include "OutputSync.h"

#include "BitmapError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

[[noreturn]] void syncFailed(const std::string& path, int error)
{
    throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

FileDescriptor openFolder(const std::string& folder)
{
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

void OutputSync::watch(const std::string& folder)
{
    const std::lock_guard lock(mutex_);
    FileDescriptor fd = openFolder(folder);
    struct stat st {};
    // A folder that cannot be opened is passed over here; descriptorOf() opens one later if syncfs
    // needs it.
    if (fd && ::fstat(fd.get(), &st) == 0 && !fileSystems_.count(st.st_dev))
        fileSystems_.emplace(st.st_dev, std::move(fd));
}

void OutputSync::add(const std::vector<PendingSync>& pending)
{
    const std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), pending.begin(), pending.end());
}

// Expects mutex_ to be held; the map keeps owning the descriptor returned.
int OutputSync::descriptorOf(dev_t device, const std::string& folder)
{
    auto found = fileSystems_.find(device);
    if (found == fileSystems_.end()) {
        FileDescriptor fd = openFolder(folder);
        if (!fd)
            syncFailed(folder, errno);
        found = fileSystems_.emplace(device, std::move(fd)).first;
    }
    return found->second.get();
}

void OutputSync::syncAll()
{
    const std::lock_guard lock(mutex_);
    std::map<dev_t, std::vector<PendingSync>> byFileSystem;
    for (const PendingSync& p : pending_) {
        struct stat st {};
        if (::stat(p.folder.c_str(), &st) != 0)
            syncFailed(p.folder, errno);
        byFileSystem[st.st_dev].push_back(p);
    }
    // A few outputs are synced each, with their folders: a sync of the
    // whole file system would also wait for what other programs wrote.
    constexpr std::size_t kFewOutputs = 8;
    // With 8 outputs each is synced by itself; with 9 syncfs is tried first, and single syncs
    // follow only if it fails.
    for (const auto& [device, pending] : byFileSystem)
        if (pending.size() <= kFewOutputs || ::syncfs(descriptorOf(device, pending.front().folder)) != 0)
            vantrel::syncAll(pending);
    // Not reached when a step above throws, so the list is then kept whole.
    pending_.clear();
}

} // namespace vantrel
