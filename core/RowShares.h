#pragma once

#include "Geometry.h"
#include "MappedFile.h"
#include "MappingGuard.h"
#include "ThreadShares.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace vantrel {

// A pass over a large picture shared out between threads, a run of rows
// each: memory, not one processor, is then what limits it.

// How many shares `rows` rows of `g` are worth: one for a small picture,
// where starting threads would cost more than they save.
inline unsigned rowShares(const Geometry& g, std::int32_t rows)
{
    constexpr std::int64_t kPixelsForThreads = std::int64_t(1) << 20;
    constexpr unsigned kMostThreads = 16;
    if (rows < 2 || std::int64_t(rows) * g.width() < kPixelsForThreads)
        return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::min<unsigned>(kMostThreads, unsigned(rows)));
}

// Runs body(thread) on `threads` threads at once, each guarding its reads
// and writes of `file`, and waits for them all. When the file was cut short
// under any of them, throws BitmapError (CutShort) once they have all
// ended. An exception of a thread (an allocation failing) is carried here
// and the first one rethrown once every thread has ended.
template <typename Body>
void inGuardedThreads(const MappedFile& file, unsigned threads, Body&& body)
{
    std::vector<char> complete(threads, 0);
    std::vector<std::exception_ptr> failures(threads);
    const auto thread = [&](unsigned t) noexcept {
        try {
            complete[t] = guardRange(file.data(), std::size_t(file.size()), [&] { body(t); });
        } catch (...) {
            failures[t] = std::current_exception();
            complete[t] = 1; // ended, by its exception rather than a fault
        }
    };
    runShares(threads, thread);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (std::find(complete.begin(), complete.end(), 0) != complete.end())
        throwCutShortWhileMapped(file);
}

// Runs work(share, firstRow, endRow) for rows [first, first + rows) split
// into `shares` runs, one thread each, guarded and carrying an exception
// as inGuardedThreads does; a thread that cannot be started leaves its
// share to this thread.
template <typename Work>
void inRowShares(const MappedFile& file, std::int32_t first, std::int32_t rows, unsigned shares, Work&& work)
{
    inGuardedThreads(file, shares, [&](unsigned i) {
        work(i, first + std::int32_t(std::int64_t(rows) * i / shares),
             first + std::int32_t(std::int64_t(rows) * (i + 1) / shares));
    });
}

// Runs work(thread, part, firstRow, endRow) for rows [first, first + rows)
// split into `parts` runs in order, on `threads` threads, each part to
// whichever thread is free: a thread that the system holds back (the
// machine is shared) then does fewer parts rather than keeping every other
// waiting for its share. Guarded and carrying an exception as
// inGuardedThreads does; a thread that meets either takes no more parts.
template <typename Work>
void inRowParts(const MappedFile& file, std::int32_t first, std::int32_t rows, unsigned parts, unsigned threads,
                Work&& work)
{
    std::atomic<unsigned> next{0};
    inGuardedThreads(file, threads, [&](unsigned t) {
        for (unsigned part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
            work(t, part, first + std::int32_t(std::int64_t(rows) * part / parts),
                 first + std::int32_t(std::int64_t(rows) * (part + 1) / parts));
    });
}

// Runs work(thread, firstRow, endRow) over rows [first, first + rows) on
// `threads` threads, the rows dealt out a run of about `chunkPixels`
// pixels at a time to whichever thread is free: a thread that the system
// holds back (the machine is shared) then does fewer runs rather than
// keeping every other waiting for its share. Guarded as inGuardedThreads is.
template <typename Work>
void inRowChunks(const MappedFile& file, const Geometry& g, std::int32_t first, std::int32_t rows, unsigned threads,
                 std::int64_t chunkPixels, Work&& work)
{
    const std::int32_t rowsAChunk =
        std::int32_t(std::clamp<std::int64_t>(chunkPixels / std::max(g.width(), 1), 1, rows));
    std::atomic<std::int32_t> next{0};
    inGuardedThreads(file, threads, [&](unsigned i) {
        for (std::int32_t from; (from = next.fetch_add(rowsAChunk, std::memory_order_relaxed)) < rows;)
            work(i, first + from, first + std::min(rows, from + rowsAChunk));
    });
}

} // namespace vantrel
