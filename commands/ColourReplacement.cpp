#include "ColourReplacement.h"

#include "BitmapWriter.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "Replacement.h"
#include "WorkingFiles.h"

#include <QImage>

#include <algorithm>

namespace vantrel {

namespace {

// Position of the first stored pixel's blue byte; green and red follow.
constexpr OneBasedPos kFirstBlue = Geometry::kPixelArrayOffset + 1;

// Puts a swatch's old colour back unless the replacement went through.
struct SwatchRestore {
    Screen& screen;
    int index;
    ColourValue old;
    bool done = false;
    ~SwatchRestore()
    {
        if (!done)
            screen.setSwatchColour(index, old);
    }
};

// The scratch file, removed on every way out.
struct ScratchFile {
    WorkingFiles& files;
    FileDescriptor fd;
    ~ScratchFile()
    {
        fd.reset();
        files.removeFile(WorkingFiles::kScratch);
    }
};

// The new colour's bytes as the bitmap format stores them: the swatch's
// face written as a bitmap to the scratch file, and its first pixel read
// back.
Bgr colourOfSwatchFace(Editor& e, int index)
{
    const QImage face = e.screen.swatchImage(index).convertToFormat(QImage::Format_BGR888);
    const QString path = e.files.pathOf(WorkingFiles::kScratch);
    const ScratchFile scratch{e.files, e.files.createFile(WorkingFiles::kScratch)};
    return reportingBitmapErrors([&] {
        writeCanonicalBitmap(scratch.fd.get(), toStatePath(path), face.width(), face.height(),
                             [&](std::int32_t fromBottom) { return face.constScanLine(face.height() - 1 - fromBottom); });
        const MappedFile written(scratch.fd.get(), toStatePath(path), MappedFile::Access::Read);
        if (!written.spans(kFirstBlue, 3))
            throw BitmapError(BitmapError::Reason::CutShort, written.path(), "holds no pixel");
        return Bgr{written.readByte(kFirstBlue), written.readByte(kFirstBlue + 1), written.readByte(kFirstBlue + 2)};
    });
}

} // namespace

void swatchFocused(Editor& e, int index) { e.document.select(index); }

void swatchClicked(Editor& e, int index)
{
    e.document.select(index);
    DelColor(e);
}

void imagePick(Editor& e, ColourValue picked)
{
    if (!e.document.isOpen())
        return;
    e.screen.setHolderColour(picked);
    const int shown = std::min<int>(e.document.state().ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        if (e.screen.swatchColour(i) == e.screen.holderColour()) {
            e.document.select(i);
            DelColor(e);
            return;
        }
    }
    e.screen.showColourSummary(messages::noSwatchFor(picked));
}

void DelColor(Editor& e)
{
    const EditorState& s = e.document.state();
    const int index = s.selectedIndex();
    if (!e.document.isOpen() || index < 0 || index >= std::min<int>(s.ColorCount, kSwatchCount))
        return;

    const ColourValue old = e.screen.swatchColour(index);
    const ColourValue chosen = e.platform.chooseColour(old);
    if (chosen == old)
        return;

    const BusyScope busy(e.screen);
    // Checked before the scratch file is written in the working folder.
    e.document.checkedCopy();
    SwatchRestore restore{e.screen, index, old};
    e.screen.setSwatchColour(index, chosen);
    const Bgr to = colourOfSwatchFace(e, index);
    e.document.apply(std::make_unique<Replacement>(Bgr::of(entryColour(s, index)), to));
    restore.done = true;
}

} // namespace vantrel
