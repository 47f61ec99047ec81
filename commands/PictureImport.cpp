#include "PictureImport.h"

#include "BitmapReader.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "UserError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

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
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            files_.removeFile(WorkingFiles::kIncoming);
    }
    // The descriptor, handed over to the working copy.
    int take()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void keep() { kept_ = true; }

private:
    WorkingFiles& files_;
    int fd_;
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
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(pixels.rowFromTop(y), image.constScanLine(y), std::size_t(pixels.rowBytes()));
    return copy;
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
            decodePixels(file, headers, copy->pixels());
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
