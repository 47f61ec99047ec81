/*
 * Ties an open file, its mapping and a row view over it into one object. create reserves the size
 * of a new file before mapping it for writing; adopt checks the size of an existing one and maps
 * it read-only.
 */
#include "AlphaPlane.h"

#include "FileRoom.h"

#include <sys/stat.h>

namespace vantrel {

// rows_ points into the mapping, so file_ must stay declared before it: members are initialised in
// declaration order.
AlphaPlane::AlphaPlane(FileDescriptor fd, std::unique_ptr<MappedFile> file, std::int32_t width, std::int32_t height)
    : fd_(std::move(fd)), file_(std::move(file)), rows_{file_->data(), width, height}
{
}

AlphaPlane::~AlphaPlane() = default;

std::unique_ptr<AlphaPlane> AlphaPlane::create(FileDescriptor fd, const std::string& path, std::int32_t width,
                                               std::int32_t height)
{
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, too much for 32 bits.
    reserveFileRoom(fd.get(), path, std::int64_t(width) * height);
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::ReadWrite);
    return std::unique_ptr<AlphaPlane>(new AlphaPlane(std::move(fd), std::move(file), width, height));
}

std::unique_ptr<AlphaPlane> AlphaPlane::adopt(FileDescriptor fd, const std::string& path, std::int32_t width,
                                              std::int32_t height)
{
    struct stat info {};
    if (width < 1 || height < 1 || ::fstat(fd.get(), &info) != 0 || info.st_size != std::int64_t(width) * height)
        return nullptr;
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::Read);
    return std::unique_ptr<AlphaPlane>(new AlphaPlane(std::move(fd), std::move(file), width, height));
}

bool AlphaPlane::isWhole() const
{
    struct stat info {};
    // A longer file passes here, whereas adopt wants the exact size.
    return ::fstat(fd_.get(), &info) == 0 && info.st_size >= rows_.bytes();
}

} // namespace vantrel
