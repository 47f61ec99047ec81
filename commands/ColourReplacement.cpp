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

// Where the chosen colour is shown while the replacement runs: swatch
// `index`, or the hidden holder (index kHolder) for a colour without a
// swatch. Its old colour comes back unless the replacement went through.
constexpr int kHolder = -1;
struct ColourFace {
    Screen& screen;
    int index;
    ColourValue old;
    bool done = false;
    void show(ColourValue c) const
    {
        index == kHolder ? screen.setHolderColour(c) : screen.setSwatchColour(index, c);
    }
    QImage image() const { return index == kHolder ? screen.holderImage() : screen.swatchImage(index); }
    ~ColourFace()
    {
        if (!done)
            show(old);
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

// The new colour's bytes as the bitmap format stores them: the face that
// shows it written as a bitmap to the scratch file, and its first pixel
// read back.
Bgr colourOfFace(Editor& e, const ColourFace& shown)
{
    const QImage face = shown.image().convertToFormat(QImage::Format_BGR888);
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
    // The entries of the old colour now stand for the new one.
    if (step.fromWasListed) {
        s.Listed.erase(from);
        s.Listed.insert(to);
    }
    if (s.Listed.contains(to))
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

// Asks for a new colour for every pixel of colour `from` (shown on `face`
// while the dialog starts at its colour) and rewrites them in one pass.
void replaceColour(Editor& e, ColourValue from, ColourFace face)
{
    EditorState& s = e.state;
    const ColourValue chosen = e.platform.chooseColour(face.old);
    if (chosen == face.old)
        return;

    const BusyScope busy(e.screen);
    WorkingCopy& copy = checkedWorkingCopy(e);
    face.show(chosen);
    const Bgr to = colourOfFace(e, face);
    s.NewB = to.b;
    s.NewG = to.g;
    s.NewR = to.r;

    Replacement step{Bgr::of(from), to, PixelSet(copy.geometry().pixelCount()),
                     s.Listed.contains(to.colour()), s.Present.contains(to.colour()), 0, TableSnapshot::of(s), {},
                     s.Listed.contains(from)};
    // The new colour's pixels before: known when it is listed, counted by
    // the pass when it is in the picture past a full table.
    const bool countNew = !step.toWasListed && step.toWasPresent;
    if (step.toWasListed)
        step.toPixelsBefore = s.Listed.pixels(to.colour());
    runGuarded(copy, [&] {
        replacePass(copy.file(), copy.geometry(), step.from, to, &step.pixels, countNew ? &step.toPixelsBefore : nullptr);
    });
    face.done = true;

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
    // A colour past the swatches, or past the table: the holder shows it.
    replaceColour(e, picked, ColourFace{e.screen, kHolder, picked});
}

void DelColor(Editor& e)
{
    EditorState& s = e.state;
    const int index = s.selectedIndex();
    if (!e.document.isOpen() || index < 0 || index >= std::min<int>(s.ColorCount, kSwatchCount))
        return;
    replaceColour(e, entryColour(s, index), ColourFace{e.screen, index, e.screen.swatchColour(index)});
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
    if (step.fromWasListed) {
        s.Listed.insert(from);
        s.Listed.setPixels(from, step.pixels.size());
    }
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
