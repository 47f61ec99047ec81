#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

namespace vantrel {

// The folder the artwork goes to. Every write makes the folders on the way
// to its file, prints one line (the name, the pixel size, the bytes) and,
// when it fails, says why on the error stream and is counted, so that one
// file that cannot be written does not keep the others from being drawn.
// Names are relative to the folder and use '/'.
class AssetFolder {
public:
    explicit AssetFolder(const QString& root);

    // A 24-bit bitmap in the program's canonical layout, the only one its
    // buttons are loaded from.
    void writeBitmap(const QString& name, const QImage& picture);
    void writePng(const QString& name, const QImage& picture);
    void writeFile(const QString& name, const QByteArray& bytes);

    bool allWritten() const { return failures_ == 0; }

private:
    // The full path of `name`, its folder made; empty (and counted as a
    // failure) when the folder cannot be made.
    QString preparePath(const QString& name);
    void reportWritten(const QString& name, QSize pixels, const QString& path);
    void reportFailure(const QString& name, const QString& why);

    QDir root_;
    int failures_ = 0;
};

} // namespace vantrel
