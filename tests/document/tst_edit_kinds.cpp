// The kinds of edit the stored history reads back: each listed once under
// a number of its own, the number the step files of earlier runs carry,
// and each edit read back from its step as it was written.

#include "../support/BitmapFixture.h"

#include "ColourMapping.h"
#include "Document.h"
#include "EditKind.h"
#include "Inversion.h"
#include "Replacement.h"
#include "SimilarReplacement.h"
#include "StepFile.h"
#include "StoredHistory.h"
#include "WorkingFiles.h"

#include <QTemporaryFile>
#include <QtTest>

#include <set>
#include <typeinfo>

using namespace vantrel;
using fixture::Bgr;

namespace {

const Bgr A{10, 20, 30}, B{40, 50, 60}, G{90, 90, 90};

// One edit of each kind, as the rows of the round trip name them.
std::unique_ptr<Edit> editNamed(const QString& kind)
{
    if (kind == "replacement")
        return std::make_unique<Replacement>(A, B);
    if (kind == "inversion")
        return std::make_unique<Inversion>();
    if (kind == "similar colours") {
        ColourMap map;
        map.add(A, B);
        return std::make_unique<SimilarReplacement>(
            SimilarColours(map, SimilarColours::reachOf(25), SimilarColours::Way::KeepShading));
    }
    ColourMap map;
    map.add(A, B);
    map.add(B, A);
    return std::make_unique<ColourMapping>(std::move(map));
}

// What an edit's store writes.
QByteArray storedBytes(const Edit& edit)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    StepWriter out(int(file.handle()));
    edit.store(out);
    out.finish();
    file.seek(0);
    return file.readAll();
}

} // namespace

class EditKindsTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

    // The numbers of the kinds the round trip covers.
    static std::set<int> covered() { return {1, 2, 3, 4}; }

private slots:
    void everyKindIsListedOnceAndComesBackFromItsStep()
    {
        std::set<int> numbers;
        for (const EditKind* kind : editKinds()) {
            QVERIFY2(numbers.insert(kind->stored).second, "two kinds share a number");
            QCOMPARE(editKindStoredAs(kind->stored), kind);
        }
        // A kind without a row below would go untried.
        QCOMPARE(numbers, covered());
        QVERIFY(!editKindStoredAs(0));
    }

    void anEditComesBackFromItsStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stored");
        QTest::newRow("replacement") << "replacement" << 1;
        QTest::newRow("inversion") << "inversion" << 2;
        QTest::newRow("colour map") << "colour map" << 3;
        QTest::newRow("similar colours") << "similar colours" << 4;
    }
    void anEditComesBackFromItsStep()
    {
        QFETCH(QString, kind);
        QFETCH(int, stored);
        QVERIFY(QDir().mkpath(folder_.path(kind)));
        WorkingFiles files(QFile::encodeName(folder_.path(kind)).toStdString());
        Document d(files);
        d.open(folder_.write("picture.bmp", fixture::bitmap24(3, 1, {A, B, G})));
        d.apply(editNamed(kind));
        QCOMPARE(d.history().size(), 1u);
        StoredHistory history(files);
        history.opened(d);
        history.keepUp(d);

        // The step's number stands after the file's mark and the step's
        // serial, as earlier runs wrote it.
        const QByteArray step = fixture::readFile(files.folderPath() + "/"
                                                  + QString::fromStdString(StoredHistory::stepName(d.history().serial(0))));
        QVERIFY(step.size() > 16);
        QCOMPARE(int(std::uint8_t(step[16])), stored);

        const RecoveredHistory back = StoredHistory::read(files, d.geometry());
        QCOMPARE(back.steps.size(), 1u);
        const Edit& original = d.history().step(0);
        const Edit& loaded = *back.steps[0].edit;
        QCOMPARE(typeid(loaded).name(), typeid(original).name());
        QCOMPARE(loaded.name(), original.name());
        QCOMPARE(storedBytes(loaded), storedBytes(original));
    }
};

QTEST_GUILESS_MAIN(EditKindsTest)
#include "tst_edit_kinds.moc"
