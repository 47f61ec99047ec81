#pragma once

#include "ColourValue.h"
#include "InvertedColour.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

namespace vantrel {

// Every colour the picture holds, listed or not: one bit for each of the
// 2^24 colours, and how many are set. After an Invert the bits stay where
// they are and each colour is looked for at the colour it came from (the
// Invert is its own inverse): turning the set then costs nothing, however
// many colours the picture has.
class PictureColours {
public:
    static constexpr std::size_t kWords = (std::size_t(1) << 24) / 64;

    PictureColours() : words_(kWords, 0) {}

    bool contains(ColourValue c) const
    {
        const ColourValue at = bitOf(c);
        return words_[at >> 6] >> (at & 63) & 1;
    }
    void insert(ColourValue c)
    {
        const ColourValue at = bitOf(c);
        std::uint64_t& word = words_[at >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (at & 63);
        distinct_ += (word & bit) == 0;
        word |= bit;
    }
    void erase(ColourValue c)
    {
        const ColourValue at = bitOf(c);
        std::uint64_t& word = words_[at >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (at & 63);
        distinct_ -= (word & bit) != 0;
        word &= ~bit;
    }
    void clear()
    {
        std::fill(words_.begin(), words_.end(), 0);
        distinct_ = 0;
        inverted_ = false;
    }
    std::int64_t distinct() const { return distinct_; }
    // Those of `bits` (the colours word x 64 on) that the set lacks: a
    // word at a time unless the set is turned.
    std::uint64_t lacking(std::size_t word, std::uint64_t bits) const
    {
        if (!inverted_)
            return bits & ~words_[word];
        std::uint64_t lacked = 0;
        for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1)
            if (const int at = std::countr_zero(rest); !contains(ColourValue(word << 6 | std::size_t(at))))
                lacked |= std::uint64_t(1) << at;
        return lacked;
    }

    // found(c) for each colour of the set of green `green`, blue `blue` and
    // red from `least` to `most`, in order of red: a run of the 2^24 bits,
    // read a word at a time unless the set is turned.
    template <typename Found>
    void forEachOfRun(std::uint8_t green, std::uint8_t blue, int least, int most, Found&& found) const
    {
        if (inverted_) {
            for (int r = least; r <= most; ++r)
                if (const ColourValue c = makeColour(std::uint8_t(r), green, blue); contains(c))
                    found(c);
            return;
        }
        const ColourValue first = makeColour(std::uint8_t(least), green, blue);
        const ColourValue last = makeColour(std::uint8_t(most), green, blue);
        for (ColourValue w = first >> 6; w <= last >> 6; ++w) {
            std::uint64_t word = words_[w];
            if (w == first >> 6)
                word &= ~std::uint64_t(0) << (first & 63);
            if (w == last >> 6 && (last & 63) != 63)
                word &= (std::uint64_t(1) << ((last & 63) + 1)) - 1;
            for (; word != 0; word &= word - 1)
                found(ColourValue(w << 6 | ColourValue(std::countr_zero(word))));
        }
    }

    // The colours after an Invert: a grey v becomes grey 255 - v, every
    // other colour has its red and blue exchanged. The count stays.
    void invert() { inverted_ = !inverted_; }

    // Adds to words [first, end) of this set, cleared since its last
    // invert(), the same words of `sets` (each kWords words of bits, as a
    // count shared between threads makes them) and returns how many
    // colours that added, leaving distinct() as it was: threads merging
    // runs of words that do not overlap may do so at once, and then hand
    // their sums to addDistinct.
    std::int64_t mergeWords(const std::vector<const std::uint64_t*>& sets, std::size_t first, std::size_t end)
    {
        assert(!inverted_);
        std::int64_t added = 0;
        for (std::size_t i = first; i < end; ++i) {
            std::uint64_t word = 0;
            for (const std::uint64_t* set : sets)
                word |= set[i];
            word &= ~words_[i];
            words_[i] |= word;
            added += std::popcount(word);
        }
        return added;
    }
    void addDistinct(std::int64_t added) { distinct_ += added; }

    // Flips each of `colours`: takes out one the set holds, puts in one it
    // does not. Threads may flip lists of their own at once, no colour in
    // two of them; each returns by how much the number of colours changed,
    // for addDistinct, and distinct() stays as it was. Neighbours in a list
    // that share a word of the set flip it together.
    std::int64_t flipShared(const ColourValue* colours, std::size_t count)
    {
        std::int64_t change = 0;
        const auto flipWord = [&](std::size_t word, std::uint64_t bits) {
            const std::uint64_t before = std::atomic_ref<std::uint64_t>(words_[word]).fetch_xor(bits, std::memory_order_relaxed);
            const int flipped = std::popcount(bits), wereIn = std::popcount(before & bits);
            change += flipped - 2 * wereIn;
        };
        std::size_t word = 0;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const ColourValue at = bitOf(colours[i]);
            if (bits != 0 && at >> 6 != word) {
                flipWord(word, bits);
                bits = 0;
            }
            word = at >> 6;
            bits |= std::uint64_t(1) << (at & 63);
        }
        if (bits != 0)
            flipWord(word, bits);
        return change;
    }

private:
    ColourValue bitOf(ColourValue c) const { return inverted_ ? invertedColour(c) : c; }

    std::vector<std::uint64_t> words_;
    std::int64_t distinct_ = 0;
    bool inverted_ = false;
};

} // namespace vantrel
