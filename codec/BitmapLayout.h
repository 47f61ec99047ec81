#pragma once

// The bitmap file format as this program reads and writes it: the one
// description of the header fields, the compressions, and the canonical
// layout of the working copy. Offsets are 0-based and relative to the start
// of the structure they belong to.

#include <cstdint>

namespace vantrel::bmp {

// File header (BITMAPFILEHEADER, 14 bytes), at the start of the file.
constexpr int kFileHeaderSize = 14;
constexpr int kSignature = 0;    // "BM", or "BA" for an OS/2 bitmap array
constexpr int kFileSize = 2;     // bfSize: the whole file, in bytes
constexpr int kPixelOffset = 10; // bfOffBits: start of the pixel data, from the start of the file

// OS/2 bitmap array header ("BA", 14 bytes): each element is one such
// header followed by a file header and an information header.
constexpr int kArrayHeaderSize = 14;
constexpr int kArrayNext = 6; // offset of the next element, 0 for the last

// Information header, right after the file header. Its first field says
// which of the versions it is.
constexpr int kInfoSize = 0; // biSize: 12, 16 to 64 (OS/2 2.x), 40, 52, 56, 108 or 124

// The old OS/2 1.x header (BITMAPCOREHEADER, 12 bytes): 16-bit fields,
// palette entries of 3 bytes.
constexpr int kCoreHeaderSize = 12;
constexpr int kCoreWidth = 4;    // unsigned 16-bit
constexpr int kCoreHeight = 6;   // unsigned 16-bit, rows bottom-up
constexpr int kCorePlanes = 8;   // 1
constexpr int kCoreBitCount = 10;

// The information header (BITMAPINFOHEADER, 40 bytes) and its later
// versions and the OS/2 2.x header, which share its first fields. An OS/2
// 2.x header may stop after any of them from 16 bytes on; missing fields
// read as 0.
constexpr int kInfoHeaderSize = 40;
constexpr int kWidth = 4;        // biWidth: signed 32-bit
constexpr int kHeight = 8;       // biHeight: signed 32-bit; negative for top-down rows
constexpr int kPlanes = 12;      // biPlanes: 1
constexpr int kBitCount = 14;    // biBitCount
constexpr int kCompression = 16; // biCompression
constexpr int kImageSize = 20;   // biSizeImage: bytes of pixel data; may be 0 when uncompressed
constexpr int kXPixelsPerMetre = 24;
constexpr int kYPixelsPerMetre = 28;
constexpr int kColoursUsed = 32;      // biClrUsed: palette entries; 0 means 2^bits
constexpr int kColoursImportant = 36; // biClrImportant

// Bit-field masks: inside the header from 52 bytes on (red, green, blue;
// alpha from 56), or in the 12 or 16 bytes after a 40-byte header.
constexpr int kRedMask = 40;
constexpr int kGreenMask = 44;
constexpr int kBlueMask = 48;
constexpr int kAlphaMask = 52;
constexpr int kBitFieldsSize = 12;      // red, green, blue masks after a 40-byte header
constexpr int kAlphaBitFieldsSize = 16; // and the alpha mask, for BI_ALPHABITFIELDS
constexpr int kV2HeaderSize = 52;  // BITMAPV2INFOHEADER: with the colour masks
constexpr int kV3HeaderSize = 56;  // BITMAPV3INFOHEADER: and the alpha mask
constexpr int kV4HeaderSize = 108; // BITMAPV4HEADER
constexpr int kV5HeaderSize = 124; // BITMAPV5HEADER

// The colour space fields of the 108- and 124-byte headers.
constexpr int kColourSpaceType = 56;   // bV4CSType / bV5CSType
constexpr int kV5Intent = 108;         // bV5Intent: the rendering intent
constexpr int kV5ProfileData = 112;    // bV5ProfileData: the profile's offset from the information header's start
constexpr int kV5ProfileSize = 116;    // bV5ProfileSize
constexpr std::uint32_t kProfileEmbedded = 0x4d424544; // PROFILE_EMBEDDED, "MBED"
constexpr std::uint32_t kProfileLinked = 0x4c494e4b;   // PROFILE_LINKED, "LINK": a file name, never followed
constexpr std::uint32_t kSrgbSpace = 0x73524742;       // LCS_sRGB, "sRGB"
constexpr std::uint32_t kIntentImages = 4;             // LCS_GM_IMAGES: perceptual

// OS/2 2.x header (BITMAPINFOHEADER2): 16 to 64 bytes. Its first 40 bytes
// are those of the information header (width and height unsigned there);
// the fields after them say how the picture was made and change nothing
// in how its pixels are read: rows are always stored bottom-up.
constexpr int kOs2MinHeaderSize = 16;
constexpr int kOs2MaxHeaderSize = 64;
constexpr int kOs2Units = 40;         // usUnits: 0, pixels per metre
constexpr int kOs2Reserved = 42;      // usReserved
constexpr int kOs2Recording = 44;     // usRecording: 0, rows bottom-up
constexpr int kOs2Rendering = 46;     // usRendering: the halftoning the picture went through
constexpr int kOs2Size1 = 48;         // cSize1, cSize2: parameters of that halftoning
constexpr int kOs2Size2 = 52;
constexpr int kOs2ColourEncoding = 56; // ulColorEncoding: 0, palette entries are RGB
constexpr int kOs2Identifier = 60;     // ulIdentifier: for the application's own use

// Palette entries, blue, green, red (and a reserved byte): 3 bytes after a
// 12-byte header, 4 bytes after every other.
constexpr int kCorePaletteEntrySize = 3;
constexpr int kPaletteEntrySize = 4;

// biCompression values. OS/2 2.x headers use 3 and 4 for their own codings.
constexpr std::uint32_t kUncompressed = 0;   // BI_RGB
constexpr std::uint32_t kRle8 = 1;           // BI_RLE8
constexpr std::uint32_t kRle4 = 2;           // BI_RLE4
constexpr std::uint32_t kBitFields = 3;      // BI_BITFIELDS
constexpr std::uint32_t kJpeg = 4;           // BI_JPEG: an embedded JPEG stream
constexpr std::uint32_t kPng = 5;            // BI_PNG: an embedded PNG stream
constexpr std::uint32_t kAlphaBitFields = 6; // BI_ALPHABITFIELDS
constexpr std::uint32_t kOs2Huffman1D = 3;   // OS/2: 1 bit a pixel, fax Huffman coding
constexpr std::uint32_t kOs2Rle24 = 4;       // OS/2: 24 bits a pixel, run-length coded

// Run-length codings (RLE8, RLE4, OS/2 RLE24): pairs of bytes. A first byte
// of 1 to 255 repeats the pixel that follows that many times; a first byte
// of 0 is an escape, told by the second byte: end of line, end of bitmap, a
// move by the two unsigned bytes that follow (right, then up), or, from 3
// on, that many pixels stored as they are, padded to a 16-bit boundary.
constexpr std::uint8_t kRleEscape = 0;
constexpr std::uint8_t kRleEndOfLine = 0;
constexpr std::uint8_t kRleEndOfBitmap = 1;
constexpr std::uint8_t kRleDelta = 2;

// 64 bits a pixel: blue, green, red and alpha as signed 16-bit fixed point
// numbers with 13 fraction bits, in linear light.
constexpr int kWideOne = 8192; // 1.0

// The canonical layout: what the working copy and every saved file are.
// The file header and a 40-byte information header (54 bytes), then rows
// of 3-byte pixels (blue, green, red), the bottom row first, each row
// followed by zero bytes up to a multiple of 4.
constexpr int kCanonicalHeaderSize = kFileHeaderSize + kInfoHeaderSize;
constexpr int kBytesPerPixel = 3;
constexpr int kCanonicalBitCount = 24;
// Offsets in the whole canonical file.
constexpr int kCanonicalWidth = kFileHeaderSize + kWidth;   // 18
constexpr int kCanonicalHeight = kFileHeaderSize + kHeight; // 22

// Fill bytes after a row of rowBytes pixel bytes: up to the next multiple
// of 4, by the truncating remainder (so a negative row length gives 5 to 7;
// such a row is never walked).
constexpr std::int16_t rowFillFor(std::int32_t rowBytes)
{
    const std::int32_t rest = rowBytes % 4;
    return std::int16_t(rest != 0 ? 4 - rest : 0);
}

// Stored length of a canonical row of `width` pixels.
constexpr std::int64_t canonicalStride(std::int64_t width)
{
    const std::int64_t rowBytes = width * kBytesPerPixel;
    return rowBytes + (4 - rowBytes % 4) % 4;
}

// Bytes of a whole canonical file of width x height pixels.
constexpr std::int64_t canonicalFileSize(std::int64_t width, std::int64_t height)
{
    return kCanonicalHeaderSize + canonicalStride(width) * height;
}

// The largest file the format's 32-bit size field can describe.
constexpr std::int64_t kLargestFile = 0xFFFFFFFFll;

// Little-endian fields.
inline std::uint16_t get16(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }
inline std::uint32_t get32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16
        | std::uint32_t(at[3]) << 24;
}
inline void put16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
}
inline void put32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t(v >> (8 * i));
}

// How many pixels a picture has to the metre, across and down: what a
// printer takes its size from. A file that says nothing, or 0 or less,
// gets the common screen's 96 dots an inch.
struct Resolution {
    static constexpr std::int32_t kDefault = 3780; // 96 dots an inch
    std::int32_t x = kDefault;
    std::int32_t y = kDefault;

    // The resolution a file's two fields give, each one that says
    // nothing taken as the default.
    static Resolution of(std::int64_t x, std::int64_t y)
    {
        auto taken = [](std::int64_t v) { return v > 0 && v <= 0x7fffffff ? std::int32_t(v) : kDefault; };
        return {taken(x), taken(y)};
    }
    bool operator==(const Resolution&) const = default;
};

// Fills the file header and the first 40 bytes of an information header
// of `infoSize` bytes (the rest of `header`, up to the pixels, is left as
// it is) for uncompressed or bit-field pixels right after the headers.
void writeBitmapHeaders(std::uint8_t* header, std::int32_t infoSize, std::int32_t width, std::int32_t height,
                        int bitCount, std::uint32_t compression, std::int64_t pixelBytes, Resolution resolution);

// Fills `header` (kCanonicalHeaderSize bytes) for a canonical file of
// width x height pixels (both at least 1, the file at most kLargestFile).
void writeCanonicalHeader(std::uint8_t* header, std::int32_t width, std::int32_t height,
                          Resolution resolution = {});
// The resolution a canonical file's header (kCanonicalHeaderSize bytes) says.
Resolution canonicalResolution(const std::uint8_t* header);

} // namespace vantrel::bmp
