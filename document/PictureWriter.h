#pragma once

#include "SaveTarget.h"
#include "WorkProgress.h"

namespace vantrel {

class WorkingCopy;

// A way to write the open picture to a file or a stream: what a front end
// hands to Document::saveTo. It gets the picture and a sink; where the
// sink leads (a new file beside the target, a device, standard output) is
// the save service's business, not the writer's.
class PictureWriter {
public:
    virtual ~PictureWriter() = default;
    // Writes the picture of `copy` to `sink`, setting the total of
    // `progress` in bytes and counting them into it, and stopping (by
    // WorkCancelled) when it is asked to. Throws BitmapError naming the sink.
    virtual void write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const = 0;
};

// The working copy's own bytes, as they are: a 24-bit bitmap.
class BitmapCopyWriter final : public PictureWriter {
public:
    void write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const override;
};

// The 32-bit bitmap with the picture's alpha beside its colours
// (AlphaBitmapWriter.h) and the working copy's resolution. The picture
// must have transparency.
class AlphaBitmapCopyWriter final : public PictureWriter {
public:
    void write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const override;
};

// The bitmap that keeps what the picture holds, as Save writes it: the
// 32-bit one for a picture with transparency, else the 24-bit copy.
class BitmapFileWriter final : public PictureWriter {
public:
    void write(const WorkingCopy& copy, const SaveSink& sink, WorkProgress& progress) const override;
};

} // namespace vantrel
