#include "PictureWriter.h"

#include "AlphaBitmapWriter.h"
#include "BitmapError.h"
#include "BitmapWriter.h"
#include "WorkingCopy.h"

namespace vantrel {

void BitmapCopyWriter::write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const
{
    const std::int64_t size = copy.geometry().requiredFileSize();
    progress.setTotal(size);
    // A file's pieces go to the disk as they are copied, so that its sync
    // waits for little; a stream has nothing to hand over.
    copyFileBytes(copy.descriptor(), sink.fd, size, sink.name, sink.stream ? Writeback::Later : Writeback::AsItGoes,
                  &progress);
}

void AlphaBitmapCopyWriter::write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const
{
    const AlphaPlane* alpha = copy.alpha();
    const Geometry& g = copy.geometry();
    progress.setTotal(alphaBitmapSize(g.width(), g.ImgHeight));
    // Written from the mappings: both must still hold every byte.
    copy.requireWhole();
    if (!alpha->isWhole())
        throw BitmapError(BitmapError::Reason::CutShort, alpha->path(), "the alpha plane was cut short");
    // A file's pieces go to the disk as they are written, so that its sync
    // waits for little; a stream has nothing to hand over.
    FileFeed feed(sink.fd, sink.name, sink.stream ? Writeback::Later : Writeback::AsItGoes, &progress);
    writeAlphaBitmap(copy.pixels(), alpha->rows(), copy.resolution(), sink.name, std::ref(feed));
}

void BitmapFileWriter::write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const
{
    if (copy.alpha())
        AlphaBitmapCopyWriter().write(copy, sink, progress);
    else
        BitmapCopyWriter().write(copy, sink, progress);
}

} // namespace vantrel
