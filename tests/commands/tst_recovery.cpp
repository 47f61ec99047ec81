// After a crash: the working folder an instance left behind brings its
// unsaved edits back at the next start, with their undo and redo when the
// folder holds them whole; one without changes goes silently; a running
// instance's folder is never touched.

#include "../support/TableText.h"
#include "../support/WindowFixture.h"

#include "ColourMapping.h"
#include "ColourTable.h"
#include "Document.h"
#include "Inversion.h"
#include "Messages.h"
#include "Recovery.h"
#include "Replacement.h"
#include "SimilarReplacement.h"
#include "StoredHistory.h"
#include "TerminationSignals.h"
#include "WorkingFolder.h"

#include <QDirIterator>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

Q_DECLARE_METATYPE(vantrel::Platform::SaveChoice)

using fixture::tableOf;

namespace {

const QString kRecoverQuestion = QStringLiteral("yesno ?انتهى Vantrel في المرة السابقة قبل أن تُحفظ التغييرات على الصورة ");

// The edited picture the dead instance held.
QByteArray editedPicture() { return fixture::bitmap24(2, 2, {{9, 9, 9}, {1, 2, 3}, {1, 2, 3}, {200, 0, 0}}, '\0'); }

// A child process that makes a working folder in `base` as the program
// does, with a working copy and a record, and is then killed. The path of
// the folder it left.
QString killedInstance(const QString& base, const QString& source, bool unsaved)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        WorkingFolder folder(QFile::encodeName(base).toStdString());
        const int fd = folder.createFile("Q.rgn").release();
        const QByteArray bytes = editedPicture();
        const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
        folder.writeRecord(QFile::encodeName(source).toStdString(), unsaved);
        const std::string path = folder.path() + "\n";
        if (!written || ::write(channel[1], path.data(), path.size()) < 0)
            std::_Exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(channel[1]);
    char path[4096] = {};
    const ssize_t got = ::read(channel[0], path, sizeof path - 1);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got > 0 && WIFSIGNALED(status) ? QString::fromLocal8Bit(path).trimmed() : QString();
}

// A picture of five colours, one grey, one of them only once.
QByteArray manyColoured()
{
    const Bgr a{30, 20, 10}, b{0, 0, 200}, c{0, 100, 0}, grey{50, 50, 50}, d{7, 7, 70};
    return fixture::bitmap24(4, 2, {a, b, c, grey, b, a, d, c}, '\0');
}

// A 64 x 48 picture of 3072 colours, each a little off its neighbours,
// around entry 0's colour: a replacement of similar colours rewrites
// hundreds of them.
QByteArray shaded()
{
    std::vector<Bgr> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back({std::uint8_t(100 + x), std::uint8_t(90 + y), std::uint8_t(120 + (x * 7 + y) % 13)});
    return fixture::bitmap24(64, 48, pixels, '\0');
}

// A 64 x 64 picture of three colours in alternate pixels: every edit's
// pixels are held as one bit a pixel.
QByteArray alternating()
{
    std::vector<Bgr> pixels;
    for (int i = 0; i < 64 * 64; ++i)
        pixels.push_back(i % 2 == 0 ? Bgr{30, 20, 10} : i % 4 == 1 ? Bgr{0, 0, 200} : Bgr{50, 50, 50});
    return fixture::bitmap24(64, 64, pixels, '\0');
}

// What one step of a killed instance's editing leaves: the working copy
// and the table, written to `states` as stateK.bmp and stateK.table, K the
// number of steps done.
void writeState(const Document& d, const QString& states, int done)
{
    QFile copy(states + QString("/state%1.bmp").arg(done)), table(states + QString("/state%1.table").arg(done));
    if (!copy.open(QIODevice::WriteOnly) || !table.open(QIODevice::WriteOnly))
        std::_Exit(2);
    copy.write(fixture::readFile(QString::fromStdString(d.state().WorkPath)));
    table.write(tableOf(d.state()).toUtf8());
}

// A child process that opens `source` in a document as the window does
// (recovery record and stored history kept by the RecoveryRecord), makes
// the edits of `edits` and is then killed. Edits: N replaces entry 0 by a
// new colour, L entry 0 by entry 1's colour (the table then lists a colour
// twice, as no scan would), I inverts, M swaps the colours of entries 1 and
// 2 in one colour map, S replaces the colours within 15 % of entry 0 by a
// new colour, H moves those within 10 % of entry 1 to white keeping their
// shading, U undoes; after K the next edit dies once its pass
// is done, before anything is recorded. Each state reached by an edit is
// written to `states` (see writeState). The path of the folder it left.
QString killedEditingInstance(const QString& base, const QString& source, const QString& edits, const QString& states)
{
    const pid_t child = ::fork();
    if (child == 0) {
        WorkingFiles files(QFile::encodeName(base).toStdString());
        Document d(files);
        // Told before the record.
        struct DyingAfterThePass : DocumentObserver {
            bool armed = false;
            void documentChanged(const Document&, const DocumentChange& change) override
            {
                if (armed && change.has(DocumentChange::Pixels))
                    ::kill(::getpid(), SIGKILL);
            }
        } dying;
        d.addObserver(dying);
        RecoveryRecord record(files);
        d.addObserver(record);
        try {
            d.open(source);
            int done = 0;
            writeState(d, states, done);
            for (const QChar edit : edits) {
                const EditorState& s = d.state();
                if (edit == 'K') {
                    dying.armed = true;
                    continue;
                }
                if (edit == 'U') {
                    d.undo();
                    --done;
                    continue;
                }
                if (edit == 'N')
                    d.apply(std::make_unique<Replacement>(Bgr::of(entryColour(s, 0)), Bgr{5, 5, 5}));
                else if (edit == 'L')
                    d.apply(std::make_unique<Replacement>(Bgr::of(entryColour(s, 0)), Bgr::of(entryColour(s, 1))));
                else if (edit == 'I')
                    d.apply(std::make_unique<Inversion>());
                else if (edit == 'S' || edit == 'H') {
                    ColourMap map;
                    map.add(Bgr::of(entryColour(s, edit == 'S' ? 0 : 1)), edit == 'S' ? Bgr{5, 5, 5} : Bgr{255, 255, 255});
                    d.apply(std::make_unique<SimilarReplacement>(SimilarColours(
                        map, SimilarColours::reachOf(edit == 'S' ? 15 : 10),
                        edit == 'S' ? SimilarColours::Way::Flat : SimilarColours::Way::KeepShading)));
                }
                else if (edit == 'M') {
                    ColourMap map;
                    map.add(Bgr::of(entryColour(s, 1)), Bgr::of(entryColour(s, 2)));
                    map.add(Bgr::of(entryColour(s, 2)), Bgr::of(entryColour(s, 1)));
                    d.apply(std::make_unique<ColourMapping>(map));
                }
                writeState(d, states, ++done);
            }
        } catch (const std::exception&) {
            std::_Exit(1);
        }
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status))
        return {};
    const QStringList left = QDir(base).entryList({"vantrel-*"}, QDir::Dirs);
    return left.size() == 1 ? base + "/" + left[0] : QString();
}

QStringList stepFilesIn(const QString& folder) { return QDir(folder).entryList({"step-*"}, QDir::Files); }

std::unique_ptr<WorkingFiles> filesIn(const QString& base)
{
    return std::make_unique<WorkingFiles>(QFile::encodeName(base).toStdString());
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;

private slots:
    void unsavedEditsOfAKilledInstanceComeBack()
    {
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("holiday.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        const QString left = killedInstance(base, source, true);
        QVERIFY(!left.isEmpty());

        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QCOMPARE(w.platform.calls, QStringList{kRecoverQuestion + QChar(0x2066) + source + QChar(0x2069)
                                               + QStringLiteral(". هل تريد استعادتها؟")});
        QVERIFY(w.platform.errors.isEmpty());
        // As it was, edits and all, and still counted unsaved.
        QCOMPARE(w.workingCopy(), editedPicture());
        QCOMPARE(w.shown(), fixture::pictureOf(editedPicture()));
        QCOMPARE(w.tableColours(), (QList<ColourValue>{rgb({9, 9, 9}), rgb({1, 2, 3}), rgb({200, 0, 0})}));
        QCOMPARE(w.state().SrcName, source.toStdString());
        QCOMPARE(QFileInfo(w.workPath()).path(), left);
        QVERIFY(w.form.document().hasUnsavedChanges());
        // Editing goes on in it.
        w.replace(0, rgb({5, 5, 5}));
        QVERIFY(w.platform.errors.isEmpty());
        // Declined or not, a second start finds nothing more to offer.
        Window again(filesIn(base));
        again.form.offerRecovery();
        QVERIFY(again.platform.calls.isEmpty());
        QVERIFY(QFileInfo::exists(left));
    }

    // A recovered copy that was cut short on the disk: said, with the
    // picture's own name, and the window stays empty and usable.
    void aDamagedRecoveredCopyIsToldAndNothingOpens()
    {
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("cut.bmp", fixture::solid24(64, 64, {1, 2, 3}));
        const QString left = killedInstance(base, source, true);
        QVERIFY(!left.isEmpty());
        QVERIFY(QFile::resize(left + QStringLiteral("/Q.rgn"), 58));

        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QCOMPARE(w.platform.errors.size(), 1);
        QVERIFY2(w.platform.errors[0].startsWith(QStringLiteral("تعذّرت استعادة الصورة ") + QChar(0x2066) + source),
                 qPrintable(w.platform.errors[0]));
        QVERIFY(!w.form.document().isOpen());
        // The window goes on: a picture opens.
        w.platform.errors.clear();
        w.openGood(folder_.write("next.bmp", fixture::solid24(3, 3, {4, 5, 6})));
        QVERIFY(w.form.document().isOpen());
    }

    // Killed after some edits: the next start brings the picture back with
    // its history, the table as it was; undo steps back to the opened
    // picture byte for byte and redo forward again, through the window.
    void theHistoryComesBackWithTheRecoveredPicture_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("steps");
        QTest::newRow("replace, invert, colour map, undo") << manyColoured() << "NIMU" << 2 << 3;
        QTest::newRow("invert, colour map, replace into a listed colour") << manyColoured() << "IML" << 3 << 3;
        QTest::newRow("pixels held a bit each") << alternating() << "NMIUU" << 1 << 3;
        QTest::newRow("similar colours flat and keeping shading, thousands of colours")
            << shaded() << "SHIU" << 2 << 3;
        QTest::newRow("similar colours of a picture whose every colour is listed")
            << manyColoured() << "HSU" << 1 << 2;
    }
    void theHistoryComesBackWithTheRecoveredPicture()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, edits);
        QFETCH(int, done);
        QFETCH(int, steps);
        const QString base = folder_.freshPrivate();
        const QString states = base + QStringLiteral("-states");
        QDir().mkpath(states);
        const QString source = folder_.write("picture.bmp", picture);
        const QString left = killedEditingInstance(base, source, edits, states);
        QVERIFY(!left.isEmpty());
        QCOMPARE(stepFilesIn(left).size(), steps);
        const auto state = [&](int k) { return fixture::readFile(states + QString("/state%1.bmp").arg(k)); };
        const auto table = [&](int k) {
            return QString::fromUtf8(fixture::readFile(states + QString("/state%1.table").arg(k)));
        };

        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QCOMPARE(w.platform.calls.size(), 1);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.workingCopy(), state(done));
        QCOMPARE(tableOf(w.state()), table(done));
        QCOMPARE(w.shown(), fixture::pictureOf(state(done)));
        QVERIFY(w.form.document().hasUnsavedChanges());
        for (int k = done; k > 0; --k) {
            QVERIFY(w.form.imgUndo()->isEnabled());
            Window::click(w.form.imgUndo());
            QCOMPARE(w.workingCopy(), state(k - 1));
            QCOMPARE(tableOf(w.state()), table(k - 1));
        }
        QVERIFY(!w.form.imgUndo()->isEnabled());
        QCOMPARE(w.workingCopy(), state(0)); // the picture as opened
        QCOMPARE(w.shown(), fixture::pictureOf(fixture::readFile(source)));
        QVERIFY(!w.form.document().hasUnsavedChanges());
        for (int k = 1; k <= steps; ++k) {
            QVERIFY(w.form.imgRedo()->isEnabled());
            Window::click(w.form.imgRedo());
            QCOMPARE(w.workingCopy(), state(k));
            QCOMPARE(tableOf(w.state()), table(k));
        }
        QVERIFY(!w.form.imgRedo()->isEnabled());
        QCOMPARE(w.shown(), fixture::pictureOf(state(steps)));
        QVERIFY(w.platform.errors.isEmpty());
    }

    // A stored history that is damaged, missing or not the picture's is
    // left out: the picture comes back with its edits and no history.
    // The record follows the saved state through undo: undone back to the
    // picture as opened, a killed instance leaves nothing to offer; with
    // an edit left, it does.
    void theRecordFollowsUndo_data()
    {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("an edit undone") << "NU" << false;
        QTest::newRow("an edit undone, another made") << "NUI" << true;
        QTest::newRow("two edits, one undone") << "NIU" << true;
    }
    void theRecordFollowsUndo()
    {
        QFETCH(QString, edits);
        QFETCH(bool, unsaved);
        const QString base = folder_.freshPrivate();
        const QString states = base + QStringLiteral("-states");
        QDir().mkpath(states);
        const QString source = folder_.write("picture.bmp", manyColoured());
        QVERIFY(!killedEditingInstance(base, source, edits, states).isEmpty());
        const auto left = WorkingFolder::findAbandoned(QFile::encodeName(base).toStdString());
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left[0].unsaved, unsaved);
        QCOMPARE(QString::fromStdString(left[0].sourceName), source);
    }

    void aDamagedHistoryLeavesThePictureWithItsEditsAndNoHistory_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char* damage : {"a bit of a step flipped", "a step cut short", "a step one byte longer",
                                   "a step missing", "two steps exchanged", "a bit of the index flipped",
                                   "the index cut short", "the index missing", "the index of another picture"})
            QTest::newRow(damage) << QString(damage);
    }
    void aDamagedHistoryLeavesThePictureWithItsEditsAndNoHistory()
    {
        QFETCH(QString, damage);
        const QString base = folder_.freshPrivate();
        const QString states = base + QStringLiteral("-states");
        QDir().mkpath(states);
        const QString source = folder_.write("many.bmp", manyColoured());
        const QString left = killedEditingInstance(base, source, "NIM", states);
        QVERIFY(!left.isEmpty());
        const QString index = left + "/" + QString::fromStdString(StoredHistory::kIndex);
        const auto step = [&](int serial) {
            return left + "/" + QString::fromStdString(StoredHistory::stepName(std::uint64_t(serial)));
        };
        const auto rewrite = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        QByteArray bytes = fixture::readFile(damage.contains("index") ? index : step(1));
        QVERIFY(bytes.size() > 40);
        if (damage.contains("flipped")) {
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
            rewrite(damage.contains("index") ? index : step(1), bytes);
        } else if (damage.contains("cut short")) {
            rewrite(damage.contains("index") ? index : step(1), bytes.left(bytes.size() - 1));
        } else if (damage.contains("longer")) {
            rewrite(step(1), bytes + '\0');
        } else if (damage.contains("missing")) {
            QVERIFY(QFile::remove(damage.contains("index") ? index : step(2)));
        } else if (damage.contains("exchanged")) {
            const QByteArray second = fixture::readFile(step(2));
            rewrite(step(1), second);
            rewrite(step(2), bytes);
        } else {
            // The picture's height (offset 22) one row less, the file as long.
            QByteArray copy = fixture::readFile(left + "/Q.rgn");
            fixture::putInt32(copy, 22, 1);
            rewrite(left + "/Q.rgn", copy);
        }

        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QVERIFY(w.platform.errors.isEmpty());
        QVERIFY(w.form.document().isOpen());
        if (!damage.contains("another picture"))
            QCOMPARE(w.workingCopy(), fixture::readFile(states + "/state3.bmp"));
        QVERIFY(!w.form.document().history().canUndo() && !w.form.document().history().canRedo());
        QVERIFY(!w.form.imgUndo()->isEnabled());
        QVERIFY(w.form.document().hasUnsavedChanges());
        // Editing goes on, and its history is stored afresh.
        w.replace(0, rgb({1, 1, 1}));
        QVERIFY(w.platform.errors.isEmpty());
        QVERIFY(w.form.imgUndo()->isEnabled());
        QCOMPARE(stepFilesIn(left).size(), 1);
    }

    // Killed after an edit's pass and before its step was recorded: the
    // history stored before it no longer fits the rows and does not come
    // back.
    void aHistoryOverTakenByItsRowsDoesNotComeBack()
    {
        const QString base = folder_.freshPrivate();
        const QString states = base + QStringLiteral("-states");
        QDir().mkpath(states);
        const QString left = killedEditingInstance(base, folder_.write("many.bmp", manyColoured()), "NIKM", states);
        QVERIFY(!left.isEmpty());
        Window w(filesIn(base));
        w.platform.answerYesNo(true);
        w.form.offerRecovery();
        QVERIFY(w.platform.errors.isEmpty());
        QVERIFY(w.workingCopy() != fixture::readFile(states + "/state2.bmp")); // the colour map's pass was done
        QVERIFY(!w.form.document().history().canUndo() && !w.form.document().history().canRedo());
        QVERIFY(stepFilesIn(left).isEmpty());
    }

    // The files of steps the history drops go with them: past the memory
    // cap, and those a new edit after an undo drops; a new Open drops all.
    void stepFilesGoWithTheSteps()
    {
        const QString base = folder_.freshPrivate();
        WorkingFiles files(QFile::encodeName(base).toStdString());
        // Room for two replacements of a 64 x 64 picture's pixels.
        const std::int64_t oneStep = sizeof(Replacement) + 64 * 64 / 8;
        Document d(files, 2 * oneStep + oneStep / 2);
        RecoveryRecord record(files);
        d.addObserver(record);
        std::vector<Bgr> pixels;
        for (int i = 0; i < 64 * 64; ++i)
            pixels.push_back(Bgr{std::uint8_t(i % 2 ? 200 : 10), std::uint8_t(i % 4), 0});
        d.open(folder_.write("stripes.bmp", fixture::bitmap24(64, 64, pixels, '\0')));
        const QString folder = files.folderPath();
        const auto replaceFirst = [&](std::uint8_t to) {
            d.apply(std::make_unique<Replacement>(Bgr::of(entryColour(d.state(), 0)), Bgr{to, to, to}));
        };
        const auto serials = [&] {
            QStringList names;
            for (std::size_t i = 0; i < d.history().size(); ++i)
                names << QString::fromStdString(StoredHistory::stepName(d.history().serial(i)));
            names.sort();
            return names;
        };
        QVERIFY(stepFilesIn(folder).isEmpty());
        for (std::uint8_t to : {1, 2, 3, 4}) {
            replaceFirst(to);
            QCOMPARE(stepFilesIn(folder), serials());
        }
        QCOMPARE(d.history().size(), 2u); // the cap dropped the first two
        QVERIFY(!stepFilesIn(folder).contains("step-1") && !stepFilesIn(folder).contains("step-2"));
        d.undo();
        QCOMPARE(stepFilesIn(folder).size(), 2); // still there for a redo
        replaceFirst(9);
        QCOMPARE(stepFilesIn(folder), serials());
        QVERIFY(!stepFilesIn(folder).contains("step-4"));
        d.open(folder_.path("stripes.bmp"));
        QVERIFY(stepFilesIn(folder).isEmpty());
        QVERIFY(QFileInfo::exists(folder + "/" + QString::fromStdString(StoredHistory::kIndex)));
    }

    void aDeclinedOfferAndAFolderWithoutChangesAreRemoved_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("declined") << true;
        QTest::newRow("nothing unsaved") << false;
    }
    void aDeclinedOfferAndAFolderWithoutChangesAreRemoved()
    {
        QFETCH(bool, unsaved);
        const QString base = folder_.freshPrivate();
        const QString left = killedInstance(base, folder_.path("x.bmp"), unsaved);
        QVERIFY(QFileInfo::exists(left));
        Window w(filesIn(base));
        if (unsaved)
            w.platform.answerYesNo(false);
        w.form.offerRecovery();
        QCOMPARE(w.platform.calls.size(), unsaved ? 1 : 0);
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(w.state().ColorCount, 0);
    }

    // At start with a picture named on the command line: Yes brings the
    // edits back instead of opening it; No removes them and opens it.
    void aRecoveryOfferedAtStartComesBeforeTheNamedPicture_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the recovered picture") << true;
        QTest::newRow("no: the named picture") << false;
    }
    void aRecoveryOfferedAtStartComesBeforeTheNamedPicture()
    {
        QFETCH(bool, yes);
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("holiday.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        const QString named = folder_.write("named.bmp", fixture::solid24(3, 3, {4, 5, 6}));
        const QString left = killedInstance(base, source, true);
        Window w(filesIn(base));
        w.platform.answerYesNo(yes);
        w.form.offerRecovery();
        w.form.openAtStart(named);
        QCOMPARE(w.platform.calls.size(), 1);
        QVERIFY2(w.platform.calls[0].contains(QChar(0x2066) + source + QChar(0x2069)), qPrintable(w.platform.calls[0]));
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.state().SrcName, (yes ? source : named).toStdString());
        QCOMPARE(w.workingCopy() == editedPicture(), yes);
        QCOMPARE(QFileInfo::exists(left), yes);
        // The status line says the named one was not opened; opening it
        // next asks about the recovered edits first.
        QCOMPARE(w.form.statusLine()->texts().contains(messages::recoveredInsteadOf(named)), yes);
        if (yes) {
            w.platform.answerSaveChanges(Platform::SaveChoice::Cancel);
            Window::click(w.form.imgOpen());
            QCOMPARE(w.platform.calls.last(), "savechanges " + messages::openQuestion(source));
            QCOMPARE(w.workingCopy(), editedPicture());
        }
    }

    // Saved under a new name, then edited and killed: the record, and the
    // next start's question, name the file saved to.
    void aPictureSavedUnderANewNameComesBackUnderIt()
    {
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("first.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        const QString saved = folder_.path("renamed.bmp");
        {
            auto w = std::make_unique<Window>(filesIn(base));
            w->openGood(source);
            w->replace(0, rgb({7, 8, 9}));
            w->platform.answerYesNo(true);
            w->platform.answerSave(saved);
            Window::click(w->form.imgSave());
            w->replace(0, rgb({9, 9, 9}));
            w->form.closeWithoutAsking();
            QTRY_VERIFY(!w->form.isVisible());
        }
        Window next(filesIn(base));
        next.platform.answerYesNo(true);
        next.form.offerRecovery();
        QCOMPARE(next.platform.calls, QStringList{kRecoverQuestion + QChar(0x2066) + saved + QChar(0x2069)
                                                  + QStringLiteral(". هل تريد استعادتها؟")});
        QCOMPARE(next.state().SrcName, saved.toStdString());
    }

    // Ended from outside (a termination signal, or the desktop session's
    // end when no question may be asked) with unsaved changes: the next
    // start offers them back. Without, nothing is left to offer.
    void endedFromOutsideTheUnsavedChangesComeBackAtTheNextStart_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("unsaved");
        for (const char* end : {"SIGTERM", "SIGHUP", "session"}) {
            QTest::addRow("%s, unsaved changes", end) << QString(end) << true;
            QTest::addRow("%s, nothing unsaved", end) << QString(end) << false;
        }
    }
    void endedFromOutsideTheUnsavedChangesComeBackAtTheNextStart()
    {
        QFETCH(QString, end);
        QFETCH(bool, unsaved);
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        QByteArray edits;
        QString folder;
        {
            auto w = std::make_unique<Window>(filesIn(base));
            w->openGood(source);
            if (unsaved)
                w->replace(0, rgb({7, 8, 9}));
            w->platform.calls.clear();
            edits = w->workingCopy();
            folder = QFileInfo(w->workPath()).path();
            TerminationSignals termination;
            connect(&termination, &TerminationSignals::terminationRequested, &w->form, &Form1::closeWithoutAsking);
            if (end == "session")
                QVERIFY(w->form.sessionEnding(false));
            else
                QCOMPARE(std::raise(end == "SIGTERM" ? SIGTERM : SIGHUP), 0);
            if (end == "session")
                w->form.close(); // the session's end closes the window
            QTRY_VERIFY(!w->form.isVisible());
            QVERIFY(w->platform.calls.isEmpty()); // nothing asked
        }
        QCOMPARE(QFileInfo::exists(folder), unsaved);

        Window next(filesIn(base));
        if (unsaved)
            next.platform.answerYesNo(true);
        next.form.offerRecovery();
        QCOMPARE(next.platform.calls.size(), unsaved ? 1 : 0);
        if (unsaved) {
            QCOMPARE(next.workingCopy(), edits);
            QCOMPARE(next.state().SrcName, source.toStdString());
            QVERIFY(next.form.document().hasUnsavedChanges());
        }
    }

    // The desktop session's end when a question may be asked: the question
    // of closing; Cancel stops the end, Discard lets the edits go, but not
    // those made after it (the end called off by another program).
    void theSessionsEndAsksWhenItMay_data()
    {
        QTest::addColumn<Platform::SaveChoice>("answer");
        QTest::addColumn<bool>("editAfter");
        QTest::newRow("cancel") << Platform::SaveChoice::Cancel << false;
        QTest::newRow("discard") << Platform::SaveChoice::Discard << false;
        QTest::newRow("discard, then another edit") << Platform::SaveChoice::Discard << true;
    }
    void theSessionsEndAsksWhenItMay()
    {
        QFETCH(Platform::SaveChoice, answer);
        QFETCH(bool, editAfter);
        const QString base = folder_.freshPrivate();
        auto w = std::make_unique<Window>(filesIn(base));
        w->openGood(folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3})));
        w->replace(0, rgb({7, 8, 9}));
        const QString folder = QFileInfo(w->workPath()).path();
        w->platform.calls.clear();
        w->platform.answerSaveChanges(answer);
        const bool ends = answer != Platform::SaveChoice::Cancel;
        QCOMPARE(w->form.sessionEnding(true), ends);
        QCOMPARE(w->platform.calls.size(), 1);
        QVERIFY(w->platform.calls[0].startsWith("savechanges "));
        // Ending, the window closes without asking again; going on, a later
        // close asks as ever.
        if (!ends)
            w->platform.answerSaveChanges(Platform::SaveChoice::Discard);
        if (editAfter) {
            w->replace(0, rgb({1, 1, 1}));
            w->platform.calls.removeLast();
        }
        QVERIFY(w->form.close());
        QCOMPARE(w->platform.calls.size(), ends ? 1 : 2);
        w.reset();
        QCOMPARE(QFileInfo::exists(folder), editAfter);
    }

    void aRunningInstancesFolderIsLeftAlone()
    {
        const QString base = folder_.freshPrivate();
        const QString source = folder_.write("mine.bmp", fixture::solid24(2, 2, {1, 2, 3}));
        Window running(filesIn(base));
        running.openGood(source);
        running.replace(0, rgb({7, 8, 9})); // unsaved changes, recorded
        const QByteArray itsCopy = running.workingCopy();

        Window other(filesIn(base));
        other.form.offerRecovery();
        QVERIFY(other.platform.calls.isEmpty());
        QCOMPARE(running.workingCopy(), itsCopy);
        running.replace(0, rgb({1, 1, 1}));
        QVERIFY(running.platform.errors.isEmpty());
    }
};

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
