// A working copy cut short by another program while a pass runs over it:
// the pass ends with a BitmapError, and the program lives on.

#include "BitmapError.h"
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
        QTest::newRow("scan, reading") << false;
        QTest::newRow("invert, writing") << true;
    }
    void aPassOverAFileCutShortIsRefused()
    {
        QFETCH(bool, writes);
        // Rows over many pages, cut after the first page.
        const QString path = folder_.write("cut.rgn", fixture::solid24(512, 64, {1, 2, 3}));
        MappedFile file(path.toStdString(), writes ? MappedFile::Access::ReadWrite : MappedFile::Access::Read);
        const Geometry g = readGeometry(file);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 4096), 0);
        EditorState s;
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
