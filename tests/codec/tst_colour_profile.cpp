// The conversion of embedded colour profiles: where it runs through the
// matrix-shaper tables, it gives LittleCMS's own transform's colours
// within 1 a channel, over a cube of colours, for profiles of the kinds
// pictures embed and for every intent.

#include "ColourProfile.h"

#include "../support/RgbProfiles.h"

#include <lcms2.h>

#include <QTest>

#include <cstdlib>
#include <vector>

using namespace vantrel;
using fixture::rgbProfile;
// Builds ICC profiles in memory with LittleCMS, saves them to bytes and reads them back through
// ColourProfile::fromIcc, the form in which a picture would carry them. For the profiles expected
// to use the tables, the same colours go once through convert and once through
// convertThroughTransform, and the largest difference in a channel decides. The remaining tests
// check which way is taken for the absolute intent, and that unusable bytes give no profile.
const auto saved = fixture::profileBytes;


class TestColourProfile : public QObject {
    Q_OBJECT

private slots:
    void tablesAgreeWithTheTransform_data()
    {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<int>("intent");
        // Each set is three x, y pairs, in the order red, green, blue.
        const double wide[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
        const double swapped[6] = {0.15, 0.06, 0.30, 0.60, 0.64, 0.33};
        const double srgbLike[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
        std::vector<cmsUInt16Number> table(1024);
        // A blend of a straight line and a power of 1.8, which no single gamma describes. It rises
        // from 0 to 65535 * (0.3 + 0.7) = 65535, so it just fits 16 bits.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = cmsUInt16Number(65535 * (0.3 * double(i) / 1023 + 0.7 * std::pow(double(i) / 1023, 1.8)));
        auto bytes = [](const std::vector<std::uint8_t>& v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
        };
        const struct {
            const char* name;
            QByteArray icc;
        } profiles[] = {
            {"wide gamut, gamma 2.2", bytes(rgbProfile(wide, cmsBuildGamma(nullptr, 2.2)))},
            {"red and blue exchanged, sRGB curve", bytes(rgbProfile(swapped, fixture::srgbCurve()))},
            {"sRGB primaries, a tabulated curve",
             bytes(rgbProfile(srgbLike, cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data())))},
            {"sRGB itself", bytes(saved(cmsCreate_sRGBProfile()))},
        };
        // Four profiles by three intents give twelve rows. The absolute intent is left out, as it
        // does not go through the tables.
        for (const auto& profile : profiles)
            for (int intent : {int(ColourProfile::Intent::Perceptual), int(ColourProfile::Intent::RelativeColorimetric),
                               int(ColourProfile::Intent::Saturation)})
                QTest::addRow("%s, intent %d", profile.name, intent) << profile.icc << intent;
    }

    void tablesAgreeWithTheTransform()
    {
        QFETCH(QByteArray, icc);
        QFETCH(int, intent);
        const auto profile = ColourProfile::fromIcc(reinterpret_cast<const std::uint8_t*>(icc.constData()),
                                                    std::size_t(icc.size()), ColourProfile::Intent(intent));
        QVERIFY(profile);
        // Without this the comparison could pass by setting the transform against itself.
        QVERIFY(profile->throughTables());
        std::vector<std::uint8_t> cube;
        // Steps of 5 reach both 0 and 255, giving 52 values a channel and 52 * 52 * 52 = 140608
        // colours. The bytes are stored blue first.
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 5)
                    cube.insert(cube.end(), {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)});
        // Both conversions work in place, so each needs its own copy of the cube. The count they
        // take is in pixels, hence the division by 3.
        std::vector<std::uint8_t> tables = cube;
        profile->convert(tables.data(), tables.size() / 3);
        profile->convertThroughTransform(cube.data(), cube.size() / 3);
        int worst = 0;
        for (std::size_t i = 0; i < cube.size(); ++i)
            worst = std::max(worst, std::abs(int(cube[i]) - int(tables[i])));
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }

    // The absolute intent, and profiles that are not matrix-shapers, go
    // through LittleCMS's transform.
    void absoluteIntentThroughTheTransform()
    {
        const std::vector<std::uint8_t> icc = saved(cmsCreate_sRGBProfile());
        const auto profile = ColourProfile::fromIcc(icc.data(), icc.size(), ColourProfile::Intent::AbsoluteColorimetric);
        QVERIFY(profile);
        QVERIFY(!profile->throughTables());
    }

    void profilesThatCannotBeUsed()
    {
        // A well-formed profile, but of a grey colour space: it must be refused for its kind,
        // where the garbage is refused for its content.
        const std::vector<std::uint8_t> grey = saved(cmsCreateGrayProfile(cmsD50_xyY(), nullptr));
        const std::uint8_t garbage[200] = {1, 2, 3};
        QVERIFY(!ColourProfile::fromIcc(garbage, sizeof garbage, ColourProfile::Intent::Perceptual));
        QVERIFY(!ColourProfile::fromIcc(grey.data(), grey.size(), ColourProfile::Intent::Perceptual));
    }
};

QTEST_GUILESS_MAIN(TestColourProfile)
#include "tst_colour_profile.moc"
