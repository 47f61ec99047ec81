#pragma once

#include "MappedFile.h"

#include <type_traits>

namespace vantrel {

namespace detail {
// Runs fn(context); false when an access to [begin, begin + size) raised
// SIGBUS on the way, which ended fn there.
bool runGuarded(const void* begin, std::size_t size, void (*fn)(void*), void* context);
} // namespace detail

[[noreturn]] void throwCutShortWhileMapped(const MappedFile& file);

// Runs `work`, which reads or writes memory mapped from a file in
// [begin, begin + size): whether it ran to its end, false when a page of
// the file that another program cut away ended it.
template <typename Work>
bool guardRange(const void* begin, std::size_t size, Work&& work)
{
    auto call = [](void* context) { (*static_cast<std::remove_reference_t<Work>*>(context))(); };
    return detail::runGuarded(begin, size, call, &work);
}

// Runs `work`, which reads or writes the mapping of `file`. When another
// program has cut the file short, touching a page past its new end raises
// SIGBUS; inside the guard that ends `work` at once and becomes a
// BitmapError (CutShort) naming the file, instead of the end of the
// program. `work` is left by a jump that runs no destructor of its own
// frames: it may fill objects owned outside the guard, but must hold
// nothing of its own that needs unwinding. The passes keep to that by
// construction: each is a plain function over rows, whose only objects
// (the undo's pixel set, the counts) are owned by the caller. An
// exception `work` throws (an allocation failing) leaves the guard as
// well as a fault does: the thread's guarded region is put back either way.
template <typename Work>
void guardMapping(const MappedFile& file, Work&& work)
{
    if (!guardRange(file.data(), std::size_t(file.size()), work))
        throwCutShortWhileMapped(file);
}

} // namespace vantrel
