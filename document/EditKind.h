#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace vantrel {

class Edit;
class StepReader;

// What the stored history knows of one kind of edit: the number its step
// files carry before its contents, and how one is read back. Each edit's
// own file defines its kind; the list of them all is in EditKinds.cpp.
//
// A number is never changed or given to another kind: the step files of a
// picture left by an earlier run must still load.
struct EditKind {
    std::uint8_t stored;
    // A stored edit of a picture of `pixelCount` pixels, read after its
    // number; StepFileDamaged when it is not one.
    std::unique_ptr<Edit> (*load)(StepReader& in, std::int64_t pixelCount);
};

// Every kind the history can read back.
std::span<const EditKind* const> editKinds();
// The kind stored as `stored`, or null.
const EditKind* editKindStoredAs(std::uint8_t stored);

} // namespace vantrel
