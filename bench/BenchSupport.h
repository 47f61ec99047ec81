#pragma once

// What both benchmarks share: the generated test pictures, timing by
// median, and the memcpy baseline every figure is measured against.

#include "Bgr.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// splitmix64: fast, and the same pictures on every machine.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
};

// What the in-process benchmarks take on their command line:
//   [--data DIR] [--sizes 4096,8192] [--runs N]
// The data folder defaults to `folder` in the temporary folder, and is
// made.
struct Options {
    std::filesystem::path data;
    std::vector<int> sizes;
    int runs;
};
Options parseOptions(int argc, char** argv, const std::string& folder, std::vector<int> sizes, int runs);

using vantrel::Bgr;

// The two kinds of test picture: about 300 colours in square blocks, half
// of the picture in one colour (kBackground, checkerboard-wise) so that a
// replacement of it rewrites half of the pixels; and random noise.
enum class Pattern { Blocks, Noise };

inline constexpr int kBlockSide = 128;
inline constexpr int kBlockColours = 300; // kBackground included
inline constexpr Bgr kBackground{0x40, 0x90, 0xd0};
// Appears in no generated picture: what a replacement paints with.
inline constexpr Bgr kReplacement{0x11, 0x22, 0x33};

const char* patternName(Pattern pattern);

// Writes a width x height 24-bit bitmap with the 54-byte header, a row at
// a time, so that making it costs no more memory than a row.
void writeTestBitmap(const std::string& path, int width, int height, Pattern pattern);
inline void writeTestBitmap(const std::string& path, int side, Pattern pattern)
{
    writeTestBitmap(path, side, side, pattern);
}

// Bytes of a width x height 24-bit bitmap's pixel rows, row fill included,
// and of the whole file.
std::int64_t pixelBytesOf(int width, int height);
std::int64_t fileBytesOf(int width, int height);

double medianOf(std::vector<double> times);

// How long work() takes, in ms.
template <typename Work>
double elapsedMs(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs work(run) `runs` times and gives the median of the times, in ms.
template <typename Work>
double medianMs(int runs, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs([&] { work(i); }));
    return medianOf(times);
}

// Median time of memcpy of `size` bytes from `source` into a buffer placed
// at the same offset modulo the page size, so that no load falsely waits on
// a store 4 KiB away (4K aliasing). Both sides are touched before timing:
// this is the speed of memory, not of page faults.
double memcpyMs(const std::uint8_t* source, std::size_t size, int runs);

// "12.3" style, for the printed lines.
std::string fixed(double value, int decimals = 1);
// A time in ms, with a second decimal below 10 ms.
std::string milliseconds(double ms);

} // namespace bench
