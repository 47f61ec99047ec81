// A working copy cut short by another program while a pass runs over it:
// the pass ends with a BitmapError, and the program lives on; the guard
// holds under exceptions too, and across the threads of a shared pass.

#include "BitmapError.h"
#include "ColourTable.h"
#include "Geometry.h"
#include "InvertPass.h"
#include "MappedFile.h"
#include "MappingGuard.h"
#include "RowShares.h"
#include "ScanPass.h"

#include "../support/BitmapFixture.h"

#include <QtTest>

#include <atomic>
#include <new>
#include <stdexcept>
#include <unistd.h>

using namespace vantrel;

class MappingGuardTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void aPassOverAFileCutShortIsRefused_data()
    {
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("threads");
        QTest::newRow("scan, reading") << false << false;
        QTest::newRow("invert, writing") << true << false;
        // Over a million pixels of more than 1001 colours: the count after
        // the table filled runs on several threads.
        QTest::newRow("count over threads, reading") << false << true;
    }
    void aPassOverAFileCutShortIsRefused()
    {
        QFETCH(bool, writes);
        QFETCH(bool, threads);
        // Rows over many pages, cut after the first page (after the first
        // rows, where the table fills, for the count over threads).
        std::vector<fixture::Bgr> many;
        for (int i = 0; threads && i < 2048 * 1024; ++i)
            many.push_back({std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16)});
        const QString path = folder_.write(
            "cut.rgn", threads ? fixture::bitmap24(2048, 1024, many) : fixture::solid24(512, 64, {1, 2, 3}));
        MappedFile file(path.toStdString(), writes ? MappedFile::Access::ReadWrite : MappedFile::Access::Read);
        const Geometry g = readGeometry(file);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), threads ? 1 << 20 : 4096), 0);
        EditorState s;
        resetTable(s);
        try {
            guardMapping(file, [&] {
                if (writes)
                    invertPass(file, g);
                else
                    scanPass(file, g, s);
            });
            QFAIL("the pass ran to its end");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::CutShort);
            QCOMPARE(e.path(), path.toStdString());
        }
        // The guard is gone with the pass: a whole file runs through again.
        const MappedFile whole(folder_.write("whole.rgn", fixture::solid24(4, 4, {5, 6, 7})).toStdString(),
                               MappedFile::Access::Read);
        guardMapping(whole, [&] { scanPass(whole, readGeometry(whole), s); });
        QCOMPARE(s.Present.distinct(), 1);
    }

    void aPassThatThrowsLeavesTheOuterGuardInCharge()
    {
        const QString path = folder_.write("thrown.rgn", fixture::solid24(512, 64, {1, 2, 3}));
        const MappedFile file(path.toStdString(), MappedFile::Access::Read);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 4096), 0);
        bool thrownAndCaught = false;
        // The inner work throws (as an allocation in a pass can); the fault
        // after it must come back to the outer guard, not to the inner
        // one's dead frame.
        const bool whole = guardRange(file.data(), std::size_t(file.size()), [&] {
            try {
                guardRange(file.data(), std::size_t(file.size()), [] { throw std::runtime_error("no memory"); });
            } catch (const std::runtime_error&) {
                thrownAndCaught = true;
            }
            [[maybe_unused]] volatile std::uint8_t past = *file.data(file.size() - 1);
        });
        QVERIFY(thrownAndCaught);
        QVERIFY(!whole);
    }

    // A picture large enough to be shared out between threads.
    static QString largePicture(fixture::Folder& folder)
    {
        return folder.write("large.rgn", fixture::solid24(1024, 1024, {9, 8, 7}));
    }

    void aFaultUnderAPassSharedBetweenThreadsIsRefused()
    {
        const QString path = largePicture(folder_);
        MappedFile file(path.toStdString(), MappedFile::Access::ReadWrite);
        const Geometry g = readGeometry(file);
        QVERIFY(rowShares(g, g.ImgHeight) > 1 || std::thread::hardware_concurrency() < 2);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), file.size() / 2), 0);
        // The invert pass as it shares itself out, and four shares whatever
        // the machine, the upper ones faulting.
        QVERIFY_THROWS_EXCEPTION(BitmapError, invertPass(file, g));
        std::atomic<int> rowsDone = 0;
        try {
            inRowShares(file, 0, g.ImgHeight, 4, [&](unsigned, std::int32_t from, std::int32_t to) {
                for (std::int32_t r = from; r < to; ++r) {
                    [[maybe_unused]] volatile std::uint8_t first =
                        *file.data(Geometry::kPixelArrayOffset + g.stride() * r);
                    ++rowsDone;
                }
            });
            QFAIL("the shares ran to their end");
        } catch (const BitmapError& e) {
            QCOMPARE(e.reason(), BitmapError::Reason::CutShort);
        }
        QVERIFY(rowsDone >= g.ImgHeight / 4); // the lower shares ran whole
    }

    void anExceptionInAShareReachesTheCallerOnceAllHaveEnded()
    {
        const MappedFile file(largePicture(folder_).toStdString(), MappedFile::Access::Read);
        const Geometry g = readGeometry(file);
        for (unsigned failing : {0u, 2u}) {
            std::atomic<std::int32_t> rowsDone = 0;
            try {
                inRowShares(file, 0, g.ImgHeight, 4, [&](unsigned share, std::int32_t from, std::int32_t to) {
                    if (share == failing)
                        throw std::bad_alloc();
                    rowsDone += to - from;
                });
                QFAIL("no exception came back");
            } catch (const std::bad_alloc&) {
            }
            QCOMPARE(rowsDone.load(), g.ImgHeight - g.ImgHeight / 4);
        }
    }
};

QTEST_GUILESS_MAIN(MappingGuardTest)
#include "tst_mapping_guard.moc"
