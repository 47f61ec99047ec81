#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrel {

// The conversion of a picture's colours from the ICC profile embedded in
// its file to sRGB, built once per picture and applied to whole rows (or
// to the palette) of blue, green, red bytes.
//
// LittleCMS parses the profile and builds the transform. Where both ends
// are matrix-shaper profiles (three tone curves and a matrix, as nearly
// every embedded RGB profile is) and the intent is not absolute, the
// conversion runs through tables taken from LittleCMS's curves and the
// profiles' colorants, a few operations a pixel; every other profile goes
// through LittleCMS's own transform.
class ColourProfile {
public:
    // The rendering intents a bitmap header names (bV5Intent); any other
    // value is taken as perceptual.
    enum class Intent { Perceptual, RelativeColorimetric, Saturation, AbsoluteColorimetric };
    static Intent intentOf(std::uint32_t headerValue);

    // The conversion from `icc` (`size` bytes), or null when the profile
    // cannot be parsed or is not one of RGB colours: such a picture keeps
    // the colours as stored.
    static std::shared_ptr<const ColourProfile> fromIcc(const std::uint8_t* icc, std::size_t size, Intent intent);

    ~ColourProfile();
    ColourProfile(const ColourProfile&) = delete;
    ColourProfile& operator=(const ColourProfile&) = delete;

    // Converts `count` pixels of 3 bytes (blue, green, red) in place. Safe
    // to call from several threads at once on different pixels.
    void convert(std::uint8_t* pixels, std::size_t count) const;
    // The same through LittleCMS's transform alone, whatever the profile.
    void convertThroughTransform(std::uint8_t* pixels, std::size_t count) const;
    // Whether convert() runs through the matrix-shaper tables.
    bool throughTables() const { return tables_ != nullptr; }

    struct Tables;

private:
    ColourProfile(void* transform, std::unique_ptr<Tables> tables);
    void* transform_;
    std::unique_ptr<Tables> tables_;
};

} // namespace vantrel
