#include "BitmapReader.h"

#include "BitmapStorage.h"
#include "PixelDecoders.h"

#include <stdexcept>

namespace vantrel {

namespace {

void decodeStored(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    switch (storage.coding) {
    case Storage::Coding::Bgr24:
        return decodeBgr24(file, storage, into);
    case Storage::Coding::Indexed:
        return decodeIndexed(file, storage, into);
    case Storage::Coding::BitFields:
        return decodeBitFields(file, storage, into);
    case Storage::Coding::Wide:
        return decodeWide(file, storage, into);
    case Storage::Coding::Rle8:
    case Storage::Coding::Rle4:
    case Storage::Coding::Rle24:
        return decodeRunLengths(file, storage, into);
    case Storage::Coding::Huffman1D:
        return decodeHuffman1D(file, storage, into);
    }
}

} // namespace

bool hasBitmapSignature(const BitmapSource& file)
{
    std::uint8_t signature[2] = {};
    if (file.readUpTo(0, signature, 2) != 2)
        return false;
    return signature[0] == 'B' && (signature[1] == 'M' || signature[1] == 'A');
}

void decodePixels(const BitmapSource& file, const BitmapHeaders& headers, const CanonicalPixels& into)
{
    const Storage* storage = headers.storage();
    if (storage == nullptr || into.width != headers.width || into.height != headers.height)
        throw std::logic_error("decodePixels: no pixels to decode into a picture of that size");
    decodeStored(file, *storage, into);
    // An embedded profile's colours to sRGB: one conversion a row, through
    // the transform built once with the headers.
    if (storage->profile)
        for (std::int32_t row = 0; row < into.height; ++row)
            storage->profile->convert(into.row(row), std::size_t(into.width));
}

} // namespace vantrel
