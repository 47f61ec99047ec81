#include "PictureImport.h"

#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "CoreBridge.h"
#include "MappingGuard.h"
#include "Messages.h"
#include "UserError.h"

#include <QBuffer>
#include <QFile>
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

// The formats other than bitmaps that open, by the names Qt's readers give
// them (the README lists them); whatever else a reader plugin may know is
// refused as not a picture.
bool isOpenedFormat(const QByteArray& format)
{
    static const QList<QByteArray> formats{"png", "jpeg", "jpg", "gif", "ico", "cur", "pbm", "pgm", "ppm", "xbm", "xpm"};
    return formats.contains(format.toLower());
}

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

// The memory of the machine: no decode may ask for more.
std::int64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : std::int64_t(1) << 62;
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

// A foreign picture, read by Qt from `device` (the user's file opened
// once, or the stream inside a bitmap), straight into the working copy.
class ForeignPicture {
public:
    ForeignPicture(QIODevice* device, const QByteArray& format, const QString& source)
        : reader_(device, format), source_(source)
    {
        if (format.isEmpty() && !isOpenedFormat(reader_.format()))
            throw UserError(messages::cannotDecode(source_, true));
        size_ = reader_.size();
        if (!size_.isValid() || size_.isEmpty())
            throw UserError(messages::cannotDecode(source_, !reader_.canRead()));
    }
    int width() const { return size_.width(); }
    int height() const { return size_.height(); }

    // Decodes into `copy` (of width() x height()): the decoder may hold
    // no more than the picture it declared, at eight bytes a pixel (16
    // bits a channel, the widest these formats decode to), and the
    // conversion to blue, green, red goes a band of rows at a time, so that
    // the whole picture is never held twice.
    void decodeInto(WorkingCopy& working)
    {
        constexpr std::int64_t kWidestPixel = 8;
        const std::int64_t decoded = std::int64_t(width()) * height() * kWidestPixel;
        if (decoded > physicalMemory())
            throw UserError(messages::outOfMemory());
        // Qt's limit is the process's: set for this read only.
        struct AllocationLimit {
            const int before = QImageReader::allocationLimit();
            explicit AllocationLimit(std::int64_t bytes)
            {
                QImageReader::setAllocationLimit(int(std::min<std::int64_t>(bytes / kMiB + 1, 1 << 30)));
            }
            ~AllocationLimit() { QImageReader::setAllocationLimit(before); }
        };
        const QImage image = [&] {
            const AllocationLimit limit(decoded);
            return reader_.read();
        }();
        if (image.isNull())
            throw UserError(messages::cannotDecode(source_, reader_.error() == QImageReader::UnsupportedFormatError));
        if (image.size() != size_)
            throw UserError(messages::cannotDecode(source_, false));
        // The conversion owns pictures, which the guard's jump would skip,
        // so it does not run under the guard: every page is touched under
        // it first.
        touchEveryPage(working);
        const CanonicalPixels copy = working.pixels();
        const std::size_t rowBytes = std::size_t(copy.rowBytes());
        if (image.format() == QImage::Format_BGR888) {
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(copy.rowFromTop(y), image.constScanLine(y), rowBytes);
            return;
        }
        constexpr int kBand = 64;
        for (int top = 0; top < image.height(); top += kBand) {
            const int rows = std::min(kBand, image.height() - top);
            QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
            band.setColorTable(image.colorTable());
            const QImage converted = band.convertToFormat(QImage::Format_BGR888);
            if (converted.isNull())
                throw UserError(messages::outOfMemory());
            for (int y = 0; y < rows; ++y)
                std::memcpy(copy.rowFromTop(top + y), converted.constScanLine(y), rowBytes);
        }
    }

private:
    QImageReader reader_;
    QString source_;
    QSize size_;
};

} // namespace

// What the headers told, kept from the quick first look to the read.
struct PictureImport::Reading {
    explicit Reading(const QString& name) : source(name), file(toStatePath(name)) {}
    QString source;
    // The one open of the user's file: every decoder reads through it.
    BitmapSource file;
    BitmapHeaders headers;
    // A foreign picture: the file itself through Qt, or the stream inside
    // a bitmap.
    QFile device;
    QByteArray stream;
    QBuffer buffer;
    std::unique_ptr<ForeignPicture> foreign;
    std::int64_t width = 0, height = 0;
};

PictureImport::PictureImport(const QString& source)
{
    reportingBitmapErrors([&] {
        reading_ = std::make_unique<Reading>(source);
        Reading& r = *reading_;
        if (!hasBitmapSignature(r.file)) {
            if (!r.device.open(r.file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                throw UserError(messages::cannotDecode(source, true));
            r.foreign = std::make_unique<ForeignPicture>(&r.device, QByteArray(), source);
        } else if (r.headers = readBitmapHeaders(r.file); r.headers.embedded != BitmapHeaders::Embedded::None) {
            r.stream = QByteArray(qsizetype(r.headers.streamSize), Qt::Uninitialized);
            r.file.read(r.headers.streamOffset, r.stream.data(), std::size_t(r.stream.size()));
            r.buffer.setBuffer(&r.stream);
            r.foreign = std::make_unique<ForeignPicture>(
                &r.buffer, r.headers.embedded == BitmapHeaders::Embedded::Jpeg ? "jpeg" : "png", source);
        }
        r.width = r.foreign ? r.foreign->width() : r.headers.width;
        r.height = r.foreign ? r.foreign->height() : r.headers.height;
    });
}

PictureImport::~PictureImport() = default;

std::int64_t PictureImport::copyBytes() const { return bmp::canonicalFileSize(reading_->width, reading_->height); }

std::int64_t PictureImport::fileBytes() const { return reading_->file.size(); }

bool PictureImport::needsApproval() const { return copyBytes() <= bmp::kLargestFile; } // too large is refused below

std::unique_ptr<WorkingCopy> PictureImport::readInto(WorkingFiles& files, const QString& workPath,
                                                     WorkProgress* progress)
{
    return reportingBitmapErrors([&]() -> std::unique_ptr<WorkingCopy> {
        Reading& r = *reading_;
        if (progress)
            progress->setTotal(r.file.size());
        r.file.watch(progress);
        IncomingFile target(files);
        std::unique_ptr<WorkingCopy> copy
            = WorkingCopy::create(target.take(), toStatePath(workPath), int(r.width), int(r.height));
        if (r.foreign)
            r.foreign->decodeInto(*copy);
        else
            decodeIntoCopy(r.file, r.headers, *copy);
        r.file.watch(nullptr);
        if (progress)
            progress->stopIfAsked(); // the last piece read: nothing of it kept
        target.keep();
        return copy;
    });
}

std::unique_ptr<WorkingCopy> importPicture(const QString& source, WorkingFiles& files, const QString& workPath,
                                           const SizeApproval& mayTake)
{
    PictureImport picture(source);
    if (picture.needsApproval() && !mayTake(picture.copyBytes(), picture.fileBytes()))
        return nullptr;
    return picture.readInto(files, workPath, nullptr);
}

} // namespace vantrel
