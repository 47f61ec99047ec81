#pragma once

#include "Interruption.h"
#include "UserError.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vantrel {

// The room of the working folders, shared by the jobs: jobs that open at
// once may each take part of a small folder's room and all be refused,
// where one at a time each fits. A job refused room while others hold
// pictures waits until one of them lets its picture go, then tries again,
// one such job at a time; refused while no other job holds a picture or
// tries for one, the failure is its file's.
class SharedRoom {
public:
    // A job holds a picture, or is about to open one, from begin() to
    // release().
    void begin()
    {
        const std::lock_guard lock(mutex_);
        ++holding_;
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            --holding_;
            ++released_;
        }
        freed_.notify_all();
    }

    // Runs `open` until it gets its room, or until it is refused room with
    // no other job holding a picture (UserError, NoRoom), or fails for any
    // other cause.
    template <typename Open>
    void openWhenThereIsRoom(Open&& open)
    {
        std::unique_lock retry(retrying_, std::defer_lock);
        for (;;) {
            std::uint64_t seen = 0;
            {
                const std::lock_guard lock(mutex_);
                seen = released_;
            }
            try {
                open();
                return;
            } catch (const UserError& error) {
                if (error.cause() != UserError::Cause::NoRoom)
                    throw;
                std::unique_lock lock(mutex_);
                const bool alone = holding_ <= 1;
                const bool letGo = released_ != seen;
                // Refused with no other job holding a picture, and no other
                // trying at once: there is no room.
                if (alone && !letGo && retry.owns_lock())
                    throw;
                if (retry.owns_lock())
                    retry.unlock();
                // Others hold pictures: until one lets go. Otherwise at
                // once again, now as the one job trying.
                if (!alone && !letGo) {
                    --holding_;
                    while (released_ == seen && holding_ > 0 && !interruption::requested())
                        freed_.wait_for(lock, std::chrono::milliseconds(100));
                    ++holding_;
                    if (interruption::requested())
                        throw interruption::Stopped{};
                }
            }
            retry.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int holding_ = 0;
    std::uint64_t released_ = 0;
    std::mutex retrying_; // one job at a time tries again
};

// A job's hold on the shared room, for one file: let go once its picture
// is closed.
class RoomHeld {
public:
    explicit RoomHeld(SharedRoom& room) : room_(room) { room_.begin(); }
    ~RoomHeld() { release(); }
    void release()
    {
        if (std::exchange(held_, false))
            room_.release();
    }

private:
    SharedRoom& room_;
    bool held_ = true;
};

} // namespace vantrel
