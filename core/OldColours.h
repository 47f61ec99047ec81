#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The colours a pass overwrote, one for each pixel it rewrote, in the
// order it met them (a key each: the stored bytes as one number, blue
// lowest). Neighbours of one colour share one word: the colour in its low
// 24 bits and how many more pixels have it in the top 8, so that a picture
// of large patches costs little and one of noise four bytes a pixel.
class OldColours {
public:
    // Adds `count` pixels of colour `key`.
    void add(std::uint32_t key, std::int64_t count = 1)
    {
        if (count == 1 && (words_.empty() || (words_.back() & kColour) != key)) {
            // A pixel unlike the one before, as noise has them: a word.
            words_.push_back(key);
            ++count_;
            return;
        }
        for (std::int64_t left = count; left > 0;) {
            if (!words_.empty() && (words_.back() & kColour) == key && words_.back() < kLongest) {
                const std::int64_t more = std::min<std::int64_t>(left, 255 - (words_.back() >> 24));
                words_.back() += std::uint32_t(more) << 24;
                left -= more;
                count_ += more;
            } else {
                words_.push_back(key);
                --left;
                ++count_;
            }
        }
    }
    std::int64_t count() const { return count_; }
    std::int64_t bytes() const { return std::int64_t(words_.capacity() * sizeof(std::uint32_t)); }
    const std::vector<std::uint32_t>& words() const { return words_; }
    // The colours again from what words() gave; nothing when they do not
    // hold `count` colours.
    static std::optional<OldColours> fromWords(std::vector<std::uint32_t> words, std::int64_t count)
    {
        OldColours c;
        for (const std::uint32_t w : words)
            c.count_ += 1 + (w >> 24);
        if (c.count_ != count)
            return std::nullopt;
        c.words_ = std::move(words);
        return c;
    }

    // Hands out the colours in order.
    class Reader {
    public:
        explicit Reader(const OldColours& colours) : at_(colours.words_.data()) {}
        // The next colour; the caller takes no more than count().
        std::uint32_t next()
        {
            if (left_ == 0) {
                current_ = *at_ & kColour;
                left_ = (*at_ >> 24) + 1;
                ++at_;
            }
            --left_;
            return current_;
        }

    private:
        const std::uint32_t* at_;
        std::uint32_t current_ = 0;
        std::uint32_t left_ = 0;
    };

private:
    static constexpr std::uint32_t kColour = 0xFFFFFF;
    static constexpr std::uint32_t kLongest = 0xFF000000;

    std::vector<std::uint32_t> words_;
    std::int64_t count_ = 0;
};

} // namespace vantrel
