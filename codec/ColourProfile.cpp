// Embedded colour profiles, converted to sRGB through LittleCMS.

#include "ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Steps of linear light the output table is indexed by: fine enough that
// sRGB's steepest part (12.92 x near black) moves less than a fifth of an
// 8-bit step between entries.
constexpr int kLinearSteps = 16384;

// The packed sums: each of the three output channels' linear light in a
// field of 21 bits of one 64-bit word, counted in quarter steps. Each
// table entry adds kBias to every field, so that no field goes negative
// and no sum carries into the next field; the largest matrix entry the
// tables take keeps every contribution within kBias.
constexpr int kFieldBits = 21;
constexpr std::uint64_t kFieldMask = (std::uint64_t(1) << kFieldBits) - 1;
constexpr int kQuarterSteps = 4 * kLinearSteps;
constexpr double kLargestEntry = 4;
constexpr std::int64_t kBias = std::int64_t(kLargestEntry) * kQuarterSteps;
static_assert(6 * kBias < (std::int64_t(1) << kFieldBits), "three biased contributions fit in a field");

using Matrix = double[3][3];

// The matrix from RGB to the connection space's XYZ: the colorants as
// columns. False where the profile lacks one.
bool colorantsOf(cmsHPROFILE profile, Matrix m)
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (xyz == nullptr)
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool inverted(const Matrix m, Matrix out)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

} // namespace

// A matrix-shaper conversion as three table lookups and two additions a
// pixel, then sRGB's encoding of each channel's sum: for each stored
// channel value, its linear light (the profile's tone curve) times the
// matrix column, as the packed contributions to the three output channels.
struct ColourProfile::Tables {
    std::uint64_t contributions[3][256]; // of the stored red, green, blue
    std::uint8_t toSrgb[kLinearSteps + 1];

    // Null unless both profiles are matrix-shapers and the intent is one
    // that LittleCMS carries out on them by the matrices alone, and the
    // matrix is within the packed sums' range (every real profile is).
    static std::unique_ptr<Tables> of(cmsHPROFILE from, cmsHPROFILE srgb, cmsUInt32Number intent)
    {
        if (intent == INTENT_ABSOLUTE_COLORIMETRIC || !cmsIsMatrixShaper(from)
            || cmsIsCLUT(from, intent, LCMS_USED_AS_INPUT))
            return nullptr;
        Matrix fromRgb, srgbRgb, toSrgbRgb, matrix;
        if (!colorantsOf(from, fromRgb) || !colorantsOf(srgb, srgbRgb) || !inverted(srgbRgb, toSrgbRgb))
            return nullptr;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += toSrgbRgb[r][k] * fromRgb[k][c];
                if (!(std::fabs(sum) <= kLargestEntry))
                    return nullptr;
                matrix[r][c] = sum;
            }
        const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        auto tables = std::make_unique<Tables>();
        for (int c = 0; c < 3; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(from, curves[c]));
            if (curve == nullptr)
                return nullptr;
            for (int v = 0; v < 256; ++v) {
                // Linear light from 0 to 1, as LittleCMS takes it into the
                // matrix (a curve that is not a number gives 0).
                const double value = cmsEvalToneCurveFloat(curve, cmsFloat32Number(v / 255.0));
                const double linear = value > 0 ? std::min(value, 1.0) : 0.0;
                std::uint64_t packed = 0;
                for (int out = 0; out < 3; ++out) {
                    const std::int64_t part = std::llround(matrix[out][c] * linear * kQuarterSteps) + kBias;
                    packed |= std::uint64_t(part) << (kFieldBits * out);
                }
                tables->contributions[c][v] = packed;
            }
        }
        const auto* srgbCurve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag));
        cmsToneCurve* encode = srgbCurve == nullptr ? nullptr : cmsReverseToneCurve(srgbCurve);
        if (encode == nullptr)
            return nullptr;
        for (int i = 0; i <= kLinearSteps; ++i) {
            const double v = cmsEvalToneCurveFloat(encode, cmsFloat32Number(double(i) / kLinearSteps));
            tables->toSrgb[i] = std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        }
        cmsFreeToneCurve(encode);
        return tables;
    }

    // The tables are taken into locals first: the pixel bytes written
    // could alias them otherwise, and every pixel would reload them. The
    // sums are clamped as integers, which compiles without branches:
    // colours outside sRGB's gamut are common and would be mispredicted.
    void convert(std::uint8_t* pixels, std::size_t count) const
    {
        const std::uint64_t* const red = contributions[0];
        const std::uint64_t* const green = contributions[1];
        const std::uint64_t* const blue = contributions[2];
        const std::uint8_t* const encode = toSrgb;
        auto encoded = [encode](std::uint64_t sums, int field) {
            const auto quarters = std::int64_t(sums >> (kFieldBits * field) & kFieldMask) - 3 * kBias;
            const auto step = std::int32_t((quarters + 2) >> 2);
            const std::int32_t positive = step & ~(step >> 31); // 0 for a negative step
            return encode[std::min(positive, kLinearSteps)];
        };
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = pixels + 3 * i;
            const std::uint64_t sums = red[p[2]] + green[p[1]] + blue[p[0]];
            const std::uint8_t outRed = encoded(sums, 0);
            const std::uint8_t outGreen = encoded(sums, 1);
            const std::uint8_t outBlue = encoded(sums, 2);
            p[0] = outBlue;
            p[1] = outGreen;
            p[2] = outRed;
        }
    }
};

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

ColourProfile::ColourProfile(void* transform, std::unique_ptr<Tables> tables)
    : transform_(transform), tables_(std::move(tables))
{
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
    // pixel formats, and so does one LittleCMS cannot use. Without the
    // one-colour cache, which costs more on a photograph's pixels than it
    // saves, and which would make the transform unsafe to share among
    // threads.
    cmsHTRANSFORM transform = srgb == nullptr ? nullptr
                                              : cmsCreateTransform(from, TYPE_BGR_8, srgb, TYPE_BGR_8, lcmsIntent,
                                                                   cmsFLAGS_NOCACHE);
    std::unique_ptr<Tables> tables = transform == nullptr ? nullptr : Tables::of(from, srgb, lcmsIntent);
    cmsCloseProfile(from);
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    if (transform == nullptr)
        return nullptr;
    return std::shared_ptr<const ColourProfile>(new ColourProfile(transform, std::move(tables)));
}

ColourProfile::~ColourProfile() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

void ColourProfile::convert(std::uint8_t* pixels, std::size_t count) const
{
    if (tables_)
        tables_->convert(pixels, count);
    else
        convertThroughTransform(pixels, count);
}

void ColourProfile::convertThroughTransform(std::uint8_t* pixels, std::size_t count) const
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), pixels, pixels, cmsUInt32Number(count));
}

} // namespace vantrel
