// Embedded colour profiles, converted to sRGB through LittleCMS.

#include "ColourProfile.h"

#include <lcms2.h>

namespace vantrel {

ColourProfile::Intent ColourProfile::intentOf(std::uint32_t headerValue)
{
    // LCS_GM_BUSINESS, LCS_GM_GRAPHICS, LCS_GM_IMAGES, LCS_GM_ABS_COLORIMETRIC.
    switch (headerValue) {
    case 1:
        return Intent::Saturation;
    case 2:
        return Intent::RelativeColorimetric;
    case 8:
        return Intent::AbsoluteColorimetric;
    default:
        return Intent::Perceptual;
    }
}

std::shared_ptr<const ColourProfile> ColourProfile::fromIcc(const std::uint8_t* icc, std::size_t size,
                                                            Intent intent)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(icc, cmsUInt32Number(size));
    if (from == nullptr)
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number lcmsIntent = INTENT_PERCEPTUAL;
    switch (intent) {
    case Intent::Perceptual:
        break;
    case Intent::RelativeColorimetric:
        lcmsIntent = INTENT_RELATIVE_COLORIMETRIC;
        break;
    case Intent::Saturation:
        lcmsIntent = INTENT_SATURATION;
        break;
    case Intent::AbsoluteColorimetric:
        lcmsIntent = INTENT_ABSOLUTE_COLORIMETRIC;
        break;
    }
    // A profile of other than RGB colours gives no transform for these
    // pixel formats, and so does one LittleCMS cannot use.
    // Without the one-colour cache, which costs more on a photograph's
    // pixels than it saves, and which would make the transform unsafe to
    // share among threads.
    cmsHTRANSFORM transform = srgb == nullptr ? nullptr
                                              : cmsCreateTransform(from, TYPE_BGR_8, srgb, TYPE_BGR_8, lcmsIntent,
                                                                   cmsFLAGS_NOCACHE);
    cmsCloseProfile(from);
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    if (transform == nullptr)
        return nullptr;
    return std::shared_ptr<const ColourProfile>(new ColourProfile(transform));
}

ColourProfile::~ColourProfile() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

void ColourProfile::convert(std::uint8_t* pixels, std::size_t count) const
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), pixels, pixels, cmsUInt32Number(count));
}

} // namespace vantrel
