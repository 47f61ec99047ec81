#include "BatchPicture.h"

#include "ColourMapping.h"
#include "CoreBridge.h"
#include "BatchOptions.h"
#include "Inversion.h"

#include <unistd.h>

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

void BatchPicture::invert() { document_.apply(std::make_unique<Inversion>()); }

void BatchPicture::takeCensus(ColourCensus& census)
{
    const WorkingCopy& copy = document_.copy();
    runGuarded(copy, [&] { census.count(copy.file(), copy.geometry()); });
}

std::int64_t BatchPicture::distinctColours() const { return document_.state().Present.distinct(); }

void BatchPicture::save(const QString& target) { document_.saveTo(target, BitmapCopyWriter(), kSaveRules); }

void BatchPicture::writeToStandardOutput()
{
    document_.writeToStream(STDOUT_FILENO, QStringLiteral("-"), BitmapCopyWriter());
}

void BatchPicture::close() noexcept
{
    document_.close();
    files_.removeFile(WorkingFiles::kWorkingCopy);
}

} // namespace vantrel
