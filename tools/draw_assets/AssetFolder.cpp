/*
 * Stores finished pictures and raw bytes as files under one root folder. Each write first resolves
 * its path and returns at once if that comes back empty, because the failure has already been
 * reported and counted by then. Otherwise it stores the data and reports the outcome. The failure
 * counter is the only state that changes between calls, so writes can come in any order.
 */
#include "AssetFolder.h"

#include "BitmapError.h"
#include "BitmapWriter.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantrel {

namespace {

// Applies only when the file is created, and the process umask can narrow it: umask 077 leaves
// 0600.
constexpr mode_t kReadableByAll = 0644;

} // namespace

AssetFolder::AssetFolder(const QString& root)
    : root_(root)
{
}

void AssetFolder::writeBitmap(const QString& name, const QImage& picture)
{
    const QString path = preparePath(name);
    if (path.isEmpty())
        return;
    // Format_BGR888 holds each row as the blue, green, red bytes the
    // bitmap stores, so the rows go to the writer as they lie.
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    const std::string nativePath = QFile::encodeName(path).toStdString();
    const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kReadableByAll);
    if (fd < 0) {
        reportFailure(name, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    try {
        writeCanonicalBitmap(fd, nativePath, rows.width(), rows.height(),
                             [&rows](std::int32_t fromBottom) { return rows.constScanLine(rows.height() - 1 - fromBottom); });
    } catch (const BitmapError& error) {
        ::close(fd);
        reportFailure(name, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Some file systems report a failed write only on close, so success is not reported before it.
    if (::close(fd) != 0) {
        reportFailure(name, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    reportWritten(name, picture.size(), path);
}

void AssetFolder::writePng(const QString& name, const QImage& picture)
{
    const QString path = preparePath(name);
    if (path.isEmpty())
        return;
    QImageWriter writer(path, "png");
    if (!writer.write(picture)) {
        reportFailure(name, writer.errorString());
        return;
    }
    reportWritten(name, picture.size(), path);
}

void AssetFolder::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = preparePath(name);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file that replaces the target on commit, so a failure leaves
    // an earlier file intact. A short write stops the chain before the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reportFailure(name, file.errorString());
        return;
    }
    reportWritten(name, QSize(), path);
}

QString AssetFolder::preparePath(const QString& name)
{
    const QString path = root_.filePath(name);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reportFailure(name, QStringLiteral("cannot make the folder %1").arg(folder));
        return QString();
    }
    return path;
}

void AssetFolder::reportWritten(const QString& name, QSize pixels, const QString& path)
{
    // A default QSize is -1 x -1, hence invalid, which leaves the column blank for files without
    // pixels.
    const QString size = pixels.isValid() ? QStringLiteral("%1 x %2").arg(pixels.width()).arg(pixels.height()) : QString();
    std::printf("%-52s %11s %8lld bytes\n", qPrintable(name), qPrintable(size), QFileInfo(path).size());
}

void AssetFolder::reportFailure(const QString& name, const QString& why)
{
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(root_.filePath(name)), qPrintable(why));
    ++failures_;
}

} // namespace vantrel
