#pragma once

#include "AlphaPlane.h"
#include "CanonicalPixels.h"
#include "FileDescriptor.h"
#include "Geometry.h"
#include "MappedFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel {

// The working copy: the picture being edited, as a canonical bitmap file
// mapped read-write for as long as it is open. Every command reads and
// writes these bytes; the display paints from them; Save copies them.
class WorkingCopy {
public:
    // Makes the new, empty file open as `fd` into a canonical
    // bitmap of width x height pixels, all black, whose header carries
    // `resolution`: its room is reserved
    // first, so that a full disk is a refusal now rather than a fault later
    // (NoRoom, with the bytes needed), then it is mapped and its header
    // written. Throws BitmapError (NoRoom, TooLarge, WriteFailed) naming
    // `path`.
    static std::unique_ptr<WorkingCopy> create(FileDescriptor fd, const std::string& path, std::int32_t width,
                                               std::int32_t height, bmp::Resolution resolution = {});
    // Maps an existing canonical file open as `fd` read-write, refusing
    // one whose header promises rows it does not hold.
    static std::unique_ptr<WorkingCopy> adopt(FileDescriptor fd, const std::string& path);

    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    const std::string& path() const { return file_->path(); }
    int descriptor() const { return fd_.get(); }
    MappedFile& file() { return *file_; }
    const MappedFile& file() const { return *file_; }
    const Geometry& geometry() const { return geometry_; }
    // The pixel rows inside the mapping.
    CanonicalPixels pixels() const;
    // The resolution the header carries, which every save writes again.
    bmp::Resolution resolution() const { return bmp::canonicalResolution(file_->data()); }
    // Writes `resolution` into the header (known only once a foreign
    // picture is read).
    void setResolution(bmp::Resolution resolution);
    // The file's size now: another program may have cut it since.
    std::int64_t currentSize() const;
    // Refuses (BitmapError, CutShort) when the file no longer holds every
    // row, before a pass touches a page that is gone.
    void requireWhole() const;

    // The picture's transparency, for a picture with some pixel not fully
    // opaque; null for an opaque one. It goes with the copy: the rows
    // change, it does not.
    const AlphaPlane* alpha() const { return alpha_.get(); }
    void setAlpha(std::unique_ptr<AlphaPlane> alpha) { alpha_ = std::move(alpha); }

private:
    WorkingCopy(FileDescriptor fd, std::unique_ptr<MappedFile> file, const Geometry& geometry);

    FileDescriptor fd_;
    std::unique_ptr<MappedFile> file_;
    Geometry geometry_;
    std::unique_ptr<AlphaPlane> alpha_;
};

} // namespace vantrel
