#pragma once

namespace vantrel {

// Qt's image readers tell some damage only as a warning, and hand on a
// picture anyway: a JPEG whose data ends early comes back at its full
// size, the part that is missing grey. While an object of this class
// stands, the warnings Qt's image readers give on this thread are caught
// here rather than printed, and tell whether the data ended early. Other
// threads and other messages go on as before.
class ImageReaderWarnings {
public:
    ImageReaderWarnings();
    ~ImageReaderWarnings();
    ImageReaderWarnings(const ImageReaderWarnings&) = delete;
    ImageReaderWarnings& operator=(const ImageReaderWarnings&) = delete;

    bool dataEndedEarly() const { return dataEndedEarly_; }

private:
    friend struct ImageReaderWarningsHandler;
    ImageReaderWarnings* outer_;
    bool dataEndedEarly_ = false;
};

} // namespace vantrel
