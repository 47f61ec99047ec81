#pragma once

// Small bitmaps written byte by byte for tests, so that a test states the
// exact bytes it expects instead of trusting the code under test to write
// them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "Bgr.h"

#include <cstdint>
#include <vector>

namespace fixture {

using vantrel::Bgr;

inline void putInt32(QByteArray& bytes, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i) & 0xff);
}

inline void putInt16(QByteArray& bytes, int offset, std::int16_t value)
{
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char(std::uint16_t(value) >> 8);
}

// A 24-bit bitmap with the 54-byte header. `pixels` are in file order
// (first stored row first, left to right); fill bytes are written as `fill`
// so that a test can see whether anything touched them.
inline QByteArray bitmap24(std::int32_t width, std::int32_t height, const std::vector<Bgr>& pixels,
                           char fill = char(0xEE))
{
    const int rowBytes = width * 3;
    const int stride = (rowBytes + 3) / 4 * 4;
    QByteArray bytes(54 + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putInt32(bytes, 2, bytes.size());
    putInt32(bytes, 10, 54);
    putInt32(bytes, 14, 40);
    putInt32(bytes, 18, width);
    putInt32(bytes, 22, height);
    putInt16(bytes, 26, 1);
    putInt16(bytes, 28, 24);
    putInt32(bytes, 34, stride * height);
    for (int row = 0; row < height; ++row) {
        char* line = bytes.data() + 54 + row * stride;
        for (int x = 0; x < width; ++x) {
            const Bgr& p = pixels.at(std::size_t(row * width + x));
            line[3 * x] = char(p.b);
            line[3 * x + 1] = char(p.g);
            line[3 * x + 2] = char(p.r);
        }
        for (int f = rowBytes; f < stride; ++f)
            line[f] = fill;
    }
    return bytes;
}

// A bitmap of another kind, for the decoders: `bitsPerPixel` 8 (with
// `palette`, 4 bytes an entry) or 32, rows as given (their stored bytes,
// without fill), a negative height for top-down rows.
inline QByteArray otherBitmap(std::int32_t width, std::int32_t height, int bitsPerPixel,
                              const QByteArray& palette, const QByteArray& rows)
{
    const int rowBytes = (width * bitsPerPixel + 7) / 8;
    const int stride = (rowBytes + 3) / 4 * 4;
    const int rowCount = height < 0 ? -height : height;
    const int offset = 54 + int(palette.size());
    QByteArray bytes(offset + stride * rowCount, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putInt32(bytes, 2, bytes.size());
    putInt32(bytes, 10, offset);
    putInt32(bytes, 14, 40);
    putInt32(bytes, 18, width);
    putInt32(bytes, 22, height);
    putInt16(bytes, 26, 1);
    putInt16(bytes, 28, std::int16_t(bitsPerPixel));
    putInt32(bytes, 46, std::int32_t(palette.size() / 4));
    bytes.replace(54, palette.size(), palette);
    for (int row = 0; row < rowCount; ++row)
        bytes.replace(offset + row * stride, rowBytes, rows.mid(row * rowBytes, rowBytes));
    return bytes;
}

// A bitmap of one colour.
inline QByteArray solid24(std::int32_t width, std::int32_t height, Bgr colour)
{
    return bitmap24(width, height, std::vector<Bgr>(std::size_t(width * height), colour));
}

// The picture a canonical 24-bit bitmap (54-byte header, bottom-up rows)
// holds, top row first; a null image for bytes too short for their header.
inline QImage pictureOf(const QByteArray& bitmap)
{
    if (bitmap.size() < 54)
        return QImage();
    const auto field = [&](int offset) {
        return std::int32_t(std::uint8_t(bitmap[offset]) | std::uint8_t(bitmap[offset + 1]) << 8
                            | std::uint8_t(bitmap[offset + 2]) << 16 | std::uint32_t(std::uint8_t(bitmap[offset + 3])) << 24);
    };
    const int width = field(18), height = field(22);
    const int stride = (width * 3 + 3) / 4 * 4;
    if (width < 1 || height < 1 || bitmap.size() < 54 + qint64(stride) * height)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const char* row = bitmap.constData() + 54 + qint64(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(std::uint8_t(row[3 * x + 2]), std::uint8_t(row[3 * x + 1]), std::uint8_t(row[3 * x])));
    }
    return picture;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary folder for a test's files, removed with it.
class Folder {
public:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes `bytes` as the file `name` and returns its full path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString full = path(name);
        if (!writeFile(full, bytes))
            qFatal("cannot write the fixture %s", qPrintable(full));
        return full;
    }

    // Makes the folder `name` for this user alone (as a working folder's
    // base must be) and returns its full path.
    QString makePrivate(const QString& name) const
    {
        const QString full = path(name);
        QDir().mkpath(full);
        QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return full;
    }
    // A private folder of its own at each call (a working folder's base,
    // so that no other test's folders are in it).
    QString freshPrivate() { return makePrivate(QString("base%1").arg(bases_++)); }

private:
    QTemporaryDir dir_;
    int bases_ = 0;
};

} // namespace fixture
