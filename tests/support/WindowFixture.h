#pragma once

// The real main window with scripted dialogs, and the gestures a user
// makes on it, sent as real mouse events to the real controls.

#include "BitmapFixture.h"
#include "ScriptedPlatform.h"

#include "ColourTable.h"
#include "Form1.h"
#include "ImageButton.h"
#include "PictureView.h"
#include "Swatch.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace fixture {

struct Window {
    ScriptedPlatform platform;
    vantrel::Form1 form{platform};

    Window()
    {
        platform.setDialogParent(&form);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window did not show");
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the window did not become active");
    }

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

    void clickSwatch(int index) { QTest::mouseClick(form.swatch(index), Qt::LeftButton); }

    // A press on the picture's pixel (x, y), inside Image1's border.
    void pressPicture(int x, int y)
    {
        const int border = form.image1()->frameWidth();
        QTest::mousePress(form.image1(), Qt::LeftButton, {}, QPoint(x + border, y + border));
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
};

inline vantrel::ColourValue rgb(Bgr p) { return vantrel::makeColour(p.r, p.g, p.b); }

// Whether a message is written in Arabic letters.
inline bool hasArabicLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

} // namespace fixture
