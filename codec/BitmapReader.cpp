#include "BitmapReader.h"

#include "BitmapStorage.h"
#include "PixelDecoders.h"
#include "ThreadShares.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantrel {

namespace {

void decodeStored(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into,
                  const AlphaRows* alpha)
{
    switch (storage.coding) {
    case Storage::Coding::Bgr24:
        return decodeBgr24(file, storage, into);
    case Storage::Coding::Indexed:
        return decodeIndexed(file, storage, into);
    case Storage::Coding::BitFields:
        return decodeBitFields(file, storage, into, alpha);
    case Storage::Coding::Wide:
        return decodeWide(file, storage, into, alpha);
    case Storage::Coding::Rle8:
    case Storage::Coding::Rle4:
    case Storage::Coding::Rle24:
        return decodeRunLengths(file, storage, into);
    case Storage::Coding::Huffman1D:
        return decodeHuffman1D(file, storage, into);
    }
}

// Pixels below which a picture's colours are converted in one thread: the
// threads would cost more than they save.
constexpr std::int64_t kPixelsForThreads = std::int64_t(1) << 18;

// Converts every row through the embedded profile's transform, one call a
// row, the rows shared out in bands among the processor's cores (the
// transform is shared: LittleCMS allows that). A thread that cannot be
// started leaves its band to this one.
void convertColours(const ColourProfile& profile, const CanonicalPixels& into)
{
    const std::int64_t pixels = std::int64_t(into.width) * into.height;
    const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    const int bands = pixels < kPixelsForThreads ? 1 : std::min(cores, into.height);
    runShares(unsigned(bands), [&](unsigned band) {
        const auto from = std::int32_t(std::int64_t(into.height) * band / bands);
        const auto to = std::int32_t(std::int64_t(into.height) * (band + 1) / bands);
        for (std::int32_t row = from; row < to; ++row)
            profile.convert(into.row(row), std::size_t(into.width));
    });
}

} // namespace

BitmapSignature bitmapSignature(const BitmapSource& file)
{
    std::uint8_t signature[2] = {};
    if (file.readUpTo(0, signature, 2) != 2 || signature[0] != 'B')
        return BitmapSignature::None;
    return signature[1] == 'M'   ? BitmapSignature::Bitmap
           : signature[1] == 'A' ? BitmapSignature::Array
                                 : BitmapSignature::None;
}

void decodePixels(const BitmapSource& file, const BitmapHeaders& headers, const CanonicalPixels& into,
                  const AlphaRows* alpha)
{
    const Storage* storage = headers.storage();
    if (storage == nullptr || into.width != headers.width || into.height != headers.height)
        throw std::logic_error("decodePixels: no pixels to decode into a picture of that size");
    if (alpha && (!headers.hasAlpha || alpha->width != into.width || alpha->height != into.height))
        alpha = nullptr;
    decodeStored(file, *storage, into, alpha);
    // An embedded profile's colours to sRGB, through the transform built
    // once with the headers.
    if (storage->profile)
        convertColours(*storage->profile, into);
}

} // namespace vantrel
