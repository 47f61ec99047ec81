// A working copy cut short by another program while a pass runs over it:
// the pass ends with a BitmapError, and the program lives on.

#include "BitmapError.h"
#include "ColourTable.h"
#include "Geometry.h"
#include "InvertPass.h"
#include "MappedFile.h"
#include "MappingGuard.h"
#include "ScanPass.h"

#include "../support/BitmapFixture.h"

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(MappingGuardTest)
#include "tst_mapping_guard.moc"
