#pragma once

// The Qt platform with its dialogs scripted: a test queues the answers in
// the order the questions will come, and every question is recorded. An
// answer of the wrong kind, or a question with no answer left, fails the
// test at once; a left-over answer fails it when the window goes (see
// WindowFixture.h).

#include "QtPlatform.h"

#include <QStringList>
#include <QtTest>

#include <deque>
#include <functional>
#include <variant>

namespace fixture {

class ScriptedPlatform : public vantrel::QtPlatform {
public:
    struct OpenAnswer { QString name; };
    struct SaveAnswer { QString name; };
    struct ColourAnswer { vantrel::ColourValue colour; };
    struct YesNoAnswer { bool yes; };
    struct SaveChangesAnswer { SaveChoice choice; };
    using Answer = std::variant<OpenAnswer, SaveAnswer, ColourAnswer, YesNoAnswer, SaveChangesAnswer>;

    void answerOpen(const QString& name) { answers_.push_back(OpenAnswer{name}); }
    void cancelOpen() { answerOpen({}); }
    void answerSave(const QString& name) { answers_.push_back(SaveAnswer{name}); }
    void answerColour(vantrel::ColourValue c) { answers_.push_back(ColourAnswer{c}); }
    void answerYesNo(bool yes) { answers_.push_back(YesNoAnswer{yes}); }
    void answerSaveChanges(SaveChoice choice) { answers_.push_back(SaveChangesAnswer{choice}); }

    // What was asked or shown, in order: "open", "save", "colour #rrggbb"
    // (the colour the dialog started at), "yesno <text>" ("?" before the
    // text for the question icon), "savechanges <text>", "error <text>",
    // "end".
    QStringList calls;
    QStringList errors;
    bool ended = false;

    bool allAnswered() const { return answers_.empty(); }

    // When set, the dialogs and the Yes/No box are Qt's real ones, for a
    // test to drive; they are still recorded.
    bool realDialogs = false;

    // When set, the open dialog throws it instead of answering: a failure
    // no command expects.
    std::function<void()> failingOpen;

    QString askOpenFileName(const QString& filter, const QString& folder, const QStringList& recent) override
    {
        if (failingOpen)
            failingOpen();
        lastFilter = filter;
        lastFolder = folder;
        lastRecent = recent;
        calls << QStringLiteral("open");
        const QString name = realDialogs ? QtPlatform::askOpenFileName(filter, folder, recent) : take<OpenAnswer>().name;
        if (afterOpenDialog)
            afterOpenDialog(name);
        return name;
    }
    // When set, runs while the colour dialog is open, before it answers:
    // to see what the window shows meanwhile.
    std::function<void()> whileChoosingColour;
    // When set, runs with the chosen name once the open dialog is answered
    // and before the file is loaded, to change the file in between.
    std::function<void(const QString&)> afterOpenDialog;
    QString askSaveFileName(const QString& filter, const QString& proposed, const QStringList& recent) override
    {
        lastProposed = proposed;
        lastRecent = recent;
        calls << QStringLiteral("save");
        return realDialogs ? QtPlatform::askSaveFileName(filter, proposed, recent) : take<SaveAnswer>().name;
    }
    vantrel::ColourValue chooseColour(vantrel::ColourValue initial) override
    {
        calls << QStringLiteral("colour %1").arg(hex(initial));
        if (whileChoosingColour)
            whileChoosingColour();
        if (realDialogs)
            return QtPlatform::chooseColour(initial);
        const ColourAnswer answer = take<ColourAnswer>();
        return answer.colour == kCancel ? initial : answer.colour;
    }
    bool askYesNo(const QString& text, Icon icon, ByReturn byReturn = ByReturn::Yes) override
    {
        calls << QStringLiteral("yesno %1%2").arg(icon == Icon::Question ? "?" : "", text);
        lastByReturn = byReturn;
        return realDialogs ? QtPlatform::askYesNo(text, icon, byReturn) : take<YesNoAnswer>().yes;
    }
    SaveChoice askSaveChanges(const QString& text) override
    {
        calls << QStringLiteral("savechanges %1").arg(text);
        return realDialogs ? QtPlatform::askSaveChanges(text) : take<SaveChangesAnswer>().choice;
    }
    void showError(const QString& text) override
    {
        calls << QStringLiteral("error %1").arg(text);
        errors << text;
    }
    void endProgram() override
    {
        calls << QStringLiteral("end");
        ended = true;
    }

    // Answer to the colour dialog that cancels it.
    static constexpr vantrel::ColourValue kCancel = 0xFFFFFFFF;
    // The filter and starting folder of the last open dialog, the name the
    // last save dialog proposed, and the folders the last file dialog
    // listed as recent.
    QString lastFilter;
    QString lastFolder;
    QString lastProposed;
    // What Return answers in the last Yes/No question.
    ByReturn lastByReturn = ByReturn::Yes;
    QStringList lastRecent;

    static QString hex(vantrel::ColourValue c)
    {
        return QStringLiteral("#%1%2%3")
            .arg(vantrel::redOf(c), 2, 16, QLatin1Char('0'))
            .arg(vantrel::greenOf(c), 2, 16, QLatin1Char('0'))
            .arg(vantrel::blueOf(c), 2, 16, QLatin1Char('0'));
    }

private:
    template <typename Kind>
    Kind take()
    {
        if (answers_.empty()) {
            QTest::qFail("a dialog was shown that the test did not expect", __FILE__, __LINE__);
            return Kind{};
        }
        Answer next = answers_.front();
        answers_.pop_front();
        if (!std::holds_alternative<Kind>(next)) {
            QTest::qFail("a dialog was answered with an answer meant for another", __FILE__, __LINE__);
            return Kind{};
        }
        return std::get<Kind>(next);
    }

    std::deque<Answer> answers_;
};

} // namespace fixture
