// The window as a desktop program: its command line, a file dropped on it,
// the keyboard (Tab, Enter, Space and the shortcuts, with a Latin or an
// Arabic layout), what it says of each colour, and its least size.

#include "../support/WindowFixture.h"

#include "CommandLine.h"
#include "FileNames.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using fixture::Bgr;
using fixture::rgb;
using fixture::Window;

// Lets the answer be a column of a data table: QTest::addColumn and QFETCH carry values through
// QVariant, which needs the type declared. The macro has to stand at global scope, before the
// first test that uses it.
Q_DECLARE_METATYPE(vantrel::Platform::SaveChoice)

namespace {

// A key press as a keyboard with an Arabic layout sends it: the Arabic
// letter, with the X keyboard code of the key's position.
void pressArabicKey(QWidget* target, int letter, quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    // Built by hand because the native scan code matters here: keyCode goes in that slot, with the
    // virtual key and native modifiers left 0. The Arabic letter is both the key and the text, so
    // a shortcut matched by letter alone would miss it.
    QKeyEvent press(QEvent::KeyPress, letter, modifiers, keyCode, 0, 0, QString(QChar(letter)));
    // sendEvent delivers at once, so the window's handler has run when this returns.
    QApplication::sendEvent(target, &press);
}

// What one run of the program left behind. The status is its exit code, or -1 when it crashed,
// could not be run or did not end in time; no row expects -1, so such a run fails the comparison.
struct Run {
    int status;
    QString out, err;
};

// Runs the built program to its end, without a display, and gathers both streams. It suits command
// lines that answer and exit; a run that opens a window would use up the 30 seconds and be killed.
Run runProgram(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VANTREL_EXECUTABLE), arguments);
    // False covers a program that failed to start as well as one still running. The second wait
    // reaps the killed process before the QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, {}};
    }
    // An exit code means something only after a normal exit, so a crash is turned into -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

// A drag of `urls` over the window, and its drop when it was accepted.
bool drop(Window& w, const QList<QUrl>& urls)
{
    // The events hold only a pointer to this data, and it dies when the function returns. The
    // window has to take what it needs from it while the events are handled; a picture that opens
    // later cannot look here again.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(200, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.form, &enter);
    // As in a real drag, nothing is dropped where the entry was refused. False therefore means
    // refused at entry, and true only that the drop was delivered: callers wait for its effect
    // themselves.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.form, &dropped);
    return true;
}

// Kept as a bare name because one test also drops it as a relative URL.
const QString kThreeColours = QStringLiteral("three.bmp");

// The record of the working folder a program made under `runtime`.
QString recordPath(const QString& runtime)
{
    // With Hidden and Subdirectories the search goes into dot folders too. The first match is
    // taken, so the caller gives each program a runtime folder of its own; an empty string means
    // no record has been made yet.
    QDirIterator found(runtime, {QStringLiteral("vantrel.record")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}
QByteArray recordIn(const QString& runtime)
{
    // No bytes while there is no record, which lets callers poll this until the picture is open.
    const QString path = recordPath(runtime);
    return path.isEmpty() ? QByteArray() : fixture::readFile(path);
}

} // namespace

// Two kinds of test share this class. Some start the real program in a process of its own and
// judge it by exit code, output and the record it leaves; the others drive a Window in this
// process, with the platform's dialogs answered from a script. The folder lives as long as the
// test object, so files from one test or row are still there in the next: where a file has to be
// absent, the test removes it first.
class DesktopTest : public QObject {
    Q_OBJECT

    fixture::Folder folder_;
    // Writes the file again at each call and returns its path. Bytes are blue, green, red, so the
    // three pixels are #030201, #060504 and #030201: two colours, the second of them on swatch 1.
    QString picture() { return folder_.write(kThreeColours, fixture::bitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}})); }

private slots:
    void theOptionsAnswerInTheUsualForm_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        // How `out` is compared depends on its form: ending in a newline it is the whole output,
        // otherwise a part of it, and when empty the output must be empty too.
        QTest::addColumn<QString>("out");
        // A part of the error output. Empty means it is not compared, not that nothing may be
        // written there.
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--version" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "vantrel، الإصدار " VANTREL_VERSION "\n" << "";
        QTest::newRow("-V, as vantrel-batch takes it") << QStringList{"-V"} << 0 << "vantrel، الإصدار " VANTREL_VERSION "\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "vantrel، الإصدار " VANTREL_VERSION "\n" << "";
        QTest::newRow("an unknown option") << QStringList{"--colourful"} << 2 << "" << "--help";
        QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << 2 << "" << "--help";
        // Qt's own options are not the program's: refused before "--",
        // file names after it.
        QTest::newRow("-platform") << QStringList{"-platform", "xcb"} << 2 << "" << "-platform";
        QTest::newRow("-stylesheet") << QStringList{"-stylesheet", "x.qss"} << 2 << "" << "-stylesheet";
        QTest::newRow("-reverse") << QStringList{"-reverse"} << 2 << "" << "--help";
        // After "--" the word "-platform" is a file name, so this fails for naming two files and
        // not for an unknown option.
        QTest::newRow("two files after --") << QStringList{"--", "-platform", "x.bmp"} << 2 << "" << "--help";
    }
    void theOptionsAnswerInTheUsualForm()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = runProgram(arguments);
        QCOMPARE(run.status, status);
        // The newline is tested first, so the version rows are held to the exact text while the
        // help rows need only mention an option.
        if (out.endsWith('\n'))
            QCOMPARE(run.out, out);
        else if (!out.isEmpty())
            QVERIFY2(run.out.contains(out), qPrintable(run.out));
        else
            QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        if (!err.isEmpty())
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // Every word of it the program's own, in Arabic: none of Qt's
        // English.
        const QString said = run.out + run.err;
        // Both streams are joined because a refusal has to leave standard output empty: its Arabic
        // can come only from the error stream.
        QVERIFY2(fixture::hasArabicLetters(said), qPrintable(said));
        // Compared without regard to case, so "usage:" is caught as well as "Usage".
        for (const char* english : {"Usage", "Options", "Displays", "Arguments", "Unknown", "help on"})
            QVERIFY2(!said.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(said));
    }

    void aNamedFileIsTheOneOpenedWhateverItsName_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments"); // after the program's name; the file is the last
        QTest::addColumn<QByteArray>("opened");           // in the folder the program starts in
        QTest::newRow("a relative name") << QList<QByteArray>{"three.bmp"} << QByteArray("three.bmp");
        // ".." stays: through a link it need not lead where the text says.
        QTest::newRow("a relative name with steps")
            << QList<QByteArray>{"./sub//../three.bmp"} << QByteArray("sub/../three.bmp");
        // The bytes FF and FE never occur in UTF-8, so decoding this name turns them into U+FFFD
        // and loses the way back to the file.
        QTest::newRow("not UTF-8, beside its U+FFFD twin")
            << QList<QByteArray>{"bad\xff\xfe.bmp"} << QByteArray("bad\xff\xfe.bmp");
        // Names that look like options, and a lone "-", each have to open the file of that name
        // once "--" has been given.
        for (const char* name : {"-platform", "-style", "-reverse", "-stylesheet", "--help", "-"})
            QTest::addRow("%s after --", name) << QList<QByteArray>{"--", name} << QByteArray(name);
    }
    void aNamedFileIsTheOneOpenedWhateverItsName()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, opened);
        // A new runtime folder for each row, so that a record found in it can only come from the
        // program started below.
        const QTemporaryDir runtime(QDir::tempPath() + "/named-XXXXXX");
        const QTemporaryDir files(QDir::tempPath() + "/files-XXXXXX");
        // The system walks "sub/../three.bmp" step by step, so the path fails to open unless "sub"
        // exists.
        QVERIFY(QDir(files.path()).mkdir("sub"));
        const QByteArray folder = QFile::encodeName(files.path());
        const QByteArray name = arguments.last();
        const QByteArray truth = fixture::bitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, '\0');
        const auto put = [&](const QByteArray& at, const QByteArray& bytes) {
            const QByteArray path = folder + '/' + at;
            // Opened by its raw bytes: a QString name would be encoded on the way and could not
            // stand for a name that is not UTF-8.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(fd);
        };
        // The file itself lies directly in the folder, whatever steps the name takes:
        // "sub/../three.bmp" gives "three.bmp". Without a slash lastIndexOf gives -1, and mid(0)
        // is the whole name.
        const QByteArray file = opened.mid(opened.lastIndexOf('/') + 1);
        put(file, truth);
        // The name Qt's decoding would make of it, planted by someone else.
        if (QString::fromUtf8(file).toUtf8() != file)
            put(QString::fromUtf8(file).toUtf8(), fixture::solid24(3, 1, {66, 66, 66}));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(environment);
        // The relative names in the rows are resolved from here.
        process.setWorkingDirectory(files.path());
        process.setProgram(QStringLiteral(VANTREL_EXECUTABLE));
        QStringList texts;
        for (const QByteArray& argument : arguments)
            texts << QString::fromLocal8Bit(argument);
        process.setArguments(texts);
        // QProcess would pass U+FFFD's bytes: the true ones go through the
        // shell's printf.
        if (name.contains('\xff')) {
            // Octal 377 and 376 are the bytes FF and FE. The argument after the script becomes $0,
            // here the program's path, and exec puts the program in the shell's place, so the
            // state, the error output and the kill below concern the program itself.
            process.setProgram(QStringLiteral("/bin/sh"));
            process.setArguments({"-c", QStringLiteral("exec \"$0\" \"$(printf 'bad\\377\\376.bmp')\""),
                                  QStringLiteral(VANTREL_EXECUTABLE)});
        }
        process.start();
        QVERIFY(process.waitForStarted());

        // Opened, the picture is named in the working folder's record.
        QByteArray record;
        // The wait ends at a record or at the program's exit, whichever is first. A program that
        // gave up early then fails at the record check, with its error output in the message,
        // instead of using up the 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!(record = recordIn(runtime.path())).isEmpty() || process.state() == QProcess::NotRunning,
                                 20000);
        const QByteArray err = process.readAllStandardError();
        // A kill gives the program no chance to tidy up, so its working folder is still there to
        // be read below.
        process.kill();
        process.waitForFinished();
        // The path is the last thing in the record, on a line of its own without a newline after
        // it. For "./sub//../three.bmp" it ends in "/sub/../three.bmp": the "./" and the doubled
        // slash are gone, the ".." is kept.
        QVERIFY2(record.endsWith('\n' + folder + '/' + opened), (record + " | " + err).constData());
        const QByteArray copy = fixture::readFile(QFileInfo(recordPath(runtime.path())).dir().filePath("Q.rgn"));
        // The first 54 bytes, the headers of a plain 24-bit bitmap, are left out and the pixels
        // compared. The twin's pixels are all 66, so opening it by mistake would show here as
        // well.
        QCOMPARE(copy.mid(54), truth.mid(54));
    }

    // Under a small limit on open descriptors the window either starts
    // (a soft limit is raised to the hard one) or exits 1 at once with a
    // message in the locale's language; it never waits on the display.
    void aSmallDescriptorLimitIsRaisedOrTold_data()
    {
        QTest::addColumn<int>("soft");
        QTest::addColumn<int>("hard");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("told"); // empty: it starts and opens the picture
        // The program is started with a soft limit of 8 and may raise it as far as 4096, so a
        // window that opens the picture shows that it did.
        QTest::newRow("soft 8, hard 4096: raised") << 8 << 4096 << "C" << QString();
        QTest::newRow("hard 8") << 8 << 8 << "C" << "the limit on open files (ulimit -n) is 8";
        QTest::newRow("hard 12, Arabic") << 12 << 12 << "ar_EG.UTF-8" << QStringLiteral("حدّ الملفات المفتوحة");
    }
    void aSmallDescriptorLimitIsRaisedOrTold()
    {
        QFETCH(int, soft);
        QFETCH(int, hard);
        QFETCH(QString, lang);
        QFETCH(QString, told);
        const QTemporaryDir runtime(QDir::temp().filePath(QStringLiteral("runtime-XXXXXX")));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // These three take precedence over LANG when messages are chosen; left in place, the
        // tester's own settings would decide the language instead of the row.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), lang);
        process.setProcessEnvironment(environment);
        // Runs in the child between fork and exec. The limits survive the exec and bind the
        // program, while the test keeps its own; set in the test, a lowered hard limit could not
        // be raised again without privilege for the next row. Only calls that are allowed after a
        // fork belong in here.
        process.setChildProcessModifier([soft, hard] {
            const rlimit limit{rlim_t(soft), rlim_t(hard)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        process.start(QStringLiteral(VANTREL_EXECUTABLE), {picture()});
        QVERIFY(process.waitForStarted());
        if (told.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!recordIn(runtime.path()).isEmpty() || process.state() == QProcess::NotRunning, 20000);
            // Noted before the kill, after which the state is NotRunning in any case. A record
            // alone is not enough: the program has to be still alive.
            const bool running = process.state() == QProcess::Running;
            process.kill();
            process.waitForFinished();
            QVERIFY2(running, process.readAllStandardError().constData());
            return;
        }
        // The limit on this wait is what tests that the program exits instead of hanging on the
        // display.
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(told), qPrintable(err));
        QVERIFY(recordIn(runtime.path()).isEmpty()); // no working folder made
    }

    void aFileOnTheCommandLineOpensAsTheOpenCommandWould_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a picture") << fixture::bitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}) << true;
        // No bytes stands for no file: the test writes nothing under the name.
        QTest::newRow("missing") << QByteArray() << false;
        // 40 rows of 120 bytes make 4800 bytes of pixels; cut to 300 bytes in all, the file has
        // whole headers but few of the pixels they promise.
        QTest::newRow("damaged") << fixture::solid24(40, 40, {1, 2, 3}).left(300) << false;
    }
    void aFileOnTheCommandLineOpensAsTheOpenCommandWould()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        const QString path = folder_.path("argument.bmp");
        // An earlier row may have left its file under this name, and the "missing" row would then
        // find it.
        QFile::remove(path);
        if (!bytes.isEmpty())
            folder_.write("argument.bmp", bytes);
        // The first argument is the program's own name. An absolute path has to come back
        // unchanged, whatever folder the program is said to start in.
        QCOMPARE(parseCommandLine({"vantrel", QFile::encodeName(path)}, "/elsewhere").file, path);

        // The window that opens through the dialog is the measure for the other one: error texts,
        // colour table and source name have to agree, for failures as much as for success.
        Window byArgument, byDialog;
        byArgument.form.openAtStart(path);
        byDialog.open(path);
        QCOMPARE(byArgument.platform.errors, byDialog.platform.errors);
        QCOMPARE(byArgument.tableColours(), byDialog.tableColours());
        QCOMPARE(byArgument.state().SrcName, byDialog.state().SrcName);
        QCOMPARE(byArgument.platform.errors.isEmpty(), opens);
        QCOMPARE(byArgument.state().ColorCount, opens ? 2 : 0);
    }

    void aDroppedBitmapOpensAndOtherDropsAreRefused()
    {
        Window w;
        const QString text = folder_.write("notes.txt", "not a picture");
        // Refused at entry are a file that is no bitmap, two files at once, and an address that is
        // not a local file; none of them may raise a dialog or an error.
        QVERIFY(!drop(w, {QUrl::fromLocalFile(text)}));
        QVERIFY(!drop(w, {QUrl::fromLocalFile(picture()), QUrl::fromLocalFile(picture())}));
        QVERIFY(!drop(w, {QUrl(QStringLiteral("https://example.org/picture.bmp"))}));
        QVERIFY(w.platform.calls.isEmpty());
        QVERIFY(drop(w, {QUrl::fromLocalFile(picture())}));
        QTRY_COMPARE(w.state().ColorCount, 2); // once the drop is over
        QVERIFY(w.platform.errors.isEmpty());
        // Named otherwise, a file that is a bitmap inside is one.
        const QString renamed = folder_.write("picture.data", fixture::solid24(2, 2, {9, 9, 9}));
        // It is the content that decides here, not the ending of the name.
        QVERIFY(drop(w, {QUrl::fromLocalFile(renamed)}));
        QTRY_COMPARE(w.tableColours(), QList<ColourValue>{rgb({9, 9, 9})});

        // A FIFO under a bitmap's name is no bitmap, and holds nothing up.
        const QString fifo = folder_.path("fifo.bmp");
        // mkfifo fails when the name already exists.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening a FIFO to read waits for a writer, and none comes: a window that opened it in
        // the ordinary way would hang the test here.
        QVERIFY(!drop(w, {QUrl::fromLocalFile(fifo)}));

        // A name that is not UTF-8 opens its own file, not its U+FFFD twin.
        const QByteArray bad = QFile::encodeName(folder_.path(QString())) + "/dropped\xff.bmp";
        const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray truth = fixture::solid24(2, 2, {5, 6, 7});
        QCOMPARE(::write(fd, truth.constData(), std::size_t(truth.size())), ssize_t(truth.size()));
        ::close(fd);
        // The file that the decoded name would lead to. Its pixels are all 66, so the colours
        // checked below tell which of the two was opened.
        folder_.write(QString::fromUtf8("dropped\xff.bmp"), fixture::solid24(2, 2, {66, 66, 66}));
        // The slashes are left as they are and the byte FF becomes %FF, so the URL carries the
        // exact bytes of the name.
        QVERIFY(drop(w, {QUrl::fromEncoded("file://" + bad.toPercentEncoding("/"))}));
        QTRY_COMPARE(w.state().SrcName, bad.toStdString());
        QVERIFY2(w.platform.errors.isEmpty(), qPrintable(w.platform.errors.join('|')));
        QCOMPARE(w.tableColours(), QList<ColourValue>{rgb({5, 6, 7})});
        // Save proposes the true name, and saves under the bytes chosen.
        const QByteArray saved = QFile::encodeName(folder_.path(QString())) + "/saved\xfe.bmp";
        // Both answers are set before the click, because the save asks its question and shows its
        // dialog while the click is being handled.
        w.platform.answerYesNo(true);
        // nameFromBytes carries bytes that are not UTF-8 through a QString, and bytesOfName gets
        // them back; a plain conversion would lose them.
        w.platform.answerSave(nameFromBytes(saved));
        Window::click(w.form.imgSave());
        QCOMPARE(bytesOfName(w.platform.lastProposed), bad);
        QVERIFY2(w.platform.errors.isEmpty(), qPrintable(w.platform.errors.join('|')));
        struct stat info {};
        // Looked up by its raw bytes, so a file saved under a decoded name would not be found.
        QCOMPARE(::stat(saved.constData(), &info), 0);
        QCOMPARE(std::int64_t(info.st_size), std::int64_t(truth.size()));
        // A message shows the bytes that are not UTF-8 as escapes.
        QCOMPARE(::truncate(bad.constData(), 60), 0);
        QVERIFY(drop(w, {QUrl::fromEncoded("file://" + bad.toPercentEncoding("/"))}));
        QTRY_COMPARE(w.platform.errors.size(), 1);
        // U+2069 straight after the name shows that the escaped path is closed off as one
        // left-to-right piece within the Arabic message.
        QVERIFY2(w.platform.errors[0].contains(QStringLiteral("/dropped\\xFF.bmp") + QChar(0x2069)),
                 qPrintable(w.platform.errors[0]));
    }

    void aDroppedRelativePathIsMadeAbsolute()
    {
        Window w;
        const QString path = picture();
        const QString before = QDir::currentPath();
        // "file:three.bmp" has no leading slash, so it means something only relative to the
        // current folder, which is the picture's just for the length of the drop.
        QDir::setCurrent(QFileInfo(path).path());
        const bool accepted = drop(w, {QUrl(QStringLiteral("file:") + kThreeColours)});
        // Put back before anything is checked, since a failing QVERIFY leaves the function at once
        // and later tests would run in the wrong folder. The picture opens after this point, so
        // the path has to be made absolute during the drop itself.
        QDir::setCurrent(before);
        QVERIFY(accepted);
        QTRY_COMPARE(w.state().ColorCount, 2);
        QCOMPARE(w.state().SrcName, path.toStdString());
    }

    // Another picture opened over unsaved changes, by the button, by
    // Ctrl+O or by a drop: the question of closing first, Save the default.
    void openingOverUnsavedChangesAsksFirst_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<Platform::SaveChoice>("answer");
        QTest::addColumn<bool>("saveDialogAnswered"); // for Save
        QTest::addColumn<bool>("opens");
        // Three ways of opening times four outcomes. A save dialog that is cancelled calls off the
        // opening too, just as Cancel does; in the Discard and Cancel rows no save dialog is
        // expected.
        for (const char* by : {"button", "Ctrl+O", "drop"}) {
            QTest::addRow("%s, save", by) << QString(by) << Platform::SaveChoice::Save << true << true;
            QTest::addRow("%s, save cancelled", by) << QString(by) << Platform::SaveChoice::Save << false << false;
            QTest::addRow("%s, discard", by) << QString(by) << Platform::SaveChoice::Discard << false << true;
            QTest::addRow("%s, cancel", by) << QString(by) << Platform::SaveChoice::Cancel << false << false;
        }
    }
    void openingOverUnsavedChangesAsksFirst()
    {
        QFETCH(QString, by);
        QFETCH(Platform::SaveChoice, answer);
        QFETCH(bool, saveDialogAnswered);
        QFETCH(bool, opens);
        const QString first = picture();
        const QString second = folder_.write("second.bmp", fixture::solid24(2, 2, {9, 9, 9}));
        const QString saved = folder_.path("saved.bmp");
        // An earlier row may have saved here, and whether the file exists is one of the results.
        QFile::remove(saved);
        Window w;
        w.openGood(first);
        w.replace(0, rgb({7, 7, 7}));
        // The edited bytes before the question: a save has to write exactly these, and a refusal
        // has to leave them as they are.
        const QByteArray edits = w.workingCopy();
        w.platform.calls.clear();

        w.platform.answerSaveChanges(answer);
        if (answer == Platform::SaveChoice::Save)
            w.platform.answerSave(saveDialogAnswered ? saved : QString());
        // The open dialog is expected only when the opening goes ahead, and never for a drop,
        // which brings its file with it. An answer set for a dialog that does not come would keep
        // allAnswered() from turning true.
        const bool dialog = by != "drop" && opens;
        if (dialog)
            w.platform.answerOpen(second);
        if (by == "button")
            Window::click(w.form.imgOpen());
        else if (by == "Ctrl+O")
            QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
        else
            QVERIFY(drop(w, {QUrl::fromLocalFile(second)}));
        QTRY_VERIFY(w.platform.allAnswered());

        const QString question = QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل فتح صورة أخرى؟")
                                     .arg(QChar(0x2066) + first + QChar(0x2069));
        // The question has to come before any other dialog. The path in it stands between U+2066
        // and U+2069, which keep it left to right within the Arabic.
        QCOMPARE(w.platform.calls.first(), "savechanges " + question);
        QVERIFY(w.platform.errors.isEmpty());
        QCOMPARE(w.platform.calls.contains("open"), dialog);
        QCOMPARE(QFileInfo::exists(saved), saveDialogAnswered);
        if (saveDialogAnswered)
            QCOMPARE(fixture::readFile(saved), edits);
        QCOMPARE(w.state().SrcName, (opens ? second : first).toStdString());
        if (!opens) {
            QCOMPARE(w.workingCopy(), edits);
            QVERIFY(w.form.document().hasUnsavedChanges());
        }
    }

    void openingWithoutUnsavedChangesAsksNothing()
    {
        Window w;
        w.openGood(picture());
        w.platform.calls.clear();
        const QString second = folder_.write("second.bmp", fixture::solid24(2, 2, {9, 9, 9}));
        w.openGood(second);
        QVERIFY(drop(w, {QUrl::fromLocalFile(picture())}));
        QTRY_COMPARE(w.state().SrcName, picture().toStdString());
        // The one "open" is the dialog of openGood; the drop adds no call, and neither opening
        // asks about changes.
        QCOMPARE(w.platform.calls, QStringList{"open"});
    }

    void tabGoesThroughTheButtonsThenTheGridThenThePictureThenTheTolerance()
    {
        Window w;
        w.openGood(picture());
        w.replace(0, rgb({7, 7, 7})); // something to undo: the undo button takes the focus too
        w.form.imgOpen()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached{QApplication::focusWidget()};
        // Nine stops, so the ninth Tab comes round to the open button again. Redo is not among
        // them: nothing has been undone, so it is greyed. Each Tab goes to the widget that has the
        // focus at that moment.
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        // The grid is one stop (the arrow keys move within it).
        QCOMPARE(reached, (QList<QWidget*>{w.form.imgOpen(), w.form.imgSave(), w.form.imgRe(), w.form.imgEnd(),
                                           w.form.imgUndo(), w.form.swatch(0), w.form.image1(),
                                           w.form.toleranceControl(), w.form.keepShadingControl(), w.form.imgOpen()}));
    }

    void enterAndSpaceActivateButtonsAndSwatches()
    {
        Window w;
        w.openGood(picture());
        w.platform.calls.clear();
        w.form.swatch(1)->setFocus(Qt::TabFocusReason);
        // Set before the key is pressed: the dialog is asked for during the key press, and the
        // call is compared directly after it.
        w.platform.answerColour(fixture::ScriptedPlatform::kCancel);
        QTest::keyClick(w.form.swatch(1), Qt::Key_Space);
        QCOMPARE(w.platform.calls, QStringList{"colour #060504"});
        w.form.imgOpen()->setFocus(Qt::TabFocusReason);
        w.platform.cancelOpen();
        QTest::keyClick(w.form.imgOpen(), Qt::Key_Return);
        QCOMPARE(w.platform.calls.last(), QStringLiteral("open"));
    }

    void theFocusMarkShowsOnEveryColour_data()
    {
        QTest::addColumn<Bgr>("colour");
        // The bytes are in the order blue, green, red, so {255, 0, 0} is blue.
        QTest::newRow("blue") << Bgr{255, 0, 0};
        QTest::newRow("black") << Bgr{0, 0, 0};
        QTest::newRow("white") << Bgr{255, 255, 255};
    }
    void theFocusMarkShowsOnEveryColour()
    {
        QFETCH(Bgr, colour);
        Window w;
        w.openGood(folder_.write("one.bmp", fixture::solid24(2, 2, colour)));
        Swatch* swatch = w.form.swatch(0);
        swatch->setFocus(Qt::TabFocusReason);
        // The focus may arrive only once the window is active, so it is waited for before the
        // picture is taken.
        QTRY_VERIFY(swatch->hasFocus());
        const QImage marked = swatch->grab().toImage();
        // A black ring outside a white one, two pixels each: two pixels
        // unlike the swatch's colour whatever it is.
        for (int i : {0, 1})
            QCOMPARE(QColor(marked.pixel(i, i)), QColor(Qt::black));
        // Going down the diagonal from the corner, pixel (i, i) is equally far from the top and
        // the left edge, so one row of samples crosses both rings.
        for (int i : {2, 3})
            QCOMPARE(QColor(marked.pixel(i, i)), QColor(Qt::white));
        QCOMPARE(QColor(marked.pixel(marked.width() / 2, marked.height() / 2)), QColor(colour.r, colour.g, colour.b));
    }

    // On a button the mark lies over the white around its art and over the
    // art's rim: the black ring shows on the white, the white one on the rim.
    void theFocusMarkOnAButtonIsTwoPixelsOnWhiteAndOnTheArt()
    {
        Window w;
        ImageButton* open = w.form.imgOpen();
        // The focus is moved away first, so that the plain picture surely has no mark in it.
        w.form.imgEnd()->setFocus(Qt::TabFocusReason);
        const QImage plain = open->grab().toImage();
        open->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(open->hasFocus());
        const QImage marked = open->grab().toImage();
        const int middle = marked.height() / 2, centre = marked.width() / 2;
        for (const QPoint edge : {QPoint(0, middle), QPoint(marked.width() - 1, middle), QPoint(centre, 0),
                                  QPoint(centre, marked.height() - 1)}) {
            // One step from the edge towards the middle, made from comparisons that count as 0 or
            // 1. The left edge gives (1 - 0, 0 - 0) = (1, 0), the right edge (-1, 0), the top (0,
            // 1) and the bottom (0, -1).
            const QPoint inward((edge.x() == 0) - (edge.x() == marked.width() - 1),
                                (edge.y() == 0) - (edge.y() == marked.height() - 1));
            int changed = 0;
            for (int i = 0; i < 4; ++i) {
                const QPoint at = edge + i * inward;
                changed += marked.pixel(at) != plain.pixel(at);
                QCOMPARE(QColor(marked.pixel(at)), QColor(i < 2 ? Qt::black : Qt::white));
            }
            // Over white, the two black pixels differ from the plain button and the white ones
            // need not; over dark art it is the other way round. Two changed pixels out of four
            // mean that the mark can be seen on either.
            QVERIFY2(changed >= 2, qPrintable(QStringLiteral("at %1,%2").arg(edge.x()).arg(edge.y())));
        }
    }

    void theShortcutsActByTheKeysPosition_data()
    {
        QTest::addColumn<int>("letter"); // on an Arabic layout
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<QString>("asked");
        // Letter and key code belong to one key: 32 is the key that types O on a Latin layout, 39
        // the S and 24 the Q.
        QTest::newRow("Ctrl+O: open") << 0x062E << quint32(32) << "open";
        QTest::newRow("Ctrl+S: save") << 0x0633 << quint32(39) << "yesno";
        QTest::newRow("Ctrl+Q: exit") << 0x0636 << quint32(24) << "yesno";
    }
    void theShortcutsActByTheKeysPosition()
    {
        QFETCH(int, letter);
        QFETCH(quint32, keyCode);
        QFETCH(QString, asked);
        const Qt::Key latin = keyCode == 32 ? Qt::Key_O : keyCode == 39 ? Qt::Key_S : Qt::Key_Q;
        // The Latin press runs first and the Arabic one after it, each in a new window, and both
        // have to lead to the same question.
        for (bool arabic : {false, true}) {
            Window w;
            w.openGood(picture());
            w.platform.calls.clear();
            if (asked == "open")
                w.platform.cancelOpen();
            else
                w.platform.answerYesNo(false);
            if (latin == Qt::Key_Q)
                w.platform.answerYesNo(false); // Exit asks twice
            if (arabic)
                pressArabicKey(&w.form, letter, keyCode, Qt::ControlModifier);
            else
                QTest::keyClick(&w.form, latin, Qt::ControlModifier);
            // Just the start of the first call is compared, which gives the kind of dialog and
            // leaves its wording open.
            QVERIFY2(!w.platform.calls.isEmpty() && w.platform.calls.first().startsWith(asked),
                     qPrintable(w.platform.calls.join('|')));
        }
    }

    void eachSwatchSaysWhatItIsAndTheLabelCountsTheColours()
    {
        // 400 colours in 2 rows: the first colour thrice, the others once or
        // twice; 16 of them have no swatch.
        std::vector<Bgr> pixels;
        // The low byte of i goes into blue and the rest into green, which keeps all 400 apart: i =
        // 300 gives blue 44 and green 1, that is #32012C.
        for (int i = 0; i < 400; ++i)
            pixels.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 50});
        // The second row repeats the first, except that its first two pixels are both #320000.
        // That colour is then counted 1 + 2 = 3 times, #320001 once, and the others twice.
        for (int i = 0; i < 400; ++i)
            pixels.push_back(i < 2 ? Bgr{0, 0, 50} : Bgr{std::uint8_t(i), std::uint8_t(i >> 8), 50});
        Window w;
        w.openGood(folder_.write("many.bmp", fixture::bitmap24(400, 2, pixels)));
        const QString isolatedHex = QChar(0x2066) + QStringLiteral("#320000") + QChar(0x2069);
        QCOMPARE(w.form.swatch(0)->toolTip(), isolatedHex + QStringLiteral(" · %1 بكسل").arg(QLocale().toString(3)));
        QCOMPARE(w.form.swatch(0)->accessibleName(), QStringLiteral("#320000، %1 بكسل").arg(QLocale().toString(3)));
        QCOMPARE(w.form.swatch(1)->toolTip(),
                 QChar(0x2066) + QStringLiteral("#320001") + QChar(0x2069) + QStringLiteral(" · %1 بكسل").arg(QLocale().toString(1)));
        QCOMPARE(w.form.swatch(2)->toolTip(),
                 QChar(0x2066) + QStringLiteral("#320002") + QChar(0x2069) + QStringLiteral(" · %1 بكسل").arg(QLocale().toString(2)));
        const QString label = w.form.statusLine()->part(1)->text();
        // The label gives the number of colours and the number that have a swatch: 400, and 400 -
        // 16 = 384.
        QVERIFY2(label.contains(QLocale().toString(400)), qPrintable(label));
        QVERIFY2(label.contains(QLocale().toString(384)), qPrintable(label));
        QCOMPARE(w.form.imgOpen()->accessibleName(), QStringLiteral("فتح"));
        QCOMPARE(w.form.imgUndo()->accessibleName(), QStringLiteral("تراجع"));

        // The second colour merged into the first, then undone: the texts
        // of the swatches that changed follow, and the rest stay right.
        const auto texts = [&] {
            // The texts of all swatches, with or without a colour, so that the comparison after
            // the undo also finds a change in one that should have stayed as it was.
            QStringList all;
            for (int i = 0; i < kSwatchCount; ++i)
                all << w.form.swatch(i)->toolTip() + '|' + w.form.swatch(i)->accessibleName();
            return all;
        };
        const QStringList before = texts();
        // Red 0x32 is 50, so this turns #320001 into the first colour, #320000, and its count goes
        // from 3 to 3 + 1 = 4.
        w.replace(1, makeColour(0x32, 0, 0));
        QCOMPARE(w.form.swatch(0)->toolTip(), isolatedHex + QStringLiteral(" · %1 بكسل").arg(QLocale().toString(4)));
        QCOMPARE(w.form.swatch(0)->accessibleName(), QStringLiteral("#320000، %1 بكسل").arg(QLocale().toString(4)));
        Window::click(w.form.imgUndo());
        QCOMPARE(texts(), before);
    }
};

// Makes the main function, with a QApplication, that runs the private slots in the order they are
// declared, once for each row of a matching _data slot. The moc output is included after it
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
