// The Open road on arbitrary bytes written as a file: the picture load
// (the plain 24-bit reader or Qt's decoders), the 24-bit working copy
// written from the loaded picture, and the geometry read and scan over that
// copy. The load may refuse the file with a message; once it has accepted
// one, every later step must succeed, the working copy must read back as
// the very picture loaded (the display shows what the working copy holds),
// and the input file must be left as it was. Anything else aborts the run
// so that libFuzzer keeps the input.

#include "BitmapError.h"
#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "BitmapWriter.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "PictureReader.h"
#include "UserError.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vantrel;

namespace {

[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_open: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

// The input file and the working copy, in a folder of their own under
// TMPDIR.
struct Files {
    QTemporaryDir folder;
    QString input = folder.filePath(QStringLiteral("input.bmp"));
    QString work = folder.filePath(QStringLiteral("Q.rgn"));
};

Files& files()
{
    static Files& made = *new Files;
    if (!made.folder.isValid())
        fault("cannot make a folder for the files");
    return made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The window's own platform is not needed, only Qt's decoders, which
    // the offscreen platform provides without a display. Qt gets arguments
    // of its own so that it takes none of libFuzzer's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_open";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // The program raises Qt's decoding limit to 4096 MB so that very large
    // pictures open. Here it stays low: a header may declare any size, and
    // a decode of 64 MB at most keeps every run quick and well inside the
    // memory limit, while the limit's refusal is still exercised.
    QImageReader::setAllocationLimit(64);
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

    QImage picture;
    try {
        picture = readPicture(f.input);
    } catch (const UserError& refused) {
        if (!refused.message().contains(f.input))
            fault("a refusal does not name the file", refused.message());
        return 0;
    }
    if (picture.isNull() || picture.format() != QImage::Format_BGR888)
        fault("the load gave no 24-bit picture");

    try {
        writeBitmap24(picture, f.work);
    } catch (const UserError& failed) {
        fault("the working copy could not be written", failed.message());
    }

    static EditorState& s = *new EditorState;
    resetTable(s);
    s.ColorCount = 0;
    try {
        const BitmapFile work(toStatePath(f.work), BitmapFile::Access::Read);
        readGeometry(work, s);
        if (s.RowBytes != picture.width() * 3 || s.ImgHeight != picture.height())
            fault("the working copy's geometry is not the picture's");
        scanPass(work, s);
    } catch (const BitmapError& refused) {
        fault("the working copy was refused", QString::fromStdString(refused.what()));
    }
    if (s.ColorCount < 1)
        fault("the scan listed no colour");

    try {
        if (readPicture(f.work) != picture)
            fault("the working copy does not read back as the loaded picture");
    } catch (const UserError& refused) {
        fault("the working copy cannot be read back", refused.message());
    }

    QFile input(f.input);
    if (!input.open(QIODevice::ReadOnly) || input.readAll() != bytes)
        fault("the input file was changed");
    return 0;
}
