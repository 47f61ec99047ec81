#pragma once

#include "EditorState.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "WorkProgress.h"

#include <cstdint>
#include <functional>

namespace vantrel {

// Walks the pixels once and lists each colour in the table the first time
// it is met, until the table is full; counts the pixels of every listed
// colour (s.Listed) and notes every colour the picture holds (s.Present),
// over the whole picture. Reads only. Entries already in the table stay
// where they are, their counts started again from 0. With Presence::Known
// s.Present already holds the picture's colours (worked out another way)
// and is left alone, which saves the dearest part of the count. The caller
// has checked the file against the geometry. With `progress`, the rows
// passed over count into it (its total: the picture's height).
//
// With `before`, the pixel counts of a moment before a pass that turned
// each colour into another one to one (an Invert): before(c) is the number
// of pixels that the colour now standing for c had then, or -1 when it was
// not counted. When every listed colour has such a count, the counts are
// taken from there and the picture is not counted past the rows the listing
// needed.
//
// With no table kept (EditorState::ColoursKept) nothing is listed: the
// walk only notes s.Present with Presence::Count where Present is kept, and
// does nothing else.
enum class Presence { Count, Known };
using CountsBefore = std::function<std::int64_t(ColourValue)>;
void scanPass(const MappedFile& file, const Geometry& g, EditorState& s, Presence presence = Presence::Count,
              WorkProgress* progress = nullptr, const CountsBefore& before = {});

} // namespace vantrel
