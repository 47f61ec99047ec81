// 24 bits a pixel: the stored rows are laid out as the canonical ones, so
// they are read straight into place, the bottom-up ones all with one read,
// the top-down ones with scattered reads that turn them over on the way.
// A read brings the file's own row fill along, which is zeroed afterwards.

#include "PixelDecoders.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {

// Rows a scattered read is given at a time.
constexpr std::int64_t kRowsAtOnce = 1024;

} // namespace

void decodeBgr24(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const std::int64_t rows = into.height;
    const std::int64_t stride = into.stride(); // the stored stride too
    const std::int64_t rowBytes = into.rowBytes();
    // The last row stored needs no fill after it.
    const std::int64_t pixelBytes = stride * (rows - 1) + rowBytes;

    if (!storage.topDown) {
        file.read(storage.pixelOffset, into.bottomRow, std::size_t(pixelBytes));
    } else {
        std::vector<BitmapSource::Piece> pieces;
        pieces.reserve(std::size_t(std::min(kRowsAtOnce, rows)));
        for (std::int64_t first = 0; first < rows; first += kRowsAtOnce) {
            const std::int64_t count = std::min(kRowsAtOnce, rows - first);
            pieces.clear();
            for (std::int64_t stored = first; stored < first + count; ++stored) {
                const bool last = stored == rows - 1;
                pieces.push_back({into.row(std::int32_t(rows - 1 - stored)), std::size_t(last ? rowBytes : stride)});
            }
            file.readScattered(storage.pixelOffset + first * stride, pieces.data(), pieces.size());
        }
    }

    if (stride != rowBytes)
        for (std::int32_t row = 0; row < into.height; ++row)
            std::memset(into.row(row) + rowBytes, 0, std::size_t(stride - rowBytes));
}

} // namespace vantrel
