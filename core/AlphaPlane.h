#pragma once

#include "AlphaRows.h"
#include "FileDescriptor.h"
#include "MappedFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel {

// A picture's transparency, kept beside its working copy in a file of its
// own in the working folder: width x height bytes, the bottom row first
// (AlphaRows), mapped for as long as the picture is open. Only a picture
// in which some pixel is not fully opaque has one. No edit changes it:
// the passes work on the colours alone.
class AlphaPlane {
public:
    // Makes the new, empty file open as `fd` into a plane of width x
    // height, its room reserved first (BitmapError: NoRoom, WriteFailed,
    // naming `path`), for a reader to fill.
    static std::unique_ptr<AlphaPlane> create(FileDescriptor fd, const std::string& path, std::int32_t width,
                                              std::int32_t height);
    // Maps the existing plane open as `fd`; null when the file is not one
    // for a picture of width x height, which then has none.
    static std::unique_ptr<AlphaPlane> adopt(FileDescriptor fd, const std::string& path, std::int32_t width,
                                             std::int32_t height);

    ~AlphaPlane();
    AlphaPlane(const AlphaPlane&) = delete;
    AlphaPlane& operator=(const AlphaPlane&) = delete;

    const std::string& path() const { return file_->path(); }
    int descriptor() const { return fd_.get(); }
    const MappedFile& file() const { return *file_; }
    AlphaRows rows() const { return rows_; }
    // The alpha of pixel (x, y), y counted from the top.
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return rows_.rowFromTop(y)[x]; }
    // Whether the file still holds every byte of the plane (another
    // program may have cut it).
    bool isWhole() const;

private:
    AlphaPlane(FileDescriptor fd, std::unique_ptr<MappedFile> file, std::int32_t width, std::int32_t height);

    FileDescriptor fd_;
    std::unique_ptr<MappedFile> file_;
    AlphaRows rows_;
};

} // namespace vantrel
