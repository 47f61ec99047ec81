#pragma once

// The real main window with scripted dialogs, and the gestures a user
// makes on it, sent as real mouse events to the real controls.

#include "BitmapFixture.h"
#include "ScriptedPlatform.h"

#include "ColourTable.h"
#include "Form1.h"
#include "ImageButton.h"
#include "PictureView.h"
#include "StatusLine.h"
#include "Swatch.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace fixture {

// Tests never write into the user's own settings, where the file dialog
// keeps its history.
inline const bool kStandardPathsInTestMode = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

inline vantrel::ColourValue rgb(Bgr p) { return vantrel::makeColour(p.r, p.g, p.b); }

// A config folder of its own (XDG_CONFIG_HOME) while it lives, where the
// windows made meanwhile remember their folders: a test that holds one
// sees what one window left to the next start. Without one, each window
// has a fresh folder of its own (`shared` false), so that no test sees what
// another remembered.
class ConfigFolder {
public:
    explicit ConfigFolder(bool shared = true)
        : previous_(qgetenv("XDG_CONFIG_HOME")), outer_(shared ? std::exchange(current(), this) : current()),
          shared_(shared)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    ~ConfigFolder()
    {
        qputenv("XDG_CONFIG_HOME", previous_);
        if (shared_)
            current() = outer_;
    }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;

    QString path() const { return dir_.path(); }
    static ConfigFolder*& current()
    {
        static ConfigFolder* folder = nullptr;
        return folder;
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    ConfigFolder* outer_;
    bool shared_;
};

struct Window {
    std::unique_ptr<ConfigFolder> ownConfig = ConfigFolder::current() ? nullptr : std::make_unique<ConfigFolder>(false);
    ScriptedPlatform platform;
    vantrel::Form1 form;

    // The working folder goes where `files` says, by default into the
    // test's own runtime folder.
    explicit Window(std::unique_ptr<vantrel::WorkingFiles> files = nullptr) : form(platform, std::move(files))
    {
        platform.setDialogParent(&form);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window did not show");
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the window did not become active");
    }
    // A scripted answer left over would have answered some other question.
    ~Window()
    {
        if (!platform.allAnswered())
            QTest::qFail("a scripted answer was never asked for", __FILE__, __LINE__);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const vantrel::EditorState& state() const { return form.state(); }

    // Press and release on an image button, as a user clicks it.
    static void click(vantrel::ImageButton* button)
    {
        const QPoint centre = button->member(1)->geometry().center();
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    }

    // The Open button with the open dialog answered by `path`.
    void open(const QString& path)
    {
        platform.answerOpen(path);
        click(form.imgOpen());
    }
    // The Open button; the picture must open without a message.
    void openGood(const QString& path)
    {
        open(path);
        if (!platform.errors.isEmpty())
            QTest::qFail(qPrintable("the picture did not open: " + platform.errors.join('\n')), __FILE__, __LINE__);
    }

    void clickSwatch(int index) { QTest::mouseClick(form.swatch(index), Qt::LeftButton); }
    // A replacement through swatch `index`, the dialog answered `colour`.
    void replace(int index, vantrel::ColourValue colour)
    {
        platform.answerColour(colour);
        clickSwatch(index);
    }

    // A press on the middle of the device pixel (x, y) of the picture
    // area's viewport: the picture's pixel there, whatever the scale.
    void pressPicture(int x, int y)
    {
        QWidget* viewport = form.image1()->viewport();
        const qreal scale = viewport->devicePixelRatioF();
        press(viewport, QPointF((x + 0.5) / scale, (y + 0.5) / scale));
    }
    // A left-button press at `at` in `widget`. (QTest takes the point
    // (0, 0) for the widget's middle.)
    static void press(QWidget* widget, QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // The colours of the visible swatches, in index order, and how many are visible.
    QList<vantrel::ColourValue> visibleSwatchColours() const
    {
        QList<vantrel::ColourValue> colours;
        for (int i = 0; i < vantrel::kSwatchCount; ++i)
            if (form.swatch(i)->isVisible())
                colours.append(form.swatch(i)->colour());
        return colours;
    }
    int visibleSwatches() const { return int(visibleSwatchColours().size()); }

    QList<vantrel::ColourValue> tableColours() const
    {
        QList<vantrel::ColourValue> colours;
        for (int i = 0; i < state().ColorCount; ++i)
            colours.append(vantrel::entryColour(state(), i));
        return colours;
    }

    QString workPath() const { return QString::fromStdString(state().WorkPath); }
    QByteArray workingCopy() const { return readFile(workPath()); }

    // The picture as the view paints it: the viewport rendered, cut to the
    // part the picture covers; a null image when none is shown.
    QImage shown() const
    {
        vantrel::PictureView* view = form.image1();
        if (!view->hasPicture())
            return QImage();
        QImage painted = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        painted.setDevicePixelRatio(1); // compared pixel for pixel with the picture's own
        const QPoint at = view->scrollPosition();
        const QSize covered = (view->pictureSize() - QSize(at.x(), at.y())).boundedTo(painted.size());
        return painted.copy(QRect(QPoint(0, 0), covered));
    }
    // The same part of the working copy, read from the file: only the
    // rows in view, so that a huge picture costs no more than the view.
    QImage workingCopyShown() const
    {
        const QImage view = shown();
        const QPoint at = form.image1()->scrollPosition();
        const QSize whole = form.image1()->pictureSize();
        const qint64 stride = (qint64(whole.width()) * 3 + 3) / 4 * 4;
        QFile file(workPath());
        if (view.isNull() || !file.open(QIODevice::ReadOnly))
            return QImage();
        QImage part(view.size(), QImage::Format_RGB32);
        for (int y = 0; y < view.height(); ++y) {
            file.seek(54 + stride * (whole.height() - 1 - (at.y() + y)) + qint64(at.x()) * 3);
            const QByteArray row = file.read(qint64(view.width()) * 3);
            if (row.size() != view.width() * 3)
                return QImage();
            for (int x = 0; x < view.width(); ++x)
                part.setPixel(x, y, qRgb(std::uint8_t(row[3 * x + 2]), std::uint8_t(row[3 * x + 1]), std::uint8_t(row[3 * x])));
        }
        return part;
    }
};

// A window with `path` opened, as the Open button opens it.
inline std::unique_ptr<Window> windowShowing(const QString& path)
{
    auto w = std::make_unique<Window>();
    w->openGood(path);
    return w;
}

// Answers the real modal dialog of type Dialog that the next command
// opens, with `act`. When no such dialog is what opened, whatever did is
// closed, so that the test fails instead of hanging.
template <typename Dialog, typename Act>
void whenDialogOpens(Act act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            QTest::qFail("the dialog the test answers did not open", __FILE__, __LINE__);
            return;
        }
        act(dialog);
    });
}

// What the user sees and the working copy: a command that is refused keeps
// all of it.
struct Snapshot {
    QImage shown;
    QList<vantrel::ColourValue> table;
    QList<vantrel::ColourValue> swatches;
    QByteArray workingCopy;
    std::string source;

    explicit Snapshot(const Window& w)
        : shown(w.shown()), table(w.tableColours()), swatches(w.visibleSwatchColours()),
          workingCopy(w.workingCopy()), source(w.state().SrcName)
    {
    }
    void verifyUnchanged(const Window& w) const
    {
        QCOMPARE(w.shown(), shown);
        QCOMPARE(w.tableColours(), table);
        QCOMPARE(w.visibleSwatchColours(), swatches);
        QCOMPARE(w.workingCopy(), workingCopy);
        QCOMPARE(w.state().SrcName, source);
        QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again
    }
};

// Whether a message is written in Arabic letters.
inline bool hasArabicLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// Exactly one message: Arabic, naming `path` between left-to-right isolate
// marks.
inline void verifyOneMessageNaming(const Window& w, const QString& path)
{
    QCOMPARE(w.platform.errors.size(), 1);
    const QString& text = w.platform.errors[0];
    QVERIFY2(hasArabicLetters(text), qPrintable(text));
    const QString isolated = QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
    QVERIFY2(text.contains(isolated), qPrintable(text));
}

} // namespace fixture
