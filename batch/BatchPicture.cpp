#include "BatchPicture.h"

#include "ColourMapping.h"
#include "CoreBridge.h"
#include "Inversion.h"
#include "SimilarReplacement.h"

namespace vantrel {

BatchPicture::BatchPicture()
    : files_(WorkingFiles::runtimeDirFromEnvironment(), WorkingFiles::tempDirFromEnvironment()), document_(files_)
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
    document_.open(source);
}

std::int64_t BatchPicture::bytes() const { return document_.geometry().requiredFileSize(); }

std::int64_t BatchPicture::apply(const ColourMap& map)
{
    document_.apply(std::make_unique<ColourMapping>(map));
    // Each picture's history starts empty: an edit kept is this one, and
    // one that changed no pixel is not kept.
    const History& history = document_.history();
    return history.canUndo() ? static_cast<const ColourMapping&>(history.stepToUndo()).rewritten() : 0;
}

BatchPicture::Rewritten BatchPicture::applySimilar(const ColourMap& map, double percent, bool keepShading)
{
    const auto way = keepShading ? SimilarColours::Way::KeepShading : SimilarColours::Way::Flat;
    document_.apply(std::make_unique<SimilarReplacement>(SimilarColours(map, SimilarColours::reachOf(percent), way)));
    const History& history = document_.history();
    if (!history.canUndo())
        return {};
    const auto& edit = static_cast<const SimilarReplacement&>(history.stepToUndo());
    return {edit.rewritten(), edit.coloursRewritten()};
}

void BatchPicture::invert() { document_.apply(std::make_unique<Inversion>()); }

void BatchPicture::takeCensus(ColourCensus& census)
{
    const WorkingCopy& copy = document_.copy();
    runGuarded(copy, [&] { census.count(copy.file(), copy.geometry()); });
}

std::int64_t BatchPicture::distinctColours() const { return document_.state().Present.distinct(); }

void BatchPicture::save(const QString& target) { document_.saveTo(target); }

void BatchPicture::close() noexcept
{
    document_.close();
    files_.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
