#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace vantrel {

// How large a picture pixel is drawn: `num` / `den` device pixels to one
// picture pixel, a fraction so that the paint and the pick map a device
// pixel to the same picture pixel with no rounding of their own. Device
// pixel d (counted from the zoomed picture's left or top edge) shows the
// picture pixel under its centre, (d + 1/2) * den / num rounded down: a
// square of device pixels each when zoomed in, an even sample when out.
struct Zoom {
    std::int64_t num = 1;
    std::int64_t den = 1;

    bool operator==(const Zoom& other) const { return num * other.den == other.num * den; }
    bool operator<(const Zoom& other) const { return num * other.den < other.num * den; }
    double factor() const { return double(num) / double(den); }

    // The picture pixel shown at device pixel d (d >= 0).
    std::int64_t toPicture(std::int64_t d) const { return (2 * d + 1) * den / (2 * num); }
    // The first device pixel that shows picture pixel p or one after it.
    std::int64_t toDevice(std::int64_t p) const
    {
        const std::int64_t twice = 2 * p * num - den;
        return twice <= 0 ? 0 : (twice + 2 * den - 1) / (2 * den);
    }
    // Device pixels that `pixels` picture pixels take: at least one, so
    // that a picture smaller than a step's sample still shows.
    std::int64_t extent(std::int64_t pixels) const { return pixels > 0 ? std::max<std::int64_t>(1, toDevice(pixels)) : 0; }
    // The pixel of a picture `pixels` wide (or high) that device pixel d of
    // its extent shows: toPicture(d), but never past the last.
    std::int64_t pixelAt(std::int64_t d, std::int64_t pixels) const { return std::min(toPicture(d), pixels - 1); }
};

// The steps of zooming in and out, from 1/16 to 32.
inline constexpr std::array<Zoom, 16> kZoomSteps{{{1, 16}, {1, 8}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1}, {2, 1},
                                                  {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}, {24, 1}, {32, 1}}};
// The next step above `z`, or the last step.
inline Zoom zoomStepIn(Zoom z)
{
    for (const Zoom& step : kZoomSteps)
        if (z < step)
            return step;
    return kZoomSteps.back();
}

// The next step below `z`, or the first step.
inline Zoom zoomStepOut(Zoom z)
{
    for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step)
        if (*step < z)
            return *step;
    return kZoomSteps.front();
}

// The largest zoom at which a width x height picture lies whole in a room
// of roomWidth x roomHeight device pixels: a whole number of device
// pixels a picture pixel when it is larger than 1 (each pixel a square of
// the same size, up to the last step); when smaller, the room's side over
// the picture's on the tighter side, which the picture then fills.
inline Zoom fittingZoomFor(std::int64_t width, std::int64_t height, std::int64_t roomWidth, std::int64_t roomHeight)
{
    if (width <= 0 || height <= 0)
        return {};
    roomWidth = std::max<std::int64_t>(roomWidth, 1);
    roomHeight = std::max<std::int64_t>(roomHeight, 1);
    const std::int64_t whole = std::min(roomWidth / width, roomHeight / height);
    if (whole >= 1)
        return {std::min(whole, kZoomSteps.back().num), 1};
    return roomWidth * height < roomHeight * width ? Zoom{roomWidth, width} : Zoom{roomHeight, height};
}

} // namespace vantrel
