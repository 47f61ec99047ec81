#include "ColourReplacement.h"

#include "BitmapWriter.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "ReachedColours.h"
#include "Replacement.h"
#include "SimilarPass.h"
#include "SimilarReplacement.h"
#include "WorkingFiles.h"

#include <QImage>

#include <algorithm>
#include <optional>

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
    FileDescriptor fd;
    ~ScratchFile()
    {
        fd.reset();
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
        writeCanonicalBitmap(scratch.fd.get(), toStatePath(path), face.width(), face.height(),
                             [&](std::int32_t fromBottom) { return face.constScanLine(face.height() - 1 - fromBottom); });
        const MappedFile written(scratch.fd.get(), toStatePath(path), MappedFile::Access::Read);
        if (!written.spans(kFirstBlue, 3))
            throw BitmapError(BitmapError::Reason::CutShort, written.path(), "holds no pixel");
        return Bgr{written.readByte(kFirstBlue), written.readByte(kFirstBlue + 1), written.readByte(kFirstBlue + 2)};
    });
}

// The marks of a preview, taken away on every way out.
class PreviewShown {
public:
    explicit PreviewShown(Screen& screen) : screen_(screen) {}
    ~PreviewShown() { end(); }
    PreviewShown(const PreviewShown&) = delete;
    PreviewShown& operator=(const PreviewShown&) = delete;

    void show(const SimilarColours& similar, const QString& text)
    {
        screen_.showSimilarPreview(&similar, text);
        shown_ = true;
    }
    void end()
    {
        if (shown_)
            screen_.showSimilarPreview(nullptr, QString());
        shown_ = false;
    }

private:
    Screen& screen_;
    bool shown_ = false;
};

// Asks for a new colour for every pixel of colour `from` (shown on `face`
// while the dialog starts at its colour) and has the document replace
// them in one pass: the colour alone, or with a tolerance every colour
// within it, whose pixels are marked on the picture, and counted in the
// status line, while the dialog is open.
void replaceColour(Editor& e, ColourValue from, ColourFace face)
{
    const Similarity similarity = e.screen.similarity();
    std::optional<SimilarColours> reach;
    PreviewShown preview(e.screen);
    if (similarity.percent > 0) {
        ColourMap picked;
        picked.add(Bgr::of(from), Bgr::of(from));
        const auto way = similarity.keepShading ? SimilarColours::Way::KeepShading : SimilarColours::Way::Flat;
        reach.emplace(picked, SimilarColours::reachOf(similarity.percent), way);
        std::int64_t pixels = 0, colours = 0;
        e.document.read([&](const WorkingCopy& copy) {
            runGuarded(copy, [&] { pixels = countSimilar(copy.file(), copy.geometry(), *reach, Counted::Reached); });
            forEachReached(e.document.state().Present, *reach, [&](ColourValue, ColourValue) { ++colours; }, true);
        });
        preview.show(*reach, messages::similarPreview(pixels, colours));
    }
    const ColourValue chosen = e.platform.chooseColour(face.old);
    if (chosen == face.old)
        return;
    preview.end();

    // Checked before the scratch file is written in the working folder.
    e.document.checkedCopy();
    face.show(chosen);
    const Bgr to = colourOfFace(e, face);
    if (reach) {
        ColourMap map;
        map.add(Bgr::of(from), to);
        e.document.apply(std::make_unique<SimilarReplacement>(SimilarColours(map, reach->reach(), reach->way())));
    } else {
        e.document.apply(std::make_unique<Replacement>(Bgr::of(from), to));
    }
    face.done = true;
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
    // A colour past the swatches, or past the table: the holder shows it.
    replaceColour(e, picked, ColourFace{e.screen, kHolder, picked});
}

void DelColor(Editor& e)
{
    const EditorState& s = e.document.state();
    const int index = s.selectedIndex();
    if (!e.document.isOpen() || index < 0 || index >= std::min<int>(s.ColorCount, kSwatchCount))
        return;
    replaceColour(e, entryColour(s, index), ColourFace{e.screen, index, e.screen.swatchColour(index)});
}

} // namespace vantrel
