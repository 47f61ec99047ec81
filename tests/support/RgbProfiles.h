#pragma once

// Colour profiles made with LittleCMS for the tests, the fixtures'
// generator and the reader's benchmark: a D65 white, the given primaries
// and one tone curve for the three channels, as the bytes of an ICC file.

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace fixture {

// The bytes of `profile`, which is closed.
inline std::vector<std::uint8_t> profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Takes `curve` (freed here). xy: red, green and blue x and y.
inline std::vector<std::uint8_t> rgbProfile(const double xy[6], cmsToneCurve* curve)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profileBytes(profile);
}

// The sRGB transfer function, as LittleCMS's parametric curve of type 4.
inline cmsToneCurve* srgbCurve()
{
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

} // namespace fixture
