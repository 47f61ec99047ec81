#include "PictureImport.h"

#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "CoreBridge.h"
#include "MappingGuard.h"
#include "Messages.h"
#include "UserError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace vantrel {

namespace {

// The new file in the working folder, removed unless the import succeeds.
class IncomingFile {
public:
    explicit IncomingFile(WorkingFiles& files) : files_(files), fd_(files.createFile(WorkingFiles::kIncoming)) {}
    ~IncomingFile()
    {
        fd_.reset();
        if (!kept_)
            files_.removeFile(WorkingFiles::kIncoming);
    }
    // The descriptor, handed over to the working copy.
    FileDescriptor take() { return std::move(fd_); }
    void keep() { kept_ = true; }

private:
    WorkingFiles& files_;
    FileDescriptor fd_;
    bool kept_ = false;
};

// Qt refuses pictures over 128 MB decoded unless told otherwise: allow
// 32768 x 32768 at 4 bytes a pixel.
void allowLargePictures()
{
    constexpr int kMegabytes = 4096;
    if (QImageReader::allocationLimit() < kMegabytes)
        QImageReader::setAllocationLimit(kMegabytes);
}

QImage decoded(QImageReader& reader, const QString& source)
{
    allowLargePictures();
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw UserError(messages::cannotDecode(source, reader.error() == QImageReader::UnsupportedFormatError));
    if (image.format() != QImage::Format_BGR888)
        image.convertTo(QImage::Format_BGR888);
    if (image.isNull())
        throw UserError(messages::outOfMemory());
    return image;
}

std::unique_ptr<WorkingCopy> copyOf(const QImage& image, IncomingFile& file, const QString& workPath)
{
    auto copy = WorkingCopy::create(file.take(), toStatePath(workPath), image.width(), image.height());
    const CanonicalPixels pixels = copy->pixels();
    // Writes into the fresh mapping, under the guard: the copy is a loop of
    // plain copies, with nothing of its own to unwind.
    guardMapping(copy->file(), [&] {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(pixels.rowFromTop(y), image.constScanLine(y), std::size_t(pixels.rowBytes()));
    });
    return copy;
}

// Writes a zero into every page of the fresh mapping past the first, so
// that a page the file system cannot back after all faults here, under
// the guard, as an error rather than the end of the program. Past the
// header, which the first page holds and which is written already, the
// fresh copy is all zeros; a write alone faults each page once, where a
// read before it would fault it twice.
void touchEveryPage(WorkingCopy& copy)
{
    const MappedFile& file = copy.file();
    const std::int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), bmp::kCanonicalHeaderSize);
    guardMapping(file, [&] {
        for (std::int64_t at = page; at < file.size(); at += page)
            *static_cast<volatile std::uint8_t*>(file.data(at)) = 0;
    });
}

// The reader's decode into the fresh mapping. The decoder owns buffers,
// which the guard's jump would skip, so it does not run under the guard:
// every page is touched under it first.
void decodeIntoCopy(const BitmapSource& file, const BitmapHeaders& headers, WorkingCopy& copy)
{
    touchEveryPage(copy);
    decodePixels(file, headers, copy.pixels());
}

} // namespace

std::unique_ptr<WorkingCopy> importPicture(const QString& source, WorkingFiles& files, const QString& workPath)
{
    return reportingBitmapErrors([&] {
        const BitmapSource file(toStatePath(source));
        IncomingFile target(files);
        std::unique_ptr<WorkingCopy> copy;
        if (!hasBitmapSignature(file)) {
            QImageReader reader(source);
            copy = copyOf(decoded(reader, source), target, workPath);
        } else if (const BitmapHeaders headers = readBitmapHeaders(file);
                   headers.embedded == BitmapHeaders::Embedded::None) {
            copy = WorkingCopy::create(target.take(), toStatePath(workPath), headers.width, headers.height);
            decodeIntoCopy(file, headers, *copy);
        } else {
            QByteArray stream(qsizetype(headers.streamSize), Qt::Uninitialized);
            file.read(headers.streamOffset, stream.data(), std::size_t(stream.size()));
            QBuffer buffer(&stream);
            QImageReader reader(&buffer, headers.embedded == BitmapHeaders::Embedded::Jpeg ? "jpeg" : "png");
            copy = copyOf(decoded(reader, source), target, workPath);
        }
        target.keep();
        return copy;
    });
}

} // namespace vantrel
