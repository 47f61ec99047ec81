// The colour map as an edit of the document, with no observer: the rows
// against a plain model, the table and the picture's colours against a
// fresh Open of the expected picture, and undo and redo back and forth.

#include "../support/BitmapFixture.h"

#include "ColourMapping.h"
#include "ColourTable.h"
#include "Document.h"
#include "WorkingFiles.h"

#include <QtTest>

#include <map>
#include <vector>

using namespace vantrel;
using fixture::Bgr;

namespace {

// Applies a ColourMapping to an open Document and compares the outcome with a second Document,
// freshly opened on the picture that a plain per-pixel model predicts. Rows, table entries, pixel
// counts and the set of colours present must all agree, so counts kept up by the edit cannot drift
// from a full recount. Undo is held against a copy of the state taken right after opening, redo
// against the fresh document again.
const Bgr A{10, 20, 30}, B{40, 50, 60}, C{200, 100, 0}, Grey{7, 7, 7}, Absent{1, 2, 3};
constexpr int kWidth = 7, kHeight = 3;
// A has 7 pixels, B 5, C 6 and Grey 3. A row takes 21 bytes and so has 3 fill bytes in the file.
const std::vector<Bgr> kPixels{A, A, B, C, Grey, B, A, //
                               C, C, C, B, A, Grey, Grey, //
                               B, A, B, A, C, C, A};

// Packs the three channels into 24 bits, giving each colour a different number that a std::map can
// order by. A becomes 10 + 20 * 256 + 30 * 65536 = 1971210.
std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

// Reads only width pixels from each row, so the fill bytes stay out of the comparison.
std::vector<Bgr> pixelsOf(const Document& d)
{
    std::vector<Bgr> pixels;
    const CanonicalPixels rows = d.rows();
    for (std::int32_t r = 0; r < rows.height; ++r)
        for (std::int32_t x = 0; x < rows.width; ++x)
            pixels.push_back(Bgr::at(rows.row(r) + 3 * x));
    return pixels;
}

// The same entries in the same order, the same pixels for each, and the
// same colours in the picture.
void compareTables(const EditorState& got, const EditorState& expected)
{
    QCOMPARE(got.ColorCount, expected.ColorCount);
    // Entries are compared by place: the same colours in another order would fail.
    for (int i = 0; i < expected.ColorCount; ++i) {
        QCOMPARE(entryColour(got, i), entryColour(expected, i));
        QCOMPARE(got.Listed.pixels(entryColour(got, i)), expected.Listed.pixels(entryColour(expected, i)));
    }
    // The number of distinct colours also covers those that have no entry in the table.
    QCOMPARE(got.Present.distinct(), expected.Present.distinct());
    for (const Bgr& c : {A, B, C, Grey, Absent})
        QCOMPARE(got.Present.contains(c.colour()), expected.Present.contains(c.colour()));
}

} // namespace

Q_DECLARE_METATYPE(vantrel::ColourMap)

class ColourMappingTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    std::string base() { return QFile::encodeName(folder_.path("work")).toStdString(); }

private slots:
    // Runs before each test and each data row; mkpath also succeeds when the folder is already
    // there.
    void init() { QVERIFY(QDir().mkpath(folder_.path("work"))); }

    void mapsUndoesAndRedoes_data()
    {
        QTest::addColumn<ColourMap>("map");
        const auto mapOf = [](std::initializer_list<std::pair<Bgr, Bgr>> pairs) {
            ColourMap map;
            for (const auto& [from, to] : pairs)
                map.add(from, to);
            return map;
        };
        // All pairs apply at once to the original colours. Done one after the other, A to B and
        // then B to A would leave every one of these pixels A.
        QTest::newRow("swap") << mapOf({{A, B}, {B, A}});
        QTest::newRow("cycle of three") << mapOf({{A, B}, {B, C}, {C, A}});
        QTest::newRow("into a colour the picture has") << mapOf({{A, Grey}});
        // B pixels must end as Absent and not go on to C: a result is not looked up again.
        QTest::newRow("into a new colour, and from one it lacks") << mapOf({{B, Absent}, {Absent, C}});
        // The Grey pair changes no pixel, so only the 6 pixels of C count as rewritten.
        QTest::newRow("a colour onto itself") << mapOf({{Grey, Grey}, {C, A}});
    }
    void mapsUndoesAndRedoes()
    {
        QFETCH(ColourMap, map);
        std::map<std::uint32_t, Bgr> to;
        for (const ColourMap::Entry& e : map.entries())
            to[keyOf(e.from)] = e.to;
        std::vector<Bgr> expected = kPixels;
        // Each pixel is looked up once, by the colour it had at first, which is what keeps swaps
        // and cycles right.
        for (Bgr& p : expected)
            if (const auto found = to.find(keyOf(p)); found != to.end())
                p = found->second;

        WorkingFiles files(base());
        Document d(files);
        d.open(folder_.write("picture.bmp", fixture::bitmap24(kWidth, kHeight, kPixels)));
        // A copy, taken before the edit changes the document's own state.
        const EditorState opened = d.state();
        WorkingFiles otherFiles(base());
        Document fresh(otherFiles);
        fresh.open(folder_.write("expected.bmp", fixture::bitmap24(kWidth, kHeight, expected)));

        d.apply(std::make_unique<ColourMapping>(map));
        QCOMPARE(pixelsOf(d), expected);
        compareTables(d.state(), fresh.state());
        QVERIFY(d.history().canUndo());
        QVERIFY(!d.history().stepToUndo().name().isEmpty());
        // Counts only pixels whose colour really changes. The swap gives 7 + 5 = 12. The cast
        // relies on the mapping being the step just applied.
        QCOMPARE(static_cast<const ColourMapping&>(d.history().stepToUndo()).rewritten(),
                 std::int64_t(std::count_if(kPixels.begin(), kPixels.end(), [&](Bgr p) {
                     return to.count(keyOf(p)) && !(to[keyOf(p)] == p);
                 })));

        // The second round shows that a step can be undone and redone again after it has been
        // through both once.
        for (int round = 0; round < 2; ++round) {
            d.undo();
            QCOMPARE(pixelsOf(d), kPixels);
            compareTables(d.state(), opened);
            d.redo();
            QCOMPARE(pixelsOf(d), expected);
            compareTables(d.state(), fresh.state());
        }
    }

    void aPictureOfMoreColoursThanTheTableIsListedAfresh()
    {
        // 1200 colours: a listed one becomes one past the table's 1001
        // entries, which a fresh count lists at its place.
        std::vector<Bgr> pixels;
        // The low and high byte of i go into two channels, so all 1200 colours differ: 1100
        // becomes 76 and 4.
        for (int i = 0; i < 1200; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 9});
        const Bgr listed = pixels[5], unlisted = pixels[1100];
        std::vector<Bgr> expected = pixels;
        // Each colour has one pixel, so the mapped one vanishes from the picture. The other then
        // has two pixels, the first at place 5, where a fresh count meets it within the table.
        expected[5] = unlisted;
        WorkingFiles files(base());
        Document d(files);
        d.open(folder_.write("many.bmp", fixture::bitmap24(40, 30, pixels)));
        WorkingFiles otherFiles(base());
        Document fresh(otherFiles);
        fresh.open(folder_.write("many-expected.bmp", fixture::bitmap24(40, 30, expected)));
        ColourMap map;
        map.add(listed, unlisted);
        d.apply(std::make_unique<ColourMapping>(map));
        QCOMPARE(pixelsOf(d), expected);
        compareTables(d.state(), fresh.state());
    }

    // The map's only source colour is not in the picture, so no pixel changes and the history must
    // not gain a step that would undo nothing.
    void aMapThatChangesNothingIsNotKept()
    {
        WorkingFiles files(base());
        Document d(files);
        d.open(folder_.write("picture.bmp", fixture::bitmap24(kWidth, kHeight, kPixels)));
        ColourMap map;
        map.add(Absent, A);
        d.apply(std::make_unique<ColourMapping>(map));
        QVERIFY(!d.history().canUndo());
        QCOMPARE(pixelsOf(d), kPixels);
    }
};

QTEST_GUILESS_MAIN(ColourMappingTest)
#include "tst_colour_mapping.moc"
