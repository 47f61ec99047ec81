#include "ColourReplacement.h"

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "CoreBridge.h"
#include "ReplacePass.h"

#include <QFile>

#include <algorithm>

namespace vantrel {

namespace {

const QString kScratchName = QStringLiteral("Time.rgn");

// Positions of the first stored pixel's blue, green and red bytes.
constexpr OneBasedPos kFirstBlue = bitmap::PixelStart + 1;

// The scratch bitmap of one swatch, deleted on every way out.
struct ScratchFile {
    QString path;
    ~ScratchFile() { QFile::remove(path); }
};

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

bool imageIsOpen(const EditorState& s) { return !s.WorkPath.empty(); }

} // namespace

void swatchFocused(Editor& e, int index) { e.state.SelIndex = std::int16_t(index); }

void swatchClicked(Editor& e, int index)
{
    e.state.SelIndex = std::int16_t(index);
    DelColor(e);
}

void imagePick(Editor& e, ColourValue picked)
{
    if (!imageIsOpen(e.state))
        return;
    e.screen.setHolderColour(picked);
    const int shown = std::min<int>(e.state.ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        if (e.screen.swatchColour(i) == e.screen.holderColour()) {
            e.state.SelIndex = std::int16_t(i);
            DelColor(e);
        }
    }
}

void DelColor(Editor& e)
{
    EditorState& s = e.state;
    const int index = s.selectedIndex();
    if (!imageIsOpen(s) || index < 0 || index >= std::min<int>(s.ColorCount, kSwatchCount))
        return;

    const ColourValue old = e.screen.swatchColour(index);
    const ColourValue chosen = e.platform.chooseColour(old);
    if (chosen == old)
        return;

    const BusyScope busy(e.screen);
    SwatchRestore restore{e.screen, index, old};
    e.screen.setSwatchColour(index, chosen);

    // The new colour's bytes are taken from the swatch's face as written to
    // a bitmap, so they are what the picture format stores for it.
    const ScratchFile scratch{e.workDir.filePath(kScratchName)};
    e.platform.savePictureAsBitmap(e.screen.swatchImage(index), scratch.path);
    reportingBitmapErrors([&] {
        const BitmapFile face(toStatePath(scratch.path), BitmapFile::Access::Read);
        if (!face.holds(kFirstBlue, 3))
            throw BitmapError(BitmapError::Reason::CutShort, face.path(), "holds no pixel");
        s.NewB = face.readByte(kFirstBlue);
        s.NewG = face.readByte(kFirstBlue + 1);
        s.NewR = face.readByte(kFirstBlue + 2);
    });

    reportingBitmapErrors([&] {
        BitmapFile work(s.WorkPath, BitmapFile::Access::ReadWrite);
        requirePixelArray(work, s);
        replacePass(work, s, index);
    });
    restore.done = true;
    e.screen.showPicture(e.platform.loadPicture(fromStatePath(s.WorkPath)));
}

} // namespace vantrel
