#include "BatchPicture.h"

#include "BitmapWriter.h"
#include "ColourMapPass.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "InvertPass.h"
#include "PictureImport.h"
#include "ScanPass.h"

namespace vantrel {

BatchPicture::BatchPicture()
    : files_(WorkingFiles::runtimeDirFromEnvironment(), WorkingFiles::tempDirFromEnvironment())
{
}

BatchPicture::~BatchPicture()
{
    close();
    files_.remove();
}

void BatchPicture::open(const QString& source)
{
    close();
    files_.ensure();
    copy_ = importPicture(source, files_, files_.pathOf(WorkingFiles::kIncoming));
}

std::int64_t BatchPicture::bytes() const { return copy_->geometry().requiredFileSize(); }

std::int64_t BatchPicture::apply(const ColourMap& map)
{
    std::int64_t rewritten = 0;
    runGuarded(*copy_, [&] { rewritten = colourMapPass(copy_->file(), copy_->geometry(), map); });
    return rewritten;
}

void BatchPicture::invert()
{
    runGuarded(*copy_, [&] { invertPass(copy_->file(), copy_->geometry()); });
}

void BatchPicture::takeCensus(ColourCensus& census)
{
    runGuarded(*copy_, [&] { census.count(copy_->file(), copy_->geometry()); });
}

std::int64_t BatchPicture::distinctColours()
{
    auto state = std::make_unique<EditorState>();
    resetTable(*state);
    runGuarded(*copy_, [&] { scanPass(copy_->file(), copy_->geometry(), *state); });
    return state->Present.distinct();
}

void BatchPicture::save(const QString& target)
{
    reportingBitmapErrors(
        [&] { saveCopy(copy_->descriptor(), copy_->geometry().requiredFileSize(), toStatePath(target)); });
}

void BatchPicture::close() noexcept
{
    copy_.reset();
    files_.removeFile(WorkingFiles::kIncoming);
}

} // namespace vantrel
