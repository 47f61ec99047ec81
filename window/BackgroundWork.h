#pragma once

#include "WorkRunner.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace vantrel {

// The window's runner of the document's long work: the work runs on a
// thread of its own while the window's thread goes on with its events
// (paints, the pointer, a stop asked), and run() returns once the work is
// back. The work's progress is told a few times a second once the work
// has lasted a moment, never for work that ends sooner.
class BackgroundWork : public QObject, public WorkRunner {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    void run(WorkProgress& progress, const std::function<void()>& work) override;

    // Whether work is under way.
    bool running() const { return progress_ != nullptr; }
    // Work under way that may be stopped now is asked to stop; true if so.
    bool cancel();

    // How long work lasts before its progress is shown (300 ms).
    void setProgressAfter(std::chrono::milliseconds after) { progressAfter_ = after; }
    // For tests: called on the window's thread once work is under way and
    // events flow, before the work's thread starts.
    void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }

signals:
    // Work began, with its stage (WorkStage); the window is busy.
    void started(int stage);
    // How far the work is: shown from the first of these until ended().
    void progressed(int stage, int percent, bool cancellable);
    void ended();

private:
    WorkProgress* progress_ = nullptr;
    QTimer* ticks_ = nullptr;
    std::chrono::milliseconds progressAfter_{300};
    std::function<void()> startHook_;
    // Whether the last work showed its progress, and since when it is
    // over: work that follows at once (an Open's count after its read)
    // shows its own at once.
    bool shown_ = false;
    QElapsedTimer sinceEnded_;
};

} // namespace vantrel
