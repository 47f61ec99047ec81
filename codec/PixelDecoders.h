#pragma once

// The decoders decodePixels hands a checked picture to, one for each way
// of storing pixels. Each fills every pixel of `into` (width and height as
// the headers say) and keeps its fill bytes zero; each throws BitmapError
// for corrupt pixel data or a file that shrank since its headers were read.

#include "AlphaRows.h"
#include "BitmapSource.h"
#include "BitmapStorage.h"
#include "CanonicalPixels.h"

namespace vantrel {

using Storage = BitmapHeaders::Storage;

// 24 bits a pixel: the rows read straight into place.
void decodeBgr24(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into);
// 1, 2, 4 and 8 bits a pixel through the palette.
void decodeIndexed(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into);
// 16 and 32 bits a pixel with colour masks; with `alpha`, the alpha
// channel's mask into it too.
void decodeBitFields(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into,
                     const AlphaRows* alpha);
// 64 bits a pixel, to 8-bit sRGB; with `alpha`, the fourth channel into it
// (alpha is not light: it is scaled, not converted).
void decodeWide(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into, const AlphaRows* alpha);
// RLE8, RLE4 and RLE24.
void decodeRunLengths(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into);
// The fax coding of 1-bit OS/2 pictures.
void decodeHuffman1D(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into);

} // namespace vantrel
