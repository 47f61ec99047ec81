#include "EditKind.h"

#include "ColourMapping.h"
#include "Inversion.h"
#include "Replacement.h"
#include "SimilarReplacement.h"

namespace vantrel {

namespace {

// Every kind of edit, named here rather than registering itself from its
// own file: a static library leaves out an object file nothing refers to,
// and a kind only read back (as after a crash) would be lost with it.
constexpr const EditKind* kKinds[] = {
    &Replacement::kKind,
    &Inversion::kKind,
    &ColourMapping::kKind,
    &SimilarReplacement::kKind,
};

} // namespace

std::span<const EditKind* const> editKinds() { return kKinds; }

const EditKind* editKindStoredAs(std::uint8_t stored)
{
    for (const EditKind* kind : kKinds)
        if (kind->stored == stored)
            return kind;
    return nullptr;
}

} // namespace vantrel
