// The Open road on arbitrary bytes written as a file: the picture read into
// a new working copy in a private working folder (the project's reader for
// bitmaps, Qt's decoders for other content and for streams inside a
// bitmap), then the geometry read and the scan over the working copy. The
// import may refuse the file with a message naming it, and leaves nothing
// in the folder then; once it has accepted one, the working copy must be a
// canonical bitmap whose geometry the import gave, every later step must
// succeed, the same file must import to the same bytes again, and the
// input must be left as it was. Anything else aborts the run so that
// libFuzzer keeps the input.

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "Geometry.h"
#include "PictureImport.h"
#include "ScanPass.h"
#include "UserError.h"
#include "WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantrel;

namespace {

[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_open: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

// The input file and the working folder's base, in a folder of their own
// under TMPDIR.
struct Files {
    QTemporaryDir folder;
    QString input = folder.filePath(QStringLiteral("input.bmp"));
    QString base = folder.filePath(QStringLiteral("base"));
};

Files& files()
{
    static Files& made = *new Files;
    if (!made.folder.isValid() || !QDir().mkpath(made.base))
        fault("cannot make a folder for the files");
    QFile::setPermissions(made.base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return made;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The working copy the import makes of the input, read back whole; a null
// array when the import refused it. `folder` holds nothing else after.
QByteArray imported(WorkingFiles& folder, const QString& input)
{
    const QString workPath = folder.pathOf(WorkingFiles::kWorkingCopy);
    std::unique_ptr<WorkingCopy> copy;
    try {
        // A header may declare any size up to 4 GiB in a file of a few
        // bytes (a run-length coded picture), and two imports of it, read
        // back whole, would pass the memory limit: working copies over
        // 64 MiB are declined, as a user may decline them, before anything
        // is made or decoded.
        constexpr std::int64_t kLargestWorkingCopy = std::int64_t(64) << 20;
        copy = importPicture(input, folder, workPath, [](std::int64_t copyBytes, std::int64_t) {
            return copyBytes <= kLargestWorkingCopy;
        });
        if (!copy)
            return {};
    } catch (const UserError& refused) {
        if (!refused.message().contains(input))
            fault("a refusal does not name the file", refused.message());
        if (QDir(folder.folderPath()).entryList(QDir::Files).filter(QStringLiteral(".rgn")).size() != 0)
            fault("a refused file left a working copy behind");
        return {};
    }
    const MappedFile& file = copy->file();
    const QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    EditorState s;
    resetTable(s);
    try {
        const Geometry g = readGeometry(file);
        if (!(g == copy->geometry()) || file.size() != g.requiredFileSize()
            || file.size() != bmp::canonicalFileSize(g.width(), g.ImgHeight))
            fault("the working copy is not the canonical bitmap of its geometry");
        scanPass(file, g, s);
    } catch (const BitmapError& refused) {
        fault("the working copy was refused", QString::fromStdString(refused.what()));
    }
    if (s.ColorCount < 1)
        fault("the scan listed no colour");
    folder.removeFile(WorkingFiles::kIncoming);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's decoders need an application, which the offscreen platform
    // gives without a display; Qt gets arguments of its own so that it
    // takes none of libFuzzer's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_open";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Files& f = files();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile input(f.input);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate) || input.write(bytes) != bytes.size())
            fault("cannot write the input file");
    }
    WorkingFiles folder(QFile::encodeName(f.base).toStdString());
    folder.ensure();
    const QByteArray first = imported(folder, f.input);
    if (!first.isNull() && imported(folder, f.input) != first)
        fault("the same file imported to other bytes");
    if (bytesOf(f.input) != bytes)
        fault("the input file was changed");
    return 0;
}
