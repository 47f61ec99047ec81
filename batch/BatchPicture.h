#pragma once

#include "ColourCensus.h"
#include "ColourMap.h"
#include "WorkingCopy.h"
#include "WorkingFiles.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace vantrel {

// One job's picture: the seam between the tool and the editing road. Opens
// the user's file with the window's reader into a working copy in a
// private working folder of the job's own, runs the passes over it, and
// saves it as the window saves. The user's file is only read. Failures are
// UserError with the message for the user.
class BatchPicture {
public:
    BatchPicture();
    ~BatchPicture();
    BatchPicture(const BatchPicture&) = delete;
    BatchPicture& operator=(const BatchPicture&) = delete;

    void open(const QString& source);
    // The bytes of the open picture's working copy.
    std::int64_t bytes() const;
    // How many pixels the map rewrote.
    std::int64_t apply(const ColourMap& map);
    void invert();
    // Counts the picture's colours into `census`.
    void takeCensus(ColourCensus& census);
    // The number of distinct colours.
    std::int64_t distinctColours();
    // Written beside `target`, synced, then renamed over it.
    void save(const QString& target);
    // Lets the picture go, its working copy removed.
    void close() noexcept;

private:
    WorkingFiles files_;
    std::unique_ptr<WorkingCopy> copy_;
};

} // namespace vantrel
