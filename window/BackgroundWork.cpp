#include "BackgroundWork.h"

#include "Messages.h"
#include "PictureView.h"
#include "StatusLine.h"

#include <QEventLoop>
#include <QShortcut>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace vantrel {

namespace {

// Progress is told this often once shown: ten times a second.
constexpr std::chrono::milliseconds kTick{100};

} // namespace

BackgroundWork::BackgroundWork(QWidget& window, PictureView& view, StatusLine& status)
    : QObject(&window), window_(window), view_(view), status_(status), ticks_(new QTimer(this))
{
    // On time, not within the few per cent a coarse timer may be late.
    ticks_->setTimerType(Qt::PreciseTimer);
    connect(ticks_, &QTimer::timeout, this, [this] {
        ticks_->setInterval(kTick);
        shown_ = true;
        if (!progress_)
            return;
        status_.showProgress(messages::workProgress(progress_->stage(), progress_->percent()),
                             progress_->cancellable());
        emit progressed(progress_->stage(), progress_->percent(), progress_->cancellable());
    });
    connect(&status_, &StatusLine::cancelAsked, this, &BackgroundWork::cancel);
    // Escape stops an Open or a Save; only while work is under way, so
    // that it means nothing new otherwise.
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, this, &BackgroundWork::cancel);
}

BackgroundWork::~BackgroundWork() = default;

bool BackgroundWork::cancel()
{
    if (!progress_ || !progress_->cancellable())
        return false;
    progress_->cancel();
    return true;
}

void BackgroundWork::setBusy(bool busy)
{
    // Over the window's own area only: other programs, and the control
    // that stops the work, keep their cursors.
    busy_ += busy ? 1 : -1;
    if (busy_ > 0)
        window_.setCursor(Qt::WaitCursor);
    else
        window_.unsetCursor();
}

void BackgroundWork::showStarted()
{
    setBusy(true);
    cancelKey_->setEnabled(true);
}

void BackgroundWork::showEnded()
{
    setBusy(false);
    cancelKey_->setEnabled(false);
    status_.showProgress(QString());
}

void BackgroundWork::run(WorkProgress& progress, const std::function<void()>& work)
{
    // One piece of work at a time (the document asks for no more): a
    // second one never runs on this thread beside the first.
    if (progress_)
        throw WorkUnderWay();
    progress_ = &progress;
    // A pass rewrites the rows meanwhile: should the window paint before
    // it is back, the view shows them as they were.
    const bool holds = progress.stage() == int(WorkStage::Editing);
    if (holds)
        view_.setHeld(true);
    const bool goesOn = shown_ && sinceEnded_.isValid() && sinceEnded_.elapsed() < kTick.count();
    shown_ = false;
    ticks_->setInterval(goesOn ? 0 : int(progressAfter_.count()));
    ticks_->start();

    std::exception_ptr failure;
    QEventLoop waiting;
    std::mutex state;
    std::condition_variable ended;
    bool done = false, looping = false;
    std::thread worker;
    const auto body = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(state);
        done = true;
        ended.notify_one();
        // Back on the window's thread: the wait ends there.
        if (looping)
            QMetaObject::invokeMethod(this, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
    };
    const auto begin = [&] {
        try {
            worker = std::thread(body);
        } catch (const std::system_error&) {
            // No thread to be had: the work runs here, the window still
            // for its length, rather than not at all.
            body();
        }
    };
    if (!startHook_)
        begin();
    {
        std::unique_lock lock(state);
        // Work over within a moment is waited for with the window's events
        // held back, so that nothing flickers and a key pressed meanwhile
        // (a held Ctrl+Z) is taken after it rather than refused.
        if (!goesOn && !startHook_)
            ended.wait_for(lock, quietFor_, [&] { return done; });
        looping = !done;
    }
    if (looping) {
        showStarted();
        if (startHook_)
            QMetaObject::invokeMethod(this, [&] {
                startHook_();
                begin();
            }, Qt::QueuedConnection);
        waiting.exec();
    }
    if (worker.joinable())
        worker.join();

    ticks_->stop();
    sinceEnded_.start();
    progress_ = nullptr;
    if (looping)
        showEnded();
    if (holds)
        view_.setHeld(false);
    if (afterWork_)
        QMetaObject::invokeMethod(this, afterWork_, Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vantrel
