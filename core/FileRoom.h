#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Reserves `size` bytes for the new, empty file open as `fd`, so that
// writing through its mapping later cannot run out of disk: a sparse file
// would turn a full disk into a fault under a pass. Throws BitmapError
// (NoRoom with the bytes needed, WriteFailed) naming `path`.
void reserveFileRoom(int fd, const std::string& path, std::int64_t size);

} // namespace vantrel
