#pragma once

// Uncompressed rows, read from the file a piece at a time and handed to a
// converter that writes them into the canonical rows. The pieces are small
// enough to stay in the processor's cache between the read and the
// conversion, and memory stays bounded whatever the picture's size.

#include "AlphaRows.h"
#include "BitmapSource.h"
#include "BitmapStorage.h"
#include "CanonicalPixels.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vantrel {

// Bytes read from the file at a time.
constexpr std::int64_t kStoredPieceBytes = std::int64_t(256) << 10;

// Calls convert(stored, first, count, row) until every pixel of `into` has
// been handed over: `stored` holds the stored bits of pixels first to
// first + count - 1 of one row, starting with the byte that holds pixel
// `first` (a multiple of 8, so that it begins a byte at any bit count);
// `row` is that row in `into`. Reads only the bytes the pixels need, so
// that the last row's fill may be missing. The file is read in file order
// whichever way the rows run.
template <typename Convert>
void readStoredRows(const BitmapSource& file, const BitmapHeaders::Storage& storage, const CanonicalPixels& into,
                    Convert&& convert)
{
    const std::int64_t width = into.width;
    const std::int64_t rows = into.height;
    const std::int64_t stride = storage.storedStride;
    const std::int64_t rowBytes = (width * storage.bitCount + 7) / 8;
    auto rowAt = [&](std::int64_t stored) {
        return into.row(std::int32_t(storage.topDown ? rows - 1 - stored : stored));
    };

    if (stride <= kStoredPieceBytes) {
        // Whole rows, as many as fit in a piece.
        const std::int64_t rowsAtOnce = std::min(kStoredPieceBytes / stride, rows);
        const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[std::size_t(rowsAtOnce * stride)]);
        for (std::int64_t first = 0; first < rows; first += rowsAtOnce) {
            const std::int64_t count = std::min(rowsAtOnce, rows - first);
            file.read(storage.pixelOffset + first * stride, piece.get(), std::size_t(stride * (count - 1) + rowBytes));
            for (std::int64_t i = 0; i < count; ++i)
                convert(piece.get() + i * stride, std::int64_t(0), width, rowAt(first + i));
        }
        return;
    }

    // Rows longer than a piece, a part of a row at a time.
    const std::int64_t pixelsAtOnce = kStoredPieceBytes * 8 / storage.bitCount / 8 * 8;
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[std::size_t(kStoredPieceBytes)]);
    for (std::int64_t stored = 0; stored < rows; ++stored) {
        std::uint8_t* row = rowAt(stored);
        for (std::int64_t first = 0; first < width; first += pixelsAtOnce) {
            const std::int64_t count = std::min(pixelsAtOnce, width - first);
            const std::int64_t from = first * storage.bitCount / 8;
            file.read(storage.pixelOffset + stored * stride + from, piece.get(),
                      std::size_t((count * storage.bitCount + 7) / 8));
            convert(static_cast<const std::uint8_t*>(piece.get()), first, count, row);
        }
    }
}

// The row of the alpha plane that goes with `row`, a row of `into` that
// readStoredRows handed over.
inline std::uint8_t* alphaRowOf(const AlphaRows& alpha, const CanonicalPixels& into, const std::uint8_t* row)
{
    return alpha.row(std::int32_t((row - into.bottomRow) / into.stride()));
}

} // namespace vantrel
