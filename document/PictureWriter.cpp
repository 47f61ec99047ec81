#include "PictureWriter.h"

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

} // namespace vantrel
