#include "ColourReplacement.h"

#include "BitmapWriter.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "ReplacePass.h"
#include "ScreenUpdates.h"
#include "WorkingFiles.h"

#include <QImage>

#include <algorithm>
#include <unistd.h>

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
    int fd;
    ~ScratchFile()
    {
        ::close(fd);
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
        writeCanonicalBitmap(scratch.fd, toStatePath(path), face.width(), face.height(),
                             [&](std::int32_t fromBottom) { return face.constScanLine(face.height() - 1 - fromBottom); });
        const MappedFile written(scratch.fd, toStatePath(path), MappedFile::Access::Read);
        if (!written.spans(kFirstBlue, 3))
            throw BitmapError(BitmapError::Reason::CutShort, written.path(), "holds no pixel");
        return Bgr{written.readByte(kFirstBlue), written.readByte(kFirstBlue + 1), written.readByte(kFirstBlue + 2)};
    });
}

// The colours' bookkeeping once every pixel of step.from is step.to:
// listed, counted and present as such.
void recolourBookkeeping(EditorState& s, const Replacement& step)
{
    const ColourValue from = step.from.colour(), to = step.to.colour();
    s.Listed.erase(from);
    s.Listed.insert(to);
    s.Listed.setPixels(to, step.toPixelsBefore + step.pixels.size());
    s.Present.erase(from);
    s.Present.insert(to);
}

void showAfterStep(Editor& e)
{
    refreshSwatches(e);
    refreshHistoryState(e);
    e.screen.pictureChanged();
}

} // namespace

void swatchFocused(Editor& e, int index) { e.state.SelIndex = std::int16_t(index); }

void swatchClicked(Editor& e, int index)
{
    e.state.SelIndex = std::int16_t(index);
    DelColor(e);
}

void imagePick(Editor& e, ColourValue picked)
{
    if (!e.document.isOpen())
        return;
    e.screen.setHolderColour(picked);
    const int shown = std::min<int>(e.state.ColorCount, kSwatchCount);
    for (int i = 0; i < shown; ++i) {
        if (e.screen.swatchColour(i) == e.screen.holderColour()) {
            e.state.SelIndex = std::int16_t(i);
            DelColor(e);
            return;
        }
    }
    e.screen.showColourSummary(messages::noSwatchFor(picked));
}

void DelColor(Editor& e)
{
    EditorState& s = e.state;
    const int index = s.selectedIndex();
    if (!e.document.isOpen() || index < 0 || index >= std::min<int>(s.ColorCount, kSwatchCount))
        return;

    const ColourValue old = e.screen.swatchColour(index);
    const ColourValue chosen = e.platform.chooseColour(old);
    if (chosen == old)
        return;

    const BusyScope busy(e.screen);
    WorkingCopy& copy = checkedWorkingCopy(e);
    SwatchRestore restore{e.screen, index, old};
    e.screen.setSwatchColour(index, chosen);
    const Bgr to = colourOfSwatchFace(e, index);
    s.NewB = to.b;
    s.NewG = to.g;
    s.NewR = to.r;

    Replacement step{Bgr::of(entryColour(s, index)), to, PixelSet(copy.geometry().pixelCount()),
                     s.Listed.contains(to.colour()), s.Present.contains(to.colour()), 0, TableSnapshot::of(s), {}};
    // The new colour's pixels before: known when it is listed, counted by
    // the pass when it is in the picture past a full table.
    const bool countNew = !step.toWasListed && step.toWasPresent;
    if (step.toWasListed)
        step.toPixelsBefore = s.Listed.pixels(to.colour());
    runGuarded(copy, [&] {
        replacePass(copy.file(), copy.geometry(), step.from, to, &step.pixels, countNew ? &step.toPixelsBefore : nullptr);
    });
    restore.done = true;

    // Every entry of the old colour stands for the pixels that now have
    // the new one.
    for (int i = 0; i < s.ColorCount; ++i)
        if (entryColour(s, i) == step.from.colour())
            setEntryColour(s, i, to.colour());
    recolourBookkeeping(s, step);
    step.after = TableSnapshot::of(s);
    if (step.pixels.size() > 0)
        e.document.history.push(std::move(step));
    showAfterStep(e);
}

void undoReplacement(Editor& e, const Replacement& step)
{
    WorkingCopy& copy = checkedWorkingCopy(e);
    runGuarded(copy, [&] { paintPass(copy.file(), copy.geometry(), step.pixels, step.from); });
    EditorState& s = e.state;
    step.before.restoreInto(s);
    const ColourValue from = step.from.colour(), to = step.to.colour();
    if (!step.toWasListed)
        s.Listed.erase(to);
    else
        s.Listed.setPixels(to, step.toPixelsBefore);
    s.Listed.insert(from);
    s.Listed.setPixels(from, step.pixels.size());
    if (!step.toWasPresent)
        s.Present.erase(to);
    s.Present.insert(from);
    showAfterStep(e);
}

void redoReplacement(Editor& e, const Replacement& step)
{
    WorkingCopy& copy = checkedWorkingCopy(e);
    runGuarded(copy, [&] { paintPass(copy.file(), copy.geometry(), step.pixels, step.to); });
    step.after.restoreInto(e.state);
    recolourBookkeeping(e.state, step);
    showAfterStep(e);
}

} // namespace vantrel
