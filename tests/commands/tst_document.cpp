// The document on its own, as a front end without a window uses it: open,
// edits, undo, redo and save with no observer and no platform, failures
// as exceptions; and, with an observer, the notices each step sends.

#include "../support/BitmapFixture.h"
#include "../support/DocumentPixels.h"
#include "../support/TableText.h"

#include "ColourTable.h"
#include "Document.h"
#include "Inversion.h"
#include "Replacement.h"
#include "SimilarReplacement.h"
#include "UserError.h"
#include "WorkingFiles.h"
#include "WorkRunner.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <atomic>
#include <thread>

#include <functional>
#include <map>
#include <vector>

using namespace vantrel;
using fixture::Bgr;
using fixture::pixelsOf;
using fixture::tableOf;

namespace {

const Bgr A{10, 20, 30}, B{40, 50, 60}, N{200, 100, 0};

// The notices an observer was sent, in order.
struct Recorder : DocumentObserver {
    std::vector<unsigned> seen;
    void documentChanged(const Document&, const DocumentChange& change) override { seen.push_back(change.what); }
};

// The last notice that told of rewritten rows.
struct LastEdit : DocumentObserver {
    DocumentChange change;
    void documentChanged(const Document&, const DocumentChange& told) override
    {
        if (told.has(DocumentChange::Pixels))
            change = told;
    }
};

// Every listed colour's count against a plain count of the pixels.
void compareCountsWithPixels(const Document& d)
{
    std::map<ColourValue, std::int64_t> plain;
    for (const Bgr& p : pixelsOf(d))
        ++plain[p.colour()];
    for (int i = 0; i < d.state().ColorCount; ++i) {
        const ColourValue c = entryColour(d.state(), i);
        QCOMPARE(d.state().Listed.pixels(c), plain[c]);
    }
}

// A runner that, while its first work is under way, asks the document
// for one more change, as an event taken meanwhile would.
struct MeddlingRunner : WorkRunner {
    std::function<void()> meddle;
    int runs = 0;
    bool refused = false;
    void run(WorkProgress&, const std::function<void()>& work) override
    {
        if (++runs == 1 && meddle) {
            try {
                meddle();
            } catch (const WorkUnderWay&) {
                refused = true;
            }
        }
        work();
    }
};

// Every change of the document, by name.
const std::map<QString, std::function<void(Document&, const QString& folder)>>& changes()
{
    static const std::map<QString, std::function<void(Document&, const QString&)>> all{
        {"open", [](Document& d, const QString& folder) { d.open(folder + "/two.bmp"); }},
        {"apply", [](Document& d, const QString&) { d.apply(std::make_unique<Inversion>()); }},
        {"undo", [](Document& d, const QString&) { d.undo(); }},
        {"redo", [](Document& d, const QString&) { d.redo(); }},
        {"save", [](Document& d, const QString& folder) { d.saveTo(folder + "/refused.bmp", BitmapCopyWriter()); }},
        {"select", [](Document& d, const QString&) { d.select(1); }},
        {"let changes go", [](Document& d, const QString&) { d.letChangesGo(); }},
        {"check the copy", [](Document& d, const QString&) { d.checkedCopy(); }},
    };
    return all;
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    QString picture() { return folder_.write("two.bmp", fixture::bitmap24(3, 1, {A, B, A})); }
    std::string base() { return QFile::encodeName(folder_.path("work")).toStdString(); }

private slots:
    void init() { QVERIFY(QDir().mkpath(folder_.path("work"))); }

    // Two pictures of another format decoded at once, as the tool's jobs
    // do: one that needs more than Qt's own default limit on a read's
    // memory (128 MiB), beside a small one opened again and again. Neither
    // changes what the other may take, and both open every time.
    void twoForeignDecodesAtOnceEachOpen()
    {
        const auto pngOf = [](int width, int height) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(QColor(10, 20, 30));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        const QString large = folder_.write("large.bmp", pngOf(6200, 6200)); // 147 MiB decoded
        const QString small = folder_.write("small.bmp", pngOf(2000, 2000)); // 15 MiB decoded
        QVERIFY(QDir().mkpath(folder_.path("work2")));
        std::atomic<bool> done{false};
        std::atomic<int> smallFailures{0};
        std::thread beside([&] {
            WorkingFiles files(QFile::encodeName(folder_.path("work2")).toStdString());
            Document d(files);
            while (!done) {
                try {
                    d.open(small);
                } catch (const UserError&) {
                    ++smallFailures;
                }
            }
        });
        WorkingFiles files(base());
        Document d(files);
        QStringList failures;
        for (int i = 0; i < 3; ++i) {
            try {
                d.open(large);
                QCOMPARE(d.geometry().width(), 6200);
            } catch (const UserError& error) {
                failures << error.message();
            }
        }
        done = true;
        beside.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(smallFailures.load(), 0);
    }

    void opensEditsUndoesAndSavesWithNoObserver()
    {
        WorkingFiles files(base());
        Document d(files);
        QVERIFY(!d.isOpen());
        d.open(picture());
        QCOMPARE(d.state().ColorCount, 2);
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{A, B, A}));

        d.apply(std::make_unique<Replacement>(A, N));
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{N, B, N}));
        QCOMPARE(entryColour(d.state(), 0), N.colour());
        QCOMPARE(d.state().Listed.pixels(N.colour()), 2);
        d.apply(std::make_unique<Inversion>());
        QVERIFY(d.hasUnsavedChanges());
        QCOMPARE(d.history().stepToUndo().name(), QStringLiteral("عكس الألوان"));

        d.undo();
        d.undo();
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{A, B, A}));
        QVERIFY(!d.hasUnsavedChanges());
        d.redo();
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{N, B, N}));

        const QString saved = folder_.path("saved.bmp");
        d.saveTo(saved, BitmapCopyWriter());
        QVERIFY(!d.hasUnsavedChanges());
        QCOMPARE(fixture::readFile(saved).mid(54), fixture::bitmap24(3, 1, {N, B, N}, '\0').mid(54));
        d.close();
        QVERIFY(!d.isOpen());
    }

    // A picture of more colours than the table holds, filled before its last
    // row, greys among them: after an Invert, its undo and redo, every listed
    // count is the picture's, also once a merge of two colours has left the
    // table unlike a fresh listing of the picture.
    void countsAfterAnInversionAreThePictures()
    {
        std::vector<Bgr> pixels;
        const int width = 64, height = 48;
        for (int i = 0; i < width * height; ++i) {
            const int v = (i * 37) % 1500;
            pixels.push_back(i % 5 == 0 ? Bgr{std::uint8_t(v % 256), std::uint8_t(v % 256), std::uint8_t(v % 256)}
                                        : Bgr{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(i % 7)});
        }
        WorkingFiles files(base());
        Document d(files);
        d.open(folder_.write("many.bmp", fixture::bitmap24(width, height, pixels)));
        QCOMPARE(int(d.state().ColorCount), kTableSize);
        compareCountsWithPixels(d);
        for (bool merged : {false, true}) {
            if (merged) {
                d.apply(std::make_unique<Replacement>(pixels[1], pixels[2]));
                compareCountsWithPixels(d);
            }
            d.apply(std::make_unique<Inversion>());
            compareCountsWithPixels(d);
            d.undo();
            compareCountsWithPixels(d);
            d.redo();
            compareCountsWithPixels(d);
        }
    }

    // A replacement of similar colours over a picture of scattered
    // colours (more than the table holds, or all of them listed): the
    // table, its counts and the number of the picture's colours are those
    // a fresh Open of the result lists, after the edit, its undo and its
    // redo. Several picked colours lie close enough for their reaches to
    // meet, two of them equally near some colours.
    void aReplacementOfSimilarColoursListsWhatAFreshOpenWould_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("picked");
        QTest::addColumn<bool>("keepShading");
        QTest::addColumn<bool>("filledLate");
        for (const bool keep : {false, true}) {
            const char* way = keep ? "keeping the shading" : "flat";
            // The first rows fill the table, or (its first half of 700
            // colours over and over) it fills half-way through.
            QTest::addRow("one colour, %s", way) << 512 << 64 << 1 << keep << false;
            QTest::addRow("eight colours, %s", way) << 512 << 64 << 8 << keep << false;
            QTest::addRow("eight colours, the table filled late, %s", way) << 512 << 64 << 8 << keep << true;
            QTest::addRow("eight colours, every colour listed, %s", way) << 24 << 24 << 8 << keep << false;
        }
    }
    void aReplacementOfSimilarColoursListsWhatAFreshOpenWould()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, picked);
        QFETCH(bool, keepShading);
        QFETCH(bool, filledLate);
        std::vector<Bgr> pixels;
        std::uint32_t seed = 12345;
        for (int i = 0; i < width * height; ++i) {
            seed = seed * 1664525u + 1013904223u;
            if (filledLate && i >= 700 && i < width * height / 2) {
                pixels.push_back(pixels[std::size_t(i % 700)]);
                continue;
            }
            // Runs of one colour now and then, as a photo has them.
            if (i > 0 && seed >> 29 == 0) {
                pixels.push_back(pixels.back());
                continue;
            }
            pixels.push_back({std::uint8_t(seed >> 8), std::uint8_t(seed >> 16), std::uint8_t(seed >> 24)});
        }
        const std::vector<Bgr> from{{100, 100, 100}, {140, 100, 100}, {100, 140, 100}, {20, 200, 60},
                                    {250, 10, 10},   {10, 250, 10},   {120, 120, 120}, {200, 200, 200}};
        ColourMap map;
        for (int k = 0; k < picked; ++k)
            map.add(from[std::size_t(k)], Bgr{std::uint8_t(30 * k), 0, 255});
        WorkingFiles files(base());
        Document d(files);
        d.open(folder_.write("scattered.bmp", fixture::bitmap24(width, height, pixels)));
        QCOMPARE(d.state().ColorCount == kTableSize, width * height > kTableSize);
        const QString opened = tableOf(d.state());

        const auto freshly = [&] {
            WorkingFiles otherFiles(base());
            Document fresh(otherFiles);
            fresh.open(folder_.write("result.bmp", fixture::bitmap24(width, height, pixelsOf(d))));
            return tableOf(fresh.state());
        };
        const SimilarColours similar(map, SimilarColours::reachOf(12),
                                     keepShading ? SimilarColours::Way::KeepShading : SimilarColours::Way::Flat);
        QVERIFY(d.apply(std::make_unique<SimilarReplacement>(similar)));
        const QString edited = tableOf(d.state());
        QCOMPARE(edited, freshly());
        d.undo();
        QCOMPARE(tableOf(d.state()), opened);
        d.redo();
        QCOMPARE(tableOf(d.state()), edited);
    }

    void aRefusedOpenLeavesTheOpenPictureAsItWas()
    {
        WorkingFiles files(base());
        Document d(files);
        d.open(picture());
        const QString cut = folder_.write("cut.bmp", fixture::bitmap24(3, 1, {A, B, A}).left(60));
        QVERIFY_THROWS_EXCEPTION(UserError, d.open(cut));
        QVERIFY_THROWS_EXCEPTION(UserError, d.open(folder_.path("missing.bmp")));
        QVERIFY(d.isOpen());
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{A, B, A}));
        QCOMPARE(d.state().SrcName, QFile::encodeName(picture()).toStdString());
    }

    // An edit's notice says which rows it rewrote and which colours'
    // counts changed (all for an inversion, which lists the table afresh);
    // its undo and redo say the same.
    void aNoticeSaysWhichRowsAndEntriesChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("endRow");
        QTest::addColumn<QString>("colours");
        QTest::newRow("a colour in two rows") << "X>N" << 2 << 4 << "XN";
        QTest::newRow("a colour merged into another") << "A>B" << 0 << 5 << "AB";
        QTest::newRow("a colour the picture lacks") << "N>A" << 0 << 0 << "NA";
        QTest::newRow("an inversion") << "I" << 0 << 5 << "all";
    }
    void aNoticeSaysWhichRowsAndEntriesChanged()
    {
        QFETCH(QString, edit);
        QFETCH(int, firstRow);
        QFETCH(int, endRow);
        QFETCH(QString, colours);
        const Bgr X{1, 1, 200};
        // 2 x 5 in file order (the bottom row first): X only in the second
        // and third rows from the bottom, the third and fourth from the top.
        const QString path = folder_.write("rows.bmp", fixture::bitmap24(2, 5, {A, A, X, A, A, X, B, B, B, A}));
        const std::map<QChar, Bgr> named{{'A', A}, {'B', B}, {'N', N}, {'X', X}};
        WorkingFiles files(base());
        Document d(files);
        d.open(path);
        LastEdit last;
        d.addObserver(last);
        d.apply(edit == "I" ? std::unique_ptr<Edit>(std::make_unique<Inversion>())
                            : std::make_unique<Replacement>(named.at(edit[0]), named.at(edit[2])));
        for (const auto& step : {std::function<void()>(), std::function<void()>([&] { d.undo(); }),
                                 std::function<void()>([&] { d.redo(); })}) {
            if (step) {
                if (!d.history().canUndo())
                    break; // an edit that changed nothing is not kept
                step();
            }
            QCOMPARE(last.change.rows, (RowSpan{firstRow, endRow}));
            QCOMPARE(last.change.wholeTable, colours == "all");
            if (colours != "all") {
                std::vector<ColourValue> expected;
                for (const QChar c : colours)
                    expected.push_back(named.at(c).colour());
                QCOMPARE(last.change.colours, expected);
            }
        }
        d.removeObserver(last);
    }

    // While work is under way every change is refused before it touches
    // anything, and no second work runs beside the first.
    void everyChangeIsRefusedWhileWorkIsUnderWay_data()
    {
        QTest::addColumn<QString>("change");
        for (const auto& [name, change] : changes())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyChangeIsRefusedWhileWorkIsUnderWay()
    {
        QFETCH(QString, change);
        WorkingFiles files(base());
        Document d(files);
        d.open(picture());
        d.apply(std::make_unique<Replacement>(A, N)); // one step to undo
        d.undo();                                      // and to redo
        Recorder recorder;
        d.addObserver(recorder);
        const auto selected = d.state().SelIndex;
        MeddlingRunner runner;
        d.setRunner(&runner);
        runner.meddle = [&] {
            QVERIFY(d.working());
            changes().at(change)(d, folder_.path(""));
        };
        d.redo(); // the work the change arrives during
        QVERIFY(runner.refused);
        QCOMPARE(runner.runs, 1);
        QVERIFY(!d.working());
        QCOMPARE(pixelsOf(d), (std::vector<Bgr>{N, B, N}));
        QCOMPARE(d.state().SelIndex, selected);
        QVERIFY(d.hasUnsavedChanges());
        QVERIFY(!QFile::exists(folder_.path("refused.bmp")));
        using C = DocumentChange;
        QCOMPARE(recorder.seen, (std::vector<unsigned>{C::Changing, C::Pixels | C::Table | C::History | C::Saved}));
        d.removeObserver(recorder);
    }

    void observersAreToldWhatChanged()
    {
        using C = DocumentChange;
        WorkingFiles files(base());
        Document d(files);
        Recorder recorder;
        d.addObserver(recorder);
        d.open(picture());
        const unsigned edited = C::Pixels | C::Table | C::History | C::Saved;
        // Each change is announced before it is made (the stored history
        // goes), and told once made.
        QCOMPARE(recorder.seen, (std::vector<unsigned>{C::Changing, C::Opened, C::Table | C::History | C::Saved}));
        recorder.seen.clear();
        d.apply(std::make_unique<Replacement>(A, N));
        d.undo();
        d.redo();
        d.undo(); // nothing more to undo after this one
        d.undo();
        d.saveTo(folder_.path("saved.bmp"), BitmapCopyWriter());
        d.close();
        QCOMPARE(recorder.seen, (std::vector<unsigned>{C::Changing, edited, C::Changing, edited, C::Changing, edited,
                                                       C::Changing, edited, C::Saved, C::Closed}));
        d.removeObserver(recorder);
        d.open(picture());
        QCOMPARE(recorder.seen.size(), 10u);
    }
};

QTEST_GUILESS_MAIN(DocumentTest)
#include "tst_document.moc"
