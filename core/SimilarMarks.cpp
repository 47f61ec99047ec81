#include "SimilarMarks.h"

#include "KeptThreads.h"
#include "MappingGuard.h"
#include "ThreadShares.h"
#include "ZoomedRows.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

// The bands' width, in samples.
constexpr int kBand = 4;
// Views of more samples than this are marked by a few threads at once.
constexpr std::int64_t kSamplesForThreads = std::int64_t(1) << 18;
constexpr unsigned kMostThreads = 8;

inline std::uint32_t marked(std::uint32_t sample, bool magenta)
{
    const std::uint32_t half = sample >> 1 & 0x7F7F7F;
    return 0xFF000000 | (magenta ? half + 0x7F007F : half);
}

inline bool magentaAt(int x, int y) { return (x + y) / kBand % 2 != 0; }

// One row, sample by sample: several picked colours, or the samples left
// over after the vectors. (x, y) is the first sample's place.
void markRowPlainly(std::uint32_t* row, int from, int to, int x, int y, const SimilarColours& similar)
{
    std::uint32_t lastKey = 0xFFFFFFFF;
    bool lastNear = false;
    for (int i = from; i < to; ++i) {
        const std::uint32_t key = row[i] & 0xFFFFFF;
        if (key != lastKey) {
            lastKey = key;
            lastNear = similar.reaches(key);
        }
        if (lastNear)
            row[i] = marked(row[i], magentaAt(x + i, y));
    }
}

#ifdef __SSE2__
// One row against one picked colour, four samples a vector: the squared
// distance of each from the colour (16-bit squares summed in pairs, then
// the pairs), compared with the reach, and the marked samples blended.
// Returns where the whole vectors end.
int markRowByVectors(std::uint32_t* row, int width, int x0, int y, std::uint32_t from, std::int32_t reach)
{
    const __m128i colour = _mm_set1_epi32(int(from & 0xFFFFFF));
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    const __m128i within = _mm_set1_epi32(reach + 1);
    const __m128i halves = _mm_set1_epi32(0x007F7F7F);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000));
    const __m128i magenta = _mm_set1_epi32(0x007F007F);
    const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(row + i);
        const __m128i samples = _mm_loadu_si128(at);
        const __m128i bytes = _mm_and_si128(samples, channels);
        const __m128i apart = _mm_or_si128(_mm_subs_epu8(bytes, colour), _mm_subs_epu8(colour, bytes));
        const __m128i low = _mm_unpacklo_epi8(apart, zero), high = _mm_unpackhi_epi8(apart, zero);
        // Lanes: blue² + green², red² of each sample in turn.
        const __m128i pairsLow = _mm_madd_epi16(low, low), pairsHigh = _mm_madd_epi16(high, high);
        const __m128i sumsLow = _mm_add_epi32(pairsLow, _mm_shuffle_epi32(pairsLow, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i sumsHigh = _mm_add_epi32(pairsHigh, _mm_shuffle_epi32(pairsHigh, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i sums = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(sumsLow), _mm_castsi128_ps(sumsHigh), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i near = _mm_cmplt_epi32(sums, within);
        if (_mm_movemask_epi8(near) == 0)
            continue;
        const __m128i places = _mm_add_epi32(_mm_set1_epi32(x0 + i + y), lanes);
        const __m128i bands = _mm_cmpeq_epi32(_mm_and_si128(_mm_srli_epi32(places, 2), _mm_set1_epi32(1)), _mm_set1_epi32(1));
        const __m128i half = _mm_and_si128(_mm_srli_epi32(samples, 1), halves);
        const __m128i marks = _mm_or_si128(opaque, _mm_add_epi32(half, _mm_and_si128(bands, magenta)));
        _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(near, samples), _mm_and_si128(near, marks)));
    }
    return i;
}
#endif

void markRows(std::uint8_t* samples, int width, int first, int end, int bytesPerLine, int x0, int y0,
              const SimilarColours& similar)
{
    const auto& entries = similar.map().entries();
    for (int y = first; y < end; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(samples + std::int64_t(y) * bytesPerLine);
        int done = 0;
#ifdef __SSE2__
        if (entries.size() == 1)
            done = markRowByVectors(row, width, x0, y0 + y, SimilarColours::keyOf(entries[0].from), similar.reach());
#endif
        markRowPlainly(row, done, width, x0, y0 + y, similar);
    }
}

// How many threads mark a view of width x height samples.
unsigned sharesFor(int width, int height)
{
    return std::int64_t(width) * height < kSamplesForThreads
        ? 1u
        : std::clamp(std::thread::hardware_concurrency(), 1u, std::min(kMostThreads, unsigned(height)));
}

// The threads that sample and mark the views of every paint, kept from
// the first: starting eight threads took about as long as their work. Never
// ended, so that no paint at the program's end waits for them.
KeptThreads& paintThreads()
{
    static KeptThreads* const threads
        = new KeptThreads(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1);
    return *threads;
}

} // namespace

void markSimilar(std::uint8_t* samples, int width, int height, int bytesPerLine, int x0, int y0,
                 const SimilarColours& similar)
{
    if (similar.map().empty() || width <= 0 || height <= 0)
        return;
    const unsigned shares = sharesFor(width, height);
    runShares(shares, [&](unsigned i) {
        const int first = int(std::int64_t(height) * i / shares), end = int(std::int64_t(height) * (i + 1) / shares);
        markRows(samples, width, first, end, bytesPerLine, x0, y0, similar);
    });
}

bool sampleMarked(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                  int height, std::uint8_t* out, std::ptrdiff_t outStride, const SimilarColours& similar)
{
    if (width <= 0 || height <= 0)
        return true;
    // Rows sampled before they are marked: a band fits the nearer caches.
    constexpr int kBandRows = 8;
    const unsigned shares = sharesFor(width, height);
    // Made here, so that the threads allocate nothing.
    std::vector<std::vector<std::int64_t>> columns(shares);
    for (std::vector<std::int64_t>& c : columns)
        c.reserve(std::size_t(width));
    std::vector<char> complete(shares, 0);
    paintThreads().run(shares, [&](unsigned i) {
        const int first = int(std::int64_t(height) * i / shares), end = int(std::int64_t(height) * (i + 1) / shares);
        complete[i] = guardRange(picture.bottomRow, std::size_t(picture.stride() * picture.height), [&] {
            for (int y = first; y < end; y += kBandRows) {
                const int bandEnd = std::min(end, y + kBandRows);
                sampleZoomedRows(picture, zoom, left, top, width, y, bandEnd, out, outStride, columns[i]);
                if (!similar.map().empty())
                    markRows(out, width, y, bandEnd, int(outStride), int(left), int(top), similar);
            }
        });
    });
    return std::find(complete.begin(), complete.end(), 0) == complete.end();
}

} // namespace vantrel
