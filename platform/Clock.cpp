/*
 * Supplies time, sleeping and one-shot timers through a Clock that can be replaced: GetClock gives
 * the installed one, or else the real one. The real clock gives each one-shot a thread that waits
 * until it is due or cancelled. The virtual clock keeps a list of pending callbacks, and its time
 * stands still until Sleep, Skip, Advance or MoveTo moves it, running what has come due. Both run
 * callbacks on a thread from StartThread with the clock's mutex released, so a callback may itself
 * use the clock.
 */
#include "platform/Clock.h"

#include "platform/EventLoop.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <thread>

namespace plat {
namespace {

class SystemClock final : public Clock {
public:
    ~SystemClock() override {
        // The ids are copied first because CancelOneShot locks mutex_ itself and erases from the
        // map being walked.
        std::vector<std::uint64_t> ids;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [id, t] : timers_) ids.push_back(id);
        }
        for (auto id : ids) CancelOneShot(id);
    }

    std::uint32_t Milliseconds() override {
        using namespace std::chrono;
        // The cut to 32 bits wraps after about 49.7 days; unsigned differences between two
        // readings stay right across one wrap.
        return static_cast<std::uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::uint32_t TickCount() override { return Milliseconds(); }
    std::int64_t WallTime() override { return static_cast<std::int64_t>(std::time(nullptr)); }
    void Sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    std::uint64_t StartOneShot(std::uint32_t delayMs, std::function<void()> callback) override {
        auto timer = std::make_shared<Timer>();
        std::uint64_t id;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            id = nextId_++;
            timers_[id] = timer;
        }
        // Fixed before the thread starts, so the time taken to start it counts towards the delay.
        auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        try {
            // The thread holds its own shared_ptr, so the Timer outlives its removal from the map.
            timer->thread = StartThread([timer, due, cb = std::move(callback)] {
                std::unique_lock<std::mutex> lock(timer->mutex);
                // True means cancelled, even if that came before the wait began; false means the
                // due time passed.
                if (timer->cv.wait_until(lock, due, [&] { return timer->cancelled; })) return;
                // A callback may cancel its own timer, which locks this same mutex, so it must be
                // released first.
                lock.unlock();
                cb();
            });
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            timers_.erase(id);
            // No timer has id 0, as nextId_ starts at 1, so 0 tells the caller that no thread
            // could be started.
            return 0;
        }
        return id;
    }

    void CancelOneShot(std::uint64_t id) override {
        std::shared_ptr<Timer> timer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) return;
            // Whoever takes the entry out of the map stops the thread; a second cancel of the same
            // id finds nothing. The join below happens without mutex_, so a running callback can
            // still use the clock and finish.
            timer = it->second;
            timers_.erase(it);
        }
        {
            std::lock_guard<std::mutex> lock(timer->mutex);
            // Set under the timer's mutex so that the waiting thread cannot miss it between its
            // test and its wait.
            timer->cancelled = true;
        }
        timer->cv.notify_all();
        if (timer->thread.joinable()) {
            // A thread cannot join itself, so a callback cancelling its own timer detaches it.
            // From another thread, the join waits for a callback already running.
            if (timer->thread.get_id() == std::this_thread::get_id())
                timer->thread.detach();
            else
                timer->thread.join();
        }
    }

private:
    struct Timer {
        std::mutex mutex;
        std::condition_variable cv;
        bool cancelled = false;
        std::thread thread;
    };
    std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Timer>> timers_;
};

SystemClock& System() {
    static SystemClock clock;
    return clock;
}

// Not owned; null selects the system clock.
Clock* g_clock = nullptr;

}  // namespace

Clock& GetClock() { return g_clock ? *g_clock : System(); }
void SetClock(Clock* clock) { g_clock = clock; }

VirtualClock::VirtualClock(std::uint32_t startMs, std::int64_t wallStart)
    : now_(startMs), wallStart_(wallStart), start_(startMs) {}

VirtualClock::~VirtualClock() = default;

std::uint32_t VirtualClock::Milliseconds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::uint32_t>(now_);
}
std::uint32_t VirtualClock::TickCount() { return Milliseconds(); }
std::int64_t VirtualClock::WallTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Wall time follows the virtual one in whole seconds: started at 1000, a now_ of 3500 gives
    // wallStart_ + 2.
    return wallStart_ + static_cast<std::int64_t>((now_ - start_) / 1000);
}
void VirtualClock::Sleep(std::uint32_t ms) { Skip(ms); }

std::uint64_t VirtualClock::StartOneShot(std::uint32_t delayMs, std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t id = nextId_++;
    // Even a delay of 0 only queues the callback; it runs the next time FireDue is reached.
    pending_.push_back({id, now_ + delayMs, std::move(callback)});
    return id;
}

void VirtualClock::CancelOneShot(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [id](const Pending& p) { return p.id == id; }),
                   pending_.end());
}

std::int64_t VirtualClock::NextOneShotIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::int64_t best = -1;
    for (auto& p : pending_) {
        // An overdue one-shot counts as 0, as the unsigned subtraction would wrap; -1 is left to
        // mean that none is pending.
        std::int64_t in = p.due > now_ ? static_cast<std::int64_t>(p.due - now_) : 0;
        if (best < 0 || in < best) best = in;
    }
    return best;
}

void VirtualClock::FireDue() {
    for (;;) {
        Pending fire;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Takes the earliest each time, and the first started among equals. The list is
            // searched afresh on every pass because a callback may add or cancel one-shots.
            auto it = std::min_element(pending_.begin(), pending_.end(),
                                       [](const Pending& a, const Pending& b) { return a.due < b.due; });
            if (it == pending_.end() || it->due > now_) return;
            fire = std::move(*it);
            pending_.erase(it);
        }
        // A one-shot callback runs on a thread of its own, as the real timer's does.
        std::thread t = StartThread(std::move(fire.callback));
        // Waiting here makes callbacks run one at a time, each finished before the clock moves on.
        t.join();
    }
}

void VirtualClock::MoveTo(std::uint64_t t) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Time never goes backwards; an earlier t still fires whatever is due.
        if (t > now_) now_ = t;
    }
    FireDue();
}

void VirtualClock::Skip(std::uint32_t ms) {
    std::uint64_t target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = now_ + ms;
    }
    // Stop at each one-shot deadline so callbacks see their own due time.
    for (;;) {
        // Asked again after every stop, so one-shots started by a callback are included. Skipping
        // 100 from 0 with one due at 30 stops at 30; if that one starts another with delay 50, it
        // also stops at 80, then ends at 100.
        std::int64_t next = NextOneShotIn();
        std::uint64_t now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now = now_;
        }
        if (next < 0 || now + static_cast<std::uint64_t>(next) > target) break;
        MoveTo(now + static_cast<std::uint64_t>(next));
    }
    MoveTo(target);
}

// Like Skip, but also stops at the main loop's timers and dispatches its pending work at each
// stop.
void VirtualClock::Advance(std::uint32_t ms) {
    std::uint64_t target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = now_ + ms;
    }
    EventLoop& loop = MainLoop();
    // Work already waiting is handled before time moves, so timers it starts count from the old
    // time.
    loop.DispatchPending();
    for (;;) {
        std::uint64_t now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now = now_;
        }
        std::int64_t next = NextOneShotIn();
        std::int64_t timer = loop.NextTimerDueIn();
        std::int64_t step = next;
        // Picks the nearer of the two, a negative value meaning none: -1 and 20 give 20, 15 and 20
        // give 15.
        if (timer >= 0 && (step < 0 || timer < step)) step = timer;
        if (step < 0 || now + static_cast<std::uint64_t>(step) > target) break;
        MoveTo(now + static_cast<std::uint64_t>(step));
        loop.DispatchPending();
    }
    MoveTo(target);
    loop.DispatchPending();
}

// Processor time used by the calling thread, not time elapsed; 1 s and 250000000 ns give 1250. A
// failed reading gives 0.
std::uint64_t ThreadCpuMs() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

}  // namespace plat
