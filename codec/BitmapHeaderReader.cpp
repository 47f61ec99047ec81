// Reads and checks the headers of a bitmap file: every check the headers
// allow is made here, before a pixel is decoded, so that decodePixels can
// only fail on the pixel data itself.

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "BitmapStorage.h"
#include "ColourProfile.h"
#include "PixelStores.h"
#include "SizeLimits.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

namespace {

using Reason = BitmapError::Reason;
using Coding = BitmapHeaders::Storage::Coding;

[[noreturn]] void refuse(const BitmapSource& file, Reason reason, const std::string& detail)
{
    throw BitmapError(reason, file.path(), detail);
}

// The families of information header, told apart by its size alone.
//
// A 40-byte header is read as the Windows one. OS/2 2.x allows 40 bytes
// too, but such a file cannot be told from a Windows file by its header;
// most 40-byte files are Windows', where compression 3 means colour masks
// and 4 an embedded JPEG stream. Sizes 52 and 56 are the Windows versions
// with colour masks. Every other size from 16 to 64 bytes is an OS/2 2.x
// header, where compression 3 is the fax coding and 4 is RLE24.
enum class HeaderKind { Core, Windows, Os2 };

std::optional<HeaderKind> kindOfHeader(std::uint32_t size)
{
    switch (size) {
    case bmp::kCoreHeaderSize:
        return HeaderKind::Core;
    case bmp::kInfoHeaderSize:
    case bmp::kV2HeaderSize:
    case bmp::kV3HeaderSize:
    case bmp::kV4HeaderSize:
    case bmp::kV5HeaderSize:
        return HeaderKind::Windows;
    default:
        if (size >= bmp::kOs2MinHeaderSize && size <= bmp::kOs2MaxHeaderSize)
            return HeaderKind::Os2;
        return std::nullopt;
    }
}

// The information header's fields, whatever its version; fields a short
// OS/2 2.x header leaves out read as 0.
struct InfoFields {
    HeaderKind kind;
    std::uint32_t size;
    std::int64_t width;
    std::int64_t height; // negative for top-down rows
    int bitCount;
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::uint32_t coloursUsed;
    std::int32_t xPixelsPerMetre; // 0 where the header has no such field
    std::int32_t yPixelsPerMetre;
    std::uint8_t masks[bmp::kBitFieldsSize]; // red, green, blue, inside the header from 52 bytes on
    std::uint32_t alphaMask;                 // inside the header from 56 bytes on, else 0
    // The 124-byte header's colour space: its type, and where a profile
    // embedded in the file lies (from the information header's start).
    std::uint32_t colourSpace;
    std::uint32_t intent;
    std::uint32_t profileOffset;
    std::uint32_t profileSize;
};

// How the pixels are coded, from the compression and the bit count.
struct Coded {
    Coding coding = Coding::Bgr24;
    BitmapHeaders::Embedded embedded = BitmapHeaders::Embedded::None;
    bool masks = false;       // BitFields with masks the file gives
    int masksAfterHeader = 0; // bytes of masks after a 40-byte header
};

bool isCompressed(Coding coding)
{
    return coding == Coding::Rle8 || coding == Coding::Rle4 || coding == Coding::Rle24 || coding == Coding::Huffman1D;
}

bool isIndexedBitCount(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

Coded uncompressed(const BitmapSource& file, int bits)
{
    if (isIndexedBitCount(bits))
        return {Coding::Indexed};
    switch (bits) {
    case 16:
    case 32:
        return {Coding::BitFields};
    case 24:
        return {Coding::Bgr24};
    case 64:
        return {Coding::Wide};
    default:
        refuse(file, Reason::BadBitCount, std::to_string(bits) + " bits a pixel");
    }
}

Coded codingOf(const BitmapSource& file, const InfoFields& info)
{
    const int bits = info.bitCount;
    auto needBits = [&](bool fits) {
        if (!fits)
            refuse(file, Reason::BadBitCount,
                   std::to_string(bits) + " bits a pixel with compression " + std::to_string(info.compression));
    };
    if (info.kind == HeaderKind::Core || info.compression == bmp::kUncompressed)
        return uncompressed(file, bits);
    switch (info.compression) {
    case bmp::kRle8:
        needBits(bits == 8);
        return {Coding::Rle8};
    case bmp::kRle4:
        needBits(bits == 4);
        return {Coding::Rle4};
    default:
        break;
    }
    if (info.kind == HeaderKind::Os2) {
        if (info.compression == bmp::kOs2Huffman1D) {
            needBits(bits == 1);
            return {Coding::Huffman1D};
        }
        if (info.compression == bmp::kOs2Rle24) {
            needBits(bits == 24);
            return {Coding::Rle24};
        }
    } else {
        switch (info.compression) {
        case bmp::kBitFields:
        case bmp::kAlphaBitFields: {
            needBits(bits == 16 || bits == 32);
            Coded coded{Coding::BitFields};
            coded.masks = true;
            if (info.size == std::uint32_t(bmp::kInfoHeaderSize))
                coded.masksAfterHeader =
                    info.compression == bmp::kBitFields ? bmp::kBitFieldsSize : bmp::kAlphaBitFieldsSize;
            return coded;
        }
        case bmp::kJpeg: {
            Coded coded;
            coded.embedded = BitmapHeaders::Embedded::Jpeg;
            return coded;
        }
        case bmp::kPng: {
            Coded coded;
            coded.embedded = BitmapHeaders::Embedded::Png;
            return coded;
        }
        default:
            break;
        }
    }
    refuse(file, Reason::BadCompression, "compression " + std::to_string(info.compression));
}

InfoFields readInfo(const BitmapSource& file, std::int64_t at)
{
    std::uint8_t sizeField[4];
    file.read(at, sizeField, sizeof sizeField);
    const std::uint32_t size = bmp::get32(sizeField + bmp::kInfoSize);
    const std::optional<HeaderKind> kind = kindOfHeader(size);
    if (!kind)
        refuse(file, Reason::BadHeaderSize, "an information header of " + std::to_string(size) + " bytes");

    std::uint8_t h[bmp::kV5HeaderSize] = {};
    file.read(at, h, size);
    InfoFields info{};
    info.kind = *kind;
    info.size = size;
    if (*kind == HeaderKind::Core) {
        info.width = bmp::get16(h + bmp::kCoreWidth);
        info.height = bmp::get16(h + bmp::kCoreHeight);
        info.bitCount = bmp::get16(h + bmp::kCoreBitCount);
        info.compression = bmp::kUncompressed;
    } else {
        // OS/2 2.x declares width and height unsigned; as signed numbers,
        // the values past 2^31 that no file can hold are refused below.
        info.width = std::int32_t(bmp::get32(h + bmp::kWidth));
        info.height = std::int32_t(bmp::get32(h + bmp::kHeight));
        info.bitCount = bmp::get16(h + bmp::kBitCount);
        info.compression = bmp::get32(h + bmp::kCompression);
        info.imageSize = bmp::get32(h + bmp::kImageSize);
        info.coloursUsed = bmp::get32(h + bmp::kColoursUsed);
        info.xPixelsPerMetre = std::int32_t(bmp::get32(h + bmp::kXPixelsPerMetre));
        info.yPixelsPerMetre = std::int32_t(bmp::get32(h + bmp::kYPixelsPerMetre));
        std::memcpy(info.masks, h + bmp::kRedMask, sizeof info.masks);
        if (*kind == HeaderKind::Windows && size >= std::uint32_t(bmp::kV3HeaderSize))
            info.alphaMask = bmp::get32(h + bmp::kAlphaMask);
        if (size == std::uint32_t(bmp::kV5HeaderSize)) {
            info.colourSpace = bmp::get32(h + bmp::kColourSpaceType);
            info.intent = bmp::get32(h + bmp::kV5Intent);
            info.profileOffset = bmp::get32(h + bmp::kV5ProfileData);
            info.profileSize = bmp::get32(h + bmp::kV5ProfileSize);
        }
    }
    return info;
}

ChannelMask channelOf(const BitmapSource& file, std::uint32_t mask, const char* name)
{
    const std::optional<ChannelMask> channel = ChannelMask::of(mask);
    if (!channel)
        refuse(file, Reason::BadBitFields, std::string("the ") + name + " mask's bits are not one run");
    return *channel;
}

ChannelMasks masksOf(const BitmapSource& file, const std::uint8_t* redGreenBlue)
{
    return {channelOf(file, bmp::get32(redGreenBlue), "red"),
            channelOf(file, bmp::get32(redGreenBlue + 4), "green"),
            channelOf(file, bmp::get32(redGreenBlue + 8), "blue")};
}

// The alpha channel a mask declares. Uncompressed 32-bit pixels have
// none, whatever their fourth byte holds; and a mask that is not one run
// leaves the picture opaque, as it was read before alpha was kept.
ChannelMask alphaChannelOf(std::uint32_t mask) { return ChannelMask::of(mask).value_or(ChannelMask()); }

// The colour masks of a picture without masks of its own: 5-5-5 for 16
// bits a pixel, 8-8-8 for 32.
ChannelMasks defaultMasks(int bits)
{
    if (bits == 16)
        return {*ChannelMask::of(0x7c00), *ChannelMask::of(0x03e0), *ChannelMask::of(0x001f)};
    return {*ChannelMask::of(0xff0000), *ChannelMask::of(0x00ff00), *ChannelMask::of(0x0000ff)};
}

void convertPalette(const ColourProfile& profile, Palette& palette)
{
    std::uint8_t bgr[Palette::kMaxEntries * 3];
    for (int i = 0; i < palette.count; ++i)
        storeExact(bgr + 3 * i, palette.colours[std::size_t(i)]);
    profile.convert(bgr, std::size_t(palette.count));
    for (int i = 0; i < palette.count; ++i)
        palette.colours[std::size_t(i)] = bgrColour(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
}

// Reads the palette between the headers (ending at `from`) and the pixel
// data: the entries the header declares (all 2^bits when it says 0 or has
// no such field), no more than 2^bits of them. A palette of 2^bits implied
// by a 0 may be ended early by the pixel data (as OS/2 writers do); one
// whose count the header gives must lie whole before the pixel data, and
// some palette must: otherwise the pixel offset is wrong, since the palette
// would be read from the pixels.
bool usesPalette(Coding coding)
{
    return coding == Coding::Indexed || coding == Coding::Rle8 || coding == Coding::Rle4 || coding == Coding::Huffman1D;
}

int paletteEntrySize(const InfoFields& info)
{
    return info.kind == HeaderKind::Core ? bmp::kCorePaletteEntrySize : bmp::kPaletteEntrySize;
}

// The palette's entries as the header declares them: as many as it says
// are used, at most as many as the pixels can tell apart.
std::int64_t declaredPaletteEntries(const InfoFields& info)
{
    const std::int64_t possible = std::int64_t(1) << info.bitCount;
    return std::min(info.coloursUsed != 0 ? std::int64_t(info.coloursUsed) : possible, possible);
}

std::int64_t paletteBytes(const InfoFields& info) { return declaredPaletteEntries(info) * paletteEntrySize(info); }

Palette readPalette(const BitmapSource& file, const InfoFields& info, std::int64_t from, std::int64_t pixelOffset)
{
    const int entrySize = paletteEntrySize(info);
    const std::int64_t declared = declaredPaletteEntries(info);
    const std::int64_t room = (pixelOffset - from) / entrySize;
    const std::int64_t held = std::min(declared, room);
    if (held < 1 || (info.coloursUsed != 0 && held < declared))
        refuse(file, Reason::PixelOffsetInPalette,
               "pixel data said to start at byte " + std::to_string(pixelOffset) + ", inside the palette of "
                   + std::to_string(declared) + " entries");

    std::uint8_t bytes[Palette::kMaxEntries * bmp::kPaletteEntrySize];
    file.read(from, bytes, std::size_t(held * entrySize));
    Palette palette;
    palette.count = int(held);
    for (int i = 0; i < palette.count; ++i) {
        const std::uint8_t* entry = bytes + i * entrySize;
        palette.colours[std::size_t(i)] = bgrColour(entry[0], entry[1], entry[2]);
    }
    return palette;
}

// The conversion to sRGB of a profile embedded in the file, or null where
// there is none to apply: no embedded profile (sRGB, calibrated RGB, the
// system's colour space, or a linked profile, whose file is never opened),
// or one that lies outside the file or that LittleCMS cannot use. The
// colours then stay as stored, and the picture still opens.
std::shared_ptr<const ColourProfile> profileOf(const BitmapSource& file, const InfoFields& info, std::int64_t infoAt)
{
    if (info.colourSpace != bmp::kProfileEmbedded || info.profileSize == 0)
        return nullptr;
    const std::int64_t from = infoAt + info.profileOffset;
    if (info.profileSize > file.size() || from + info.profileSize > file.size())
        return nullptr;
    std::vector<std::uint8_t> icc(info.profileSize);
    file.read(from, icc.data(), icc.size());
    return ColourProfile::fromIcc(icc.data(), icc.size(), ColourProfile::intentOf(info.intent));
}

} // namespace

BitmapHeaders readBitmapHeaders(const BitmapSource& file)
{
    const BitmapSignature signature = bitmapSignature(file);
    if (signature == BitmapSignature::None)
        refuse(file, Reason::NotABitmap, "no bitmap signature");
    // A bitmap array: its first element's header, then that bitmap's own
    // file header, whose pixel offset counts from the start of the file.
    const std::int64_t base = signature == BitmapSignature::Array ? bmp::kArrayHeaderSize : 0;

    std::uint8_t fileHeader[bmp::kFileHeaderSize];
    file.read(base, fileHeader, sizeof fileHeader);
    if (fileHeader[bmp::kSignature] != 'B' || fileHeader[bmp::kSignature + 1] != 'M')
        refuse(file, Reason::NotABitmap, "the array's first picture is not a bitmap");
    const std::int64_t pixelOffset = bmp::get32(fileHeader + bmp::kPixelOffset);

    const std::int64_t infoAt = base + bmp::kFileHeaderSize;
    const InfoFields info = readInfo(file, infoAt);
    if (info.width <= 0 || info.height == 0)
        refuse(file, Reason::BadSize,
               std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels");
    const std::int64_t width = info.width;
    const std::int64_t rows = info.height < 0 ? -info.height : info.height;
    const bool topDown = info.height < 0;

    const Coded coded = codingOf(file, info);
    const bool compressed = coded.embedded == BitmapHeaders::Embedded::None && isCompressed(coded.coding);
    if (compressed && topDown)
        refuse(file, Reason::CompressedTopDown, "compressed rows stored top-down");

    checkedRowBytes(width, file.path());
    checkedCanonicalFileSize(width, rows, file.path());

    const std::int64_t headersEnd = infoAt + info.size + coded.masksAfterHeader;
    if (pixelOffset < headersEnd)
        refuse(file, Reason::BadPixelOffset, "pixel data said to start at byte " + std::to_string(pixelOffset));
    // Pixels said to start no later than where the palette ends, in a file
    // that ends there or before, are missing: the file is cut short. Past
    // that, the offset itself is wrong.
    if (pixelOffset >= file.size()) {
        const bool paletted = coded.embedded == BitmapHeaders::Embedded::None && usesPalette(coded.coding);
        const std::int64_t layoutEnd = headersEnd + (paletted ? paletteBytes(info) : 0);
        if (pixelOffset <= layoutEnd)
            refuse(file, Reason::CutShort, "the file ends before its pixels, at byte " + std::to_string(file.size()));
        refuse(file, Reason::BadPixelOffset, "pixel data said to start at byte " + std::to_string(pixelOffset));
    }

    BitmapHeaders headers;
    headers.width = std::int32_t(width);
    headers.height = std::int32_t(rows);
    headers.resolution = bmp::Resolution::of(info.xPixelsPerMetre, info.yPixelsPerMetre);
    if (coded.embedded != BitmapHeaders::Embedded::None) {
        const std::int64_t streamSize = info.imageSize != 0 ? info.imageSize : file.size() - pixelOffset;
        if (pixelOffset + streamSize > file.size())
            refuse(file, Reason::CutShort, "the embedded picture is cut short");
        headers.embedded = coded.embedded;
        headers.streamOffset = pixelOffset;
        headers.streamSize = streamSize;
        return headers;
    }

    auto storage = std::make_shared<BitmapHeaders::Storage>();
    storage->coding = coded.coding;
    storage->bitCount = info.bitCount;
    storage->topDown = topDown;
    storage->pixelOffset = pixelOffset;
    storage->dataEnd = file.size();

    switch (coded.coding) {
    case Coding::Indexed:
    case Coding::Rle8:
    case Coding::Rle4:
    case Coding::Huffman1D:
        storage->palette = readPalette(file, info, headersEnd, pixelOffset);
        break;
    case Coding::BitFields:
        if (!coded.masks) {
            storage->masks = defaultMasks(info.bitCount);
        } else if (coded.masksAfterHeader != 0) {
            std::uint8_t masks[bmp::kAlphaBitFieldsSize];
            file.read(infoAt + info.size, masks, std::size_t(coded.masksAfterHeader));
            storage->masks = masksOf(file, masks);
            if (coded.masksAfterHeader == bmp::kAlphaBitFieldsSize)
                storage->alpha = alphaChannelOf(bmp::get32(masks + bmp::kBitFieldsSize));
        } else {
            storage->masks = masksOf(file, info.masks);
            storage->alpha = alphaChannelOf(info.alphaMask);
        }
        headers.hasAlpha = storage->alpha.bits() != 0;
        break;
    case Coding::Wide:
        headers.hasAlpha = true;
        break;
    default:
        break;
    }

    if (!compressed) {
        const std::int64_t rowBits = width * info.bitCount;
        storage->storedStride = (rowBits + 31) / 32 * 4;
        // The last row's fill may be missing; its pixels may not.
        const std::int64_t pixelsEnd = pixelOffset + storage->storedStride * (rows - 1) + (rowBits + 7) / 8;
        if (pixelsEnd > file.size())
            refuse(file, Reason::CutShort, "pixel rows cut short: they need " + std::to_string(pixelsEnd) + " bytes");
    }

    // Under an embedded profile, a palette's colours are converted here,
    // once; other pixels a row at a time once they are decoded.
    if (auto profile = profileOf(file, info, infoAt)) {
        if (storage->palette.count > 0)
            convertPalette(*profile, storage->palette);
        else
            storage->profile = std::move(profile);
    }

    headers.storage_ = storage;
    return headers;
}

} // namespace vantrel
