// The pass of similar colours against a plain model that measures each
// distance in floating point against P/100 x sqrt(3) x 255; the record
// that puts every pixel's own colour back; the colours it rewrites found
// from the set of colours alone; and the pixels ImageMagick 6's -fuzz
// replaces, from a pair of files it wrote.

#include "Geometry.h"
#include "MappedFile.h"
#include "PictureColours.h"
#include "ReachedColours.h"
#include "SimilarMarks.h"
#include "SimilarPass.h"
#include "ZoomedRows.h"

#include "../support/BitmapFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace vantrel;
using fixture::Bgr;

namespace {

using Way = SimilarColours::Way;
using Pairs = std::vector<std::pair<Bgr, Bgr>>;

ColourMap mapOf(const Pairs& pairs)
{
    ColourMap map;
    for (const auto& [from, to] : pairs)
        if (!map.add(from, to))
            qFatal("a colour mapped twice in a test's map");
    return map;
}

// What a pixel becomes, worked out the plain way.
Bgr plainResult(Bgr p, const Pairs& pairs, double percent, Way way)
{
    const double reach = percent / 100.0 * std::sqrt(3.0) * 255.0;
    int best = -1;
    double bestDistance = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const Bgr f = pairs[k].first;
        const double d = std::sqrt(double((p.r - f.r) * (p.r - f.r) + (p.g - f.g) * (p.g - f.g) + (p.b - f.b) * (p.b - f.b)));
        if (d <= reach + 1e-9 && (best < 0 || d < bestDistance)) {
            best = int(k);
            bestDistance = d;
        }
    }
    if (best < 0)
        return p;
    const auto& [from, to] = pairs[std::size_t(best)];
    if (way == Way::Flat)
        return to;
    const auto moved = [](int v, int by) { return std::uint8_t(std::clamp(v + by, 0, 255)); };
    return {moved(p.b, to.b - from.b), moved(p.g, to.g - from.g), moved(p.r, to.r - from.r)};
}

std::vector<Bgr> plainPass(std::vector<Bgr> pixels, const Pairs& pairs, double percent, Way way)
{
    for (Bgr& p : pixels)
        p = plainResult(p, pairs, percent, way);
    return pixels;
}

// The pixels of a case, repeated and shuffled into a picture of `width`,
// with plain colours around so that runs and single pixels both occur.
std::vector<Bgr> pictureOf(const std::vector<Bgr>& colours, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Bgr> pixels;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    while (pixels.size() < count) {
        const Bgr c = colours[random.bounded(quint32(colours.size()))];
        const std::size_t run = std::min<std::size_t>(1 + random.bounded(4u), count - pixels.size());
        pixels.insert(pixels.end(), run, c);
    }
    return pixels;
}

PictureColours presentOf(const std::vector<Bgr>& pixels)
{
    PictureColours present;
    for (const Bgr& p : pixels)
        present.insert(p.colour());
    return present;
}

const Bgr kSky{0xBF, 0x9D, 0x63}; // #639DBF
const Bgr kPink{0xFF, 0x00, 0xFF};

Bgr plus(Bgr c, int db, int dg, int dr)
{
    return {std::uint8_t(c.b + db), std::uint8_t(c.g + dg), std::uint8_t(c.r + dr)};
}

} // namespace

Q_DECLARE_METATYPE(std::vector<vantrel::Bgr>)
Q_DECLARE_METATYPE(Pairs)
Q_DECLARE_METATYPE(vantrel::SimilarColours::Way)
Q_DECLARE_METATYPE(vantrel::Zoom)

class SimilarPassTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void rewritesWhatThePlainModelRewrites_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<double>("percent");
        QTest::addColumn<Way>("way");
        QTest::addColumn<std::vector<Bgr>>("colours");
        const Bgr black{0, 0, 0}, white{255, 255, 255};
        // 10 % reaches 44.17: 44 in on one channel, 45 out; 25 and 26 on
        // each of three channels (43.3 and 45.0).
        const std::vector<Bgr> edge{kSky, plus(kSky, 44, 0, 0), plus(kSky, 0, -45, 0), plus(kSky, 0, 0, 45),
                                    plus(kSky, 25, 25, -25), plus(kSky, 26, -26, 26), plus(kSky, -30, 30, 10),
                                    black, white};
        for (const Way way : {Way::Flat, Way::KeepShading}) {
            const char* w = way == Way::Flat ? "flat" : "shading";
            QTest::addRow("%s, just inside and outside 10 %%", w) << Pairs{{kSky, kPink}} << 10.0 << way << edge;
            QTest::addRow("%s, 0 %% is the exact colour", w) << Pairs{{kSky, kPink}} << 0.0 << way << edge;
            QTest::addRow("%s, 100 %% reaches every colour", w) << Pairs{{kSky, kPink}} << 100.0 << way << edge;
            // Moved to white and to black, the channels stop at 255 and 0.
            QTest::addRow("%s, held at 255", w) << Pairs{{kSky, Bgr{250, 250, 250}}} << 20.0 << way << edge;
            QTest::addRow("%s, held at 0", w) << Pairs{{kSky, Bgr{3, 2, 1}}} << 20.0 << way << edge;
            // Two colours 20 apart: 10 from each is a tie, which the
            // first takes; a swap goes through in one pass.
            const Bgr a{100, 100, 100}, b{120, 100, 100};
            QTest::addRow("%s, nearest wins, the first on a tie", w)
                << Pairs{{a, kPink}, {b, white}} << 10.0 << way
                << std::vector<Bgr>{a, b, Bgr{110, 100, 100}, Bgr{109, 100, 100}, Bgr{111, 100, 100},
                                    Bgr{140, 100, 100}, Bgr{80, 110, 100}, black};
            // Past two colours the pixels are looked up in the cells of the
            // colours within reach instead of the vectors.
            const Bgr c{100, 120, 100};
            QTest::addRow("%s, three colours, nearest wins, the first on a tie", w)
                << Pairs{{a, kPink}, {b, white}, {c, black}} << 10.0 << way
                << std::vector<Bgr>{a, b, c, Bgr{110, 100, 100}, Bgr{100, 110, 100}, Bgr{110, 110, 100},
                                    Bgr{120, 120, 100}, Bgr{100, 150, 100}, Bgr{140, 100, 100}, black, white};
            QTest::addRow("%s, a swap of two near colours", w)
                << Pairs{{a, b}, {b, a}} << 5.0 << way
                << std::vector<Bgr>{a, b, Bgr{105, 100, 100}, Bgr{118, 102, 99}, Bgr{160, 0, 0}};
            QTest::addRow("%s, a colour onto itself still claims its neighbours", w)
                << Pairs{{a, a}, {b, kPink}} << 10.0 << way
                << std::vector<Bgr>{a, b, Bgr{108, 100, 100}, Bgr{112, 100, 100}};
            // Eight colours, three of whose reaches meet, among colours
            // scattered around each: inside and outside the reach, near
            // its edge, where one reach gives way to another.
            const Pairs eight{{a, kPink},           {b, white},          {c, black},          {Bgr{20, 200, 60}, a},
                              {Bgr{250, 10, 10}, b}, {Bgr{10, 250, 10}, c}, {Bgr{0, 0, 0}, kSky}, {white, kSky}};
            QRandomGenerator random(7);
            std::vector<Bgr> scattered;
            for (const auto& [from, to] : eight)
                for (int i = 0; i < 60; ++i) {
                    const auto near = [&](std::uint8_t v) { return std::uint8_t(std::clamp(int(v) + int(random.bounded(101u)) - 50, 0, 255)); };
                    scattered.push_back({near(from.b), near(from.g), near(from.r)});
                }
            QTest::addRow("%s, eight colours among scattered colours", w) << eight << 12.0 << way << scattered;
        }
    }
    void rewritesWhatThePlainModelRewrites()
    {
        QFETCH(Pairs, pairs);
        QFETCH(double, percent);
        QFETCH(Way, way);
        QFETCH(std::vector<Bgr>, colours);
        const SimilarColours similar(mapOf(pairs), SimilarColours::reachOf(percent), way);
        for (const int width : {1, 2, 5, 16, 17, 131}) {
            const int height = 4;
            const std::vector<Bgr> pixels = pictureOf(colours, width, height, quint32(width));
            const std::vector<Bgr> after = plainPass(pixels, pairs, percent, way);
            std::int64_t changed = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i)
                changed += !(after[i] == pixels[i]);
            const QByteArray before = fixture::bitmap24(width, height, pixels);
            const QByteArray expected = fixture::bitmap24(width, height, after);
            const QString path = folder_.write(QStringLiteral("similar.bmp"), before);

            MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
            const Geometry g = readGeometry(file);
            QCOMPARE(countSimilar(file, g, similar), changed);
            SimilarRecord record;
            QCOMPARE(similarPass(file, g, similar, &record), changed);
            QCOMPARE(fixture::readFile(path), expected);
            QVERIFY(record.fits(g.width(), g.ImgHeight));
            QCOMPARE(record.pixels(), changed);
            putBack(file, g, record);
            QCOMPARE(fixture::readFile(path), before);
            // Without the record, the same bytes: the way redo goes.
            QCOMPARE(similarPass(file, g, similar), changed);
            QCOMPARE(fixture::readFile(path), expected);
        }

        // The colours that change, from the set of colours alone.
        std::map<ColourValue, ColourValue> model;
        for (const Bgr& c : colours)
            if (const Bgr r = plainResult(c, pairs, percent, way); !(r == c))
                model[c.colour()] = r.colour();
        std::map<ColourValue, ColourValue> found;
        forEachReached(presentOf(colours), similar, [&](ColourValue c, ColourValue result) {
            QVERIFY2(found.emplace(c, result).second, "a colour found twice");
        });
        QCOMPARE(found, model);
    }

    void theReachIsTheSquaredDistanceOfTheTolerance_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("reach");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("10: 1950.75") << 10.0 << 1950;
        QTest::newRow("20: 7803 exactly") << 20.0 << 7803;
        QTest::newRow("12.5") << 12.5 << 3048;
        QTest::newRow("100: black to white") << 100.0 << 3 * 255 * 255;
        QTest::newRow("past 100") << 250.0 << 3 * 255 * 255;
    }
    void theReachIsTheSquaredDistanceOfTheTolerance()
    {
        QFETCH(double, percent);
        QFETCH(int, reach);
        QCOMPARE(SimilarColours::reachOf(percent), reach);
    }

    // Thousands of colours, shared between threads, each pixel put back.
    void aLargePictureOfThousandsOfColoursComesBackWhole()
    {
        const int width = 1031, height = 1100;
        QRandomGenerator random(11);
        std::vector<Bgr> pixels(std::size_t(width) * height);
        for (Bgr& p : pixels)
            p = {std::uint8_t(random.bounded(256u)), std::uint8_t(random.bounded(256u)), std::uint8_t(random.bounded(256u))};
        for (const Pairs& pairs : {Pairs{{kSky, kPink}, {Bgr{20, 200, 40}, Bgr{0, 0, 0}}},
                                   Pairs{{kSky, kPink}, {Bgr{20, 200, 40}, Bgr{0, 0, 0}}, {Bgr{90, 60, 30}, kSky}}}) {
            for (const Way way : {Way::Flat, Way::KeepShading}) {
                const QByteArray before = fixture::bitmap24(width, height, pixels);
                const QString path = folder_.write(QStringLiteral("noise.bmp"), before);
                MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
                const Geometry g = readGeometry(file);
                const SimilarColours similar(mapOf(pairs), SimilarColours::reachOf(15), way);
                SimilarRecord record;
                const std::int64_t changed = similarPass(file, g, similar, &record);
                QVERIFY(changed > 10000);
                QVERIFY(record.shares.size() > 1 || QThread::idealThreadCount() == 1);
                QVERIFY(fixture::readFile(path) == fixture::bitmap24(width, height, plainPass(pixels, pairs, 15, way)));
                putBack(file, g, record);
                QVERIFY(fixture::readFile(path) == before);
            }
        }
    }

    // A view's samples (blue, green, red, 255 each) are marked where, and
    // only where, their colour lies within reach; one picked colour goes
    // by vectors, several one sample at a time, and a large view by a few
    // threads.
    void marksTheSamplesWithinReach_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one colour") << Pairs{{kSky, kPink}} << 37 << 5;
        QTest::newRow("three colours") << Pairs{{kSky, kPink}, {Bgr{20, 200, 40}, kPink}, {Bgr{90, 60, 30}, kPink}} << 37 << 5;
        QTest::newRow("one colour, a large view") << Pairs{{kSky, kPink}} << 1003 << 700;
    }
    void marksTheSamplesWithinReach()
    {
        QFETCH(Pairs, pairs);
        QFETCH(int, width);
        QFETCH(int, height);
        QRandomGenerator random(5);
        const int line = width + 3; // rows apart by more than their samples
        std::vector<std::uint32_t> samples(std::size_t(line) * height, 0xFFFFFFFF);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Around the picked colours, so that many are within reach.
                const Bgr near = pairs[random.bounded(quint32(pairs.size()))].first;
                const auto off = [&](int v) { return std::uint32_t(std::clamp(v + int(random.bounded(120u)) - 60, 0, 255)); };
                samples[std::size_t(y * line + x)] = 0xFF000000 | off(near.r) << 16 | off(near.g) << 8 | off(near.b);
            }
        const std::vector<std::uint32_t> before = samples;
        const SimilarColours similar(mapOf(pairs), SimilarColours::reachOf(10), Way::Flat);
        markSimilar(reinterpret_cast<std::uint8_t*>(samples.data()), width, height, line * 4, 3, 1, similar);
        int marked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < line; ++x) {
                const std::uint32_t was = before[std::size_t(y * line + x)], now = samples[std::size_t(y * line + x)];
                const Bgr c{std::uint8_t(was), std::uint8_t(was >> 8), std::uint8_t(was >> 16)};
                const bool near = x < width && !(plainResult(c, pairs, 10, Way::KeepShading) == c);
                QVERIFY2((now != was) == near, qPrintable(QStringLiteral("sample %1, %2").arg(x).arg(y)));
                marked += near;
                if (near)
                    QCOMPARE(now >> 24, 0xFFu);
            }
        QVERIFY(marked > width * height / 20);
    }

    // The view's samples sampled and marked in one walk, a band of rows
    // at a time, are those sampled and then marked: zoomed in, out and at
    // 1:1, on a view small enough for one thread and on one large enough
    // for a few.
    void samplesMarkedAsTheyAreSampledAreTheSamplesMarkedAfter_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<Zoom>("zoom");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const Pairs one{{kSky, kPink}}, three{{kSky, kPink}, {Bgr{20, 200, 40}, kPink}, {Bgr{90, 60, 30}, kPink}};
        QTest::newRow("1:1, one colour, a large view") << one << Zoom{1, 1} << 590 << 480;
        QTest::newRow("1:1, three colours, a small view") << three << Zoom{1, 1} << 37 << 5;
        QTest::newRow("zoomed in, one colour, a large view") << one << Zoom{3, 1} << 700 << 400;
        QTest::newRow("zoomed in, three colours, a large view") << three << Zoom{3, 1} << 700 << 400;
        QTest::newRow("zoomed out, one colour") << one << Zoom{1, 7} << 80 << 70;
    }
    void samplesMarkedAsTheyAreSampledAreTheSamplesMarkedAfter()
    {
        QFETCH(Pairs, pairs);
        QFETCH(Zoom, zoom);
        QFETCH(int, width);
        QFETCH(int, height);
        constexpr int kPictureWidth = 601, kPictureHeight = 500;
        QRandomGenerator random(11);
        const std::int64_t stride = bmp::canonicalStride(kPictureWidth);
        std::vector<std::uint8_t> bytes(std::size_t(stride * kPictureHeight), 0);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const Bgr near = pairs[random.bounded(quint32(pairs.size()))].first;
                const auto off = [&](int v) { return std::uint8_t(std::clamp(v + int(random.bounded(120u)) - 60, 0, 255)); };
                std::uint8_t* p = bytes.data() + y * stride + x * 3;
                p[0] = off(near.b);
                p[1] = off(near.g);
                p[2] = off(near.r);
            }
        const CanonicalPixels picture{bytes.data(), kPictureWidth, kPictureHeight};
        const SimilarColours similar(mapOf(pairs), SimilarColours::reachOf(10), Way::Flat);
        const int left = 5, top = 3;
        const std::ptrdiff_t line = std::ptrdiff_t(width + 2) * kOutBytes;
        std::vector<std::uint8_t> after(std::size_t(line) * std::size_t(height), 0), atOnce = after;
        std::vector<std::int64_t> columns;
        sampleZoomed(picture, zoom, left, top, width, height, after.data(), line, columns);
        markSimilar(after.data(), width, height, int(line), left, top, similar);
        QVERIFY(sampleMarked(picture, zoom, left, top, width, height, atOnce.data(), line, similar));
        QVERIFY(atOnce == after);
    }

    // ImageMagick 6 replaced these pixels with -fuzz 10% (make.sh).
    void replacesThePixelsImageMagickReplaces()
    {
        const QString folder = QStringLiteral(VANTREL_FIXTURES "/similar/");
        const QByteArray source = fixture::readFile(folder + QStringLiteral("source.bmp"));
        const QByteArray expected = fixture::readFile(folder + QStringLiteral("fuzz10-FF00FF.bmp"));
        QVERIFY(!source.isEmpty() && source.size() == expected.size());
        QVERIFY(source != expected);
        const QString path = folder_.write(QStringLiteral("im.bmp"), source);
        MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
        const Geometry g = readGeometry(file);
        const SimilarColours similar(mapOf({{kSky, kPink}}), SimilarColours::reachOf(10), Way::Flat);
        similarPass(file, g, similar);
        // The pixels: ImageMagick writes its own header fields.
        QCOMPARE(fixture::pictureOf(fixture::readFile(path)), fixture::pictureOf(expected));
    }
};

QTEST_GUILESS_MAIN(SimilarPassTest)
#include "tst_similar_pass.moc"
