#include "BackgroundWork.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <system_error>
#include <thread>

namespace vantrel {

namespace {

// Progress is told this often once shown: ten times a second.
constexpr std::chrono::milliseconds kTick{100};

} // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent), ticks_(new QTimer(this))
{
    // On time, not within the few per cent a coarse timer may be late.
    ticks_->setTimerType(Qt::PreciseTimer);
    connect(ticks_, &QTimer::timeout, this, [this] {
        ticks_->setInterval(kTick);
        shown_ = true;
        if (progress_)
            emit progressed(progress_->stage(), progress_->percent(), progress_->cancellable());
    });
}

BackgroundWork::~BackgroundWork() = default;

bool BackgroundWork::cancel()
{
    if (!progress_ || !progress_->cancellable())
        return false;
    progress_->cancel();
    return true;
}

void BackgroundWork::run(WorkProgress& progress, const std::function<void()>& work)
{
    // One piece of work at a time (the document asks for no more): a
    // second one never runs on this thread beside the first.
    if (progress_)
        throw WorkUnderWay();
    progress_ = &progress;
    emit started(progress.stage());
    const bool goesOn = shown_ && sinceEnded_.isValid() && sinceEnded_.elapsed() < kTick.count();
    shown_ = false;
    ticks_->setInterval(goesOn ? 0 : int(progressAfter_.count()));
    ticks_->start();

    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker;
    const auto body = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Back on the window's thread: the wait ends there.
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
    if (startHook_)
        QMetaObject::invokeMethod(this, [&] {
            startHook_();
            begin();
        }, Qt::QueuedConnection);
    else
        begin();
    waiting.exec();
    if (worker.joinable())
        worker.join();

    ticks_->stop();
    sinceEnded_.start();
    progress_ = nullptr;
    emit ended();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vantrel
