#pragma once

#include "WorkRunner.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

class QShortcut;
class QTimer;
class QWidget;

namespace vantrel {

class PictureView;
class StatusLine;

// The window's runner of the document's long work, and the one keeper of
// how the window shows that it is busy. The work runs on a thread of its
// own, and run() returns once the work is back. Work over within a moment
// (most edits) is simply waited for. Longer work lets the window's thread
// go on with its events (paints, the pointer, a stop asked) and shows the
// busy cursor; the picture view is held while a pass rewrites its rows,
// and the work's progress is told in the status line a few times a second
// once the work has lasted longer (never for work that ends sooner), with
// the control beside it and Escape to stop work that may be stopped.
class BackgroundWork : public QObject, public WorkRunner {
    Q_OBJECT
public:
    // Shows the work on `window` (its cursor and Escape), `view` and
    // `status`, which outlive it.
    BackgroundWork(QWidget& window, PictureView& view, StatusLine& status);
    ~BackgroundWork() override;

    void run(WorkProgress& progress, const std::function<void()>& work) override;

    // Whether work is under way.
    bool running() const { return progress_ != nullptr; }
    // Work under way that may be stopped now is asked to stop; true if so.
    bool cancel();

    // The busy cursor for a scope of a command's own (reading a file's
    // headers between runs of work), nested with the work's own.
    void setBusy(bool busy);

    // Called on the window's thread once the end of each piece of work
    // has been taken by the document (after its notices).
    void setAfterWork(std::function<void()> afterWork) { afterWork_ = std::move(afterWork); }

    // How long work lasts before its progress is shown (300 ms).
    void setProgressAfter(std::chrono::milliseconds after) { progressAfter_ = after; }
    // How long work is waited for before the window's events go on (100 ms).
    void setQuietFor(std::chrono::milliseconds quiet) { quietFor_ = quiet; }
    // For tests: called on the window's thread once work is under way and
    // events flow, before the work's thread starts.
    void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }

signals:
    // How far the work is: shown from the first of these until the work
    // ends.
    void progressed(int stage, int percent, bool cancellable);

private:
    // Shows the work under way, or its end.
    void showStarted();
    void showEnded();

    QWidget& window_;
    PictureView& view_;
    StatusLine& status_;
    QShortcut* cancelKey_ = nullptr;
    // Scopes of the busy cursor, nested.
    int busy_ = 0;
    std::function<void()> afterWork_;

    WorkProgress* progress_ = nullptr;
    QTimer* ticks_ = nullptr;
    std::chrono::milliseconds progressAfter_{300};
    std::chrono::milliseconds quietFor_{100};
    std::function<void()> startHook_;
    // Whether the last work showed its progress, and since when it is
    // over: work that follows at once (an Open's count after its read)
    // shows its own at once.
    bool shown_ = false;
    QElapsedTimer sinceEnded_;
};

} // namespace vantrel
