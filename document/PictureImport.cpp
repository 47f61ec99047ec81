#include "PictureImport.h"

#include "BitmapLayout.h"
#include "BitmapReader.h"
#include "IconBitmap.h"
#include "IconDirectory.h"
#include "ImageReaderWarnings.h"
#include "CoreBridge.h"
#include "MappingGuard.h"
#include "PlainPbm.h"
#include "SizeLimits.h"
#include "Messages.h"
#include "UserError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <mutex>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace vantrel {

namespace {

// A new file in the working folder for the user's picture `source`,
// removed unless the import succeeds.
class IncomingFile {
public:
    IncomingFile(WorkingFiles& files, const std::string& name, const QString& source)
        : files_(files), name_(name), fd_(files.createFileFor(name, source))
    {
    }
    ~IncomingFile()
    {
        fd_.reset();
        if (!kept_)
            files_.removeFile(name_);
    }
    // The descriptor, handed over to the working copy.
    FileDescriptor take() { return std::move(fd_); }
    void keep() { kept_ = true; }

private:
    WorkingFiles& files_;
    std::string name_;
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

// Qt's limit on what one image read may allocate belongs to the process,
// and is read by every read on every thread: it is set once, before the
// first foreign decode, to the bound each decode is checked against before
// it starts (the machine's memory), and never changed after, so that no
// decode can lower it under another running at once.
void allowDecodesUpToMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(int(std::min<std::int64_t>(physicalMemory() / kMiB + 1, 1 << 30)));
    });
}

// Writes a zero into every page of the fresh mapping past the first, so
// that a page the file system cannot back after all faults here, under
// the guard, as an error rather than the end of the program. Past the
// header, which the first page holds and which is written already, the
// fresh copy is all zeros; a write alone faults each page once, where a
// read before it would fault it twice.
void touchEveryPage(const MappedFile& file, std::int64_t from)
{
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    guardMapping(file, [&] {
        for (std::int64_t at = from; at < file.size(); at += page)
            *static_cast<volatile std::uint8_t*>(file.data(at)) = 0;
    });
}

void touchEveryPage(WorkingCopy& copy)
{
    touchEveryPage(copy.file(), std::max<long>(::sysconf(_SC_PAGESIZE), bmp::kCanonicalHeaderSize));
}

// The transparency of the picture being read, made only when the file
// has an alpha channel, and kept only when some pixel is not fully opaque.
class IncomingAlpha {
public:
    IncomingAlpha(WorkingFiles& files, const QString& workPath, const QString& source)
        : files_(files), workPath_(workPath), source_(source)
    {
    }

    // The plane for a picture of width x height, its pages touched under
    // the guard.
    const AlphaRows* make(std::int32_t width, std::int32_t height)
    {
        file_.emplace(files_, WorkingFiles::kIncomingAlpha, source_);
        plane_ = AlphaPlane::create(file_->take(), toStatePath(workPath_), width, height);
        touchEveryPage(plane_->file(), 0);
        rows_ = plane_->rows();
        return &rows_;
    }
    // Gives the plane to `copy` when it has a pixel that is not opaque;
    // otherwise it goes, and the picture is opaque.
    void finish(WorkingCopy& copy)
    {
        if (!plane_ || !hasTranslucentPixel(rows_))
            return;
        copy.setAlpha(std::move(plane_));
        file_->keep();
    }

private:
    WorkingFiles& files_;
    QString workPath_;
    QString source_;
    std::optional<IncomingFile> file_;
    std::unique_ptr<AlphaPlane> plane_;
    AlphaRows rows_;
};

// The reader's decode into the fresh mapping. The decoder owns buffers,
// which the guard's jump would skip, so it does not run under the guard:
// every page is touched under it first.
void decodeIntoCopy(const BitmapSource& file, const BitmapHeaders& headers, WorkingCopy& copy, IncomingAlpha& alpha)
{
    touchEveryPage(copy);
    const CanonicalPixels rows = copy.pixels();
    decodePixels(file, headers, rows, headers.hasAlpha ? alpha.make(rows.width, rows.height) : nullptr);
}

// The resolution Qt read from a foreign picture's file. Where the file
// says none, Qt leaves the picture at the default every new image gets;
// that reads as the file saying nothing.
bmp::Resolution resolutionOf(const QImage& image)
{
    static const QImage fresh(1, 1, QImage::Format_Mono);
    const int x = image.dotsPerMeterX() == fresh.dotsPerMeterX() ? 0 : image.dotsPerMeterX();
    const int y = image.dotsPerMeterY() == fresh.dotsPerMeterY() ? 0 : image.dotsPerMeterY();
    return bmp::Resolution::of(x, y);
}

// Whether the file starts as an icon or cursor directory of no images: six
// bytes that other formats start with too (an uncompressed TGA does), and
// that would be taken for an icon that cannot be read. No picture of a
// known format, rather than a damaged one.
bool holdsNoIcon(const BitmapSource& file)
{
    if (file.size() < 6)
        return false;
    std::uint8_t start[6];
    file.read(0, start, sizeof start);
    return start[0] == 0 && start[1] == 0 && (start[2] == 1 || start[2] == 2) && start[3] == 0 && start[4] == 0
        && start[5] == 0;
}

// A foreign picture, read by Qt from `device` (the user's file opened
// once, or the stream inside a bitmap), straight into the working copy.
class ForeignPicture {
public:
    ForeignPicture(QIODevice* device, const QByteArray& format, const QString& source)
        : reader_(device, format), source_(source), ownResolution_(format.isEmpty())
    {
        // Some decoders hold the whole picture to tell its size: the limit
        // goes before them, so that a picture too large for it is refused
        // by its size below, not taken for one of no known format.
        allowDecodesUpToMemory();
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
    void decodeInto(WorkingCopy& working, IncomingAlpha& alpha)
    {
        constexpr std::int64_t kWidestPixel = 8;
        const std::int64_t decoded = std::int64_t(width()) * height() * kWidestPixel;
        if (decoded > physicalMemory())
            throw UserError(messages::outOfMemory());
        ImageReaderWarnings warnings;
        const QImage image = reader_.read();
        // A picture whose data ended early would open with a part of it
        // made up: refused as damaged, as a bitmap cut short is.
        if (warnings.dataEndedEarly())
            throw UserError(messages::cannotDecode(source_, false));
        if (image.isNull())
            throw UserError(messages::cannotDecode(source_, reader_.error() == QImageReader::UnsupportedFormatError));
        if (image.size() != size_)
            throw UserError(messages::cannotDecode(source_, false));
        // A stream inside a bitmap goes by the bitmap's resolution.
        if (ownResolution_)
            working.setResolution(resolutionOf(image));
        // The conversion owns pictures, which the guard's jump would skip,
        // so it does not run under the guard: every page is touched under
        // it first.
        touchEveryPage(working);
        const CanonicalPixels copy = working.pixels();
        const std::size_t rowBytes = std::size_t(copy.rowBytes());
        if (image.hasAlphaChannel()) {
            // 4 bytes a pixel of blue, green, red and alpha (unpremultiplied),
            // split into the colours and the plane.
            const AlphaRows plane = *alpha.make(copy.width, copy.height);
            inBands(image, QImage::Format_ARGB32, [&](const std::uint8_t* from, int y) {
                std::uint8_t* bgr = copy.rowFromTop(y);
                std::uint8_t* a = plane.rowFromTop(y);
                for (int x = 0; x < image.width(); ++x) {
                    std::memcpy(bgr + 3 * x, from + 4 * x, 3);
                    a[x] = from[4 * x + 3];
                }
            });
            return;
        }
        if (image.format() == QImage::Format_BGR888) {
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(copy.rowFromTop(y), image.constScanLine(y), rowBytes);
            return;
        }
        inBands(image, QImage::Format_BGR888,
                [&](const std::uint8_t* from, int y) { std::memcpy(copy.rowFromTop(y), from, rowBytes); });
    }

private:
    // Hands each row of `image`, converted to `format`, to take(row, y),
    // converting a band of rows at a time.
    template <typename Take>
    static void inBands(const QImage& image, QImage::Format format, Take&& take)
    {
        constexpr int kBand = 64;
        for (int top = 0; top < image.height(); top += kBand) {
            const int rows = std::min(kBand, image.height() - top);
            QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
            band.setColorTable(image.colorTable());
            const QImage converted = band.convertToFormat(format);
            if (converted.isNull())
                throw UserError(messages::outOfMemory());
            for (int y = 0; y < rows; ++y)
                take(converted.constScanLine(y), top + y);
        }
    }

    QImageReader reader_;
    QString source_;
    bool ownResolution_;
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
    // A plain PBM, and an icon's 32-bit bitmap, read by the project's own
    // readers.
    std::optional<PlainPbmHeaders> plainPbm;
    std::optional<IconBitmap> icon;
    std::int64_t width = 0, height = 0;
};

PictureImport::PictureImport(const QString& source)
{
    reportingBitmapErrors([&] {
        reading_ = std::make_unique<Reading>(source);
        Reading& r = *reading_;
        if (holdsNoIcon(r.file))
            throw UserError(messages::cannotDecode(source, true));
        if (hasPlainPbmSignature(r.file)) {
            r.plainPbm = readPlainPbmHeaders(r.file);
        } else if (r.icon = iconBitmapOf(r.file); r.icon) {
        } else if (!hasBitmapSignature(r.file)) {
            // An icon whose directory and images disagree on their sizes
            // goes to Qt with the images' own, as other decoders read it.
            if (const auto mended = iconWithSizesOfItsImages(r.file)) {
                r.stream = QByteArray(reinterpret_cast<const char*>(mended->data()), qsizetype(mended->size()));
                r.buffer.setBuffer(&r.stream);
                r.foreign = std::make_unique<ForeignPicture>(&r.buffer, QByteArray(), source);
            } else {
                if (!r.device.open(r.file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                    throw UserError(messages::cannotDecode(source, true));
                r.foreign = std::make_unique<ForeignPicture>(&r.device, QByteArray(), source);
            }
        } else if (r.headers = readBitmapHeaders(r.file); r.headers.embedded != BitmapHeaders::Embedded::None) {
            r.stream = QByteArray(qsizetype(r.headers.streamSize), Qt::Uninitialized);
            r.file.read(r.headers.streamOffset, r.stream.data(), std::size_t(r.stream.size()));
            r.buffer.setBuffer(&r.stream);
            r.foreign = std::make_unique<ForeignPicture>(
                &r.buffer, r.headers.embedded == BitmapHeaders::Embedded::Jpeg ? "jpeg" : "png", source);
        }
        if (r.foreign) {
            r.width = r.foreign->width(), r.height = r.foreign->height();
            // Told about the user's file, as a bitmap's size is, before the
            // working copy is made.
            checkedCanonicalFileSize(r.width, r.height, r.file.path());
        } else if (r.plainPbm)
            r.width = r.plainPbm->width, r.height = r.plainPbm->height;
        else if (r.icon)
            r.width = r.icon->width, r.height = r.icon->height;
        else
            r.width = r.headers.width, r.height = r.headers.height;
    });
}

PictureImport::~PictureImport() = default;

std::int64_t PictureImport::copyBytes() const { return bmp::canonicalFileSize(reading_->width, reading_->height); }

std::int64_t PictureImport::fileBytes() const { return reading_->file.size(); }

bool copyNeedsApproval(std::int64_t copyBytes, std::int64_t fileBytes)
{
    constexpr std::int64_t kLargeCopy = std::int64_t(256) << 20;
    constexpr std::int64_t kGrowth = 64;
    return copyBytes > kLargeCopy && copyBytes > kGrowth * fileBytes;
}

bool PictureImport::needsApproval() const { return copyBytes() <= bmp::kLargestFile; } // too large is refused below

std::unique_ptr<WorkingCopy> PictureImport::readInto(WorkingFiles& files, const QString& workPath,
                                                     WorkProgress* progress)
{
    Reading& r = *reading_;
    return reportingBitmapErrors([&]() -> std::unique_ptr<WorkingCopy> {
        if (progress)
            progress->setTotal(r.file.size());
        r.file.watch(progress);
        IncomingFile target(files, WorkingFiles::kIncoming, r.source);
        IncomingAlpha alpha(files, files.pathOf(WorkingFiles::kAlphaPlane), r.source);
        std::unique_ptr<WorkingCopy> copy;
        try {
            copy = WorkingCopy::create(target.take(), toStatePath(workPath), int(r.width), int(r.height),
                                       r.headers.resolution);
            if (r.foreign) {
                r.foreign->decodeInto(*copy, alpha);
            } else if (r.plainPbm) {
                touchEveryPage(*copy);
                decodePlainPbm(r.file, *r.plainPbm, copy->pixels());
            } else if (r.icon) {
                touchEveryPage(*copy);
                decodeIconBitmap(r.file, *r.icon, copy->pixels(), *alpha.make(int(r.width), int(r.height)));
            } else
                decodeIntoCopy(r.file, r.headers, *copy, alpha);
        } catch (const BitmapError& error) {
            // The working copy is the program's own: a failure to write it
            // is told about the user's picture, by its true reason.
            if (error.reason() == BitmapError::Reason::NoRoom)
                throw UserError(messages::workingCopyNotMade(r.source, error), UserError::Cause::NoRoom);
            if (error.reason() == BitmapError::Reason::WriteFailed)
                throw UserError(messages::workingCopyNotMade(r.source, error));
            throw;
        }
        r.file.watch(nullptr);
        if (progress)
            progress->stopIfAsked(); // the last piece read: nothing of it kept
        alpha.finish(*copy);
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
