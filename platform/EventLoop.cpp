/*
 * Queues tasks and timers under one mutex and runs them from DispatchPending with that mutex
 * released, so a callback may post, set or kill timers itself. Run and RunModal alternate
 * DispatchPending with WaitForEvents, which sleeps no longer than the next timer allows. Post and
 * Quit change the state first and then wake the waiting thread.
 */
#include "platform/EventLoop.h"

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace plat {

EventLoop::EventLoop() : mainThread_(std::this_thread::get_id()) {}
EventLoop::~EventLoop() = default;

// The loop is built on the first call, and the calling thread counts as the main one until
// BindToCurrentThread says otherwise.
EventLoop& MainLoop() {
    static EventLoop loop;
    return loop;
}

void EventLoop::BindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

bool EventLoop::IsMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mainThread_ == std::this_thread::get_id();
}

void EventLoop::Post(Task task) {
    NativeEvents* native;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(task));
        native = native_;
    }
    // The main thread sleeps either on cv_ or inside the native source's Wait, so both are woken.
    // This happens after the lock is released.
    cv_.notify_all();
    if (native) native->Wake();
}

void EventLoop::Send(Task task) {
    // Posting and waiting here would block the very thread that has to run the task.
    if (IsMainThread()) {
        task();
        return;
    }
    // Shared because a Task must be copyable and a promise is not.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    Post([task = std::move(task), done] {
        task();
        done->set_value();
    });
    finished.wait();
}

bool EventLoop::SetTimer(const void* owner, std::uint32_t id, std::uint32_t periodMs, Task onTimer) {
    if (!owner || !onTimer) return false;
    // A zero period would be due forever; the platform's minimum was above it.
    if (periodMs == 0) periodMs = 1;
    std::uint32_t now = NowMs();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : timers_) {
            if (t.owner == owner && t.id == id) {
                t.period = periodMs;
                t.last = now;
                t.onTimer = std::move(onTimer);
                // The new serial makes DispatchPending skip a firing it had already picked for the
                // old setting.
                t.serial = ++timerSerial_;
                return true;
            }
        }
        timers_.push_back({owner, id, periodMs, now, std::move(onTimer), ++timerSerial_});
    }
    cv_.notify_all();
    return true;
}

void EventLoop::KillTimer(const void* owner, std::uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.owner == owner && t.id == id; }),
                  timers_.end());
}

void EventLoop::KillTimers(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.owner == owner; }),
                  timers_.end());
}

bool EventLoop::HasTimer(const void* owner, std::uint32_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& t : timers_)
        if (t.owner == owner && t.id == id) return true;
    return false;
}

std::int64_t EventLoop::NextTimerDueIn() const {
    std::uint32_t now = NowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    std::int64_t best = -1;
    for (auto& t : timers_) {
        // Unsigned subtraction stays right when the millisecond counter wraps: last 4294967290 and
        // now 10 give 16 elapsed.
        std::uint32_t elapsed = now - t.last;
        std::int64_t in = elapsed >= t.period ? 0 : static_cast<std::int64_t>(t.period - elapsed);
        if (best < 0 || in < best) best = in;
    }
    return best;
}

int EventLoop::DispatchPending() {
    int count = 0;
    // Tasks posted while these run wait for the next pass, so a task that
    // posts itself cannot starve the timers.
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(posted_);
    }
    for (auto& task : batch) {
        task();
        ++count;
    }
    if (native_) count += native_->Pump();

    // Timers: fire each due one once. A callback may kill or set timers, so
    // pick them one at a time by serial number.
    std::vector<std::uint64_t> due;
    {
        std::uint32_t now = NowMs();
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : timers_)
            if (now - t.last >= t.period) due.push_back(t.serial);
    }
    // Timers are looked up again by serial before each firing, so one that an earlier callback
    // killed or restarted is no longer found and does not fire.
    for (auto serial : due) {
        Task fire;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = std::find_if(timers_.begin(), timers_.end(),
                                   [&](const Timer& t) { return t.serial == serial; });
            if (it == timers_.end()) continue;
            // Counting restarts from now, not from the missed deadline: a 50 ms timer that is 170
            // ms late fires once and is next due 50 ms from here. Setting it before the callback
            // also keeps a modal loop inside the callback from finding the timer still due.
            it->last = NowMs();
            // A copy, because the callback may kill its own timer and so destroy the stored
            // function while it runs.
            fire = it->onTimer;
        }
        fire();
        ++count;
    }
    return count;
}

void EventLoop::WaitForEvents(std::uint32_t ms) {
    Clock& clock = GetClock();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work that arrived since the last dispatch must not be slept over.
        if (!posted_.empty() || quit_) return;
    }
    std::int64_t timer = NextTimerDueIn();
    if (timer >= 0 && timer < ms) ms = static_cast<std::uint32_t>(timer);
    if (ms == 0) return;
    // Virtual time jumps to the nearest deadline: with ms 50, a timer due in 20 and a one-shot in
    // 5, it skips 5.
    if (clock.IsVirtual()) {
        auto& vc = static_cast<VirtualClock&>(clock);
        std::int64_t shot = vc.NextOneShotIn();
        if (shot >= 0 && shot < ms) ms = static_cast<std::uint32_t>(shot);
        vc.Skip(ms);
        return;
    }
    if (native_) {
        native_->Wait(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested under the lock before sleeping, so a Post made since the check above
    // is not missed, and a spurious wake goes back to waiting.
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !posted_.empty() || quit_; });
}

// Quit is checked again after dispatching and after idle, so a quit raised in either ends the loop
// without another idle call or wait. Without an idle handler each pass waits up to 10 ms.
int EventLoop::Run(const std::function<std::uint32_t()>& idle) {
    while (!QuitRequested()) {
        DispatchPending();
        if (QuitRequested()) break;
        std::uint32_t wait = idle ? idle() : 10;
        if (QuitRequested()) break;
        if (wait) WaitForEvents(wait);
    }
    return ExitCode();
}

void EventLoop::RunModal(const std::function<bool()>& done) {
    ++modalDepth_;
    while (!done() && !QuitRequested()) {
        // Waits only when the pass dispatched nothing, so done() is asked again right after any
        // work. The 50 ms limit bounds how late a change made without waking the loop is noticed.
        if (DispatchPending() == 0 && !done() && !QuitRequested()) WaitForEvents(50);
    }
    --modalDepth_;
}

void EventLoop::Quit(int exitCode) {
    NativeEvents* native;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first exit code stands; later calls cannot replace it until the quit is cleared.
        if (!quit_) exitCode_ = exitCode;
        quit_ = true;
        native = native_;
    }
    cv_.notify_all();
    if (native) native->Wake();
}

bool EventLoop::QuitRequested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
}

int EventLoop::ExitCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCode_;
}

void EventLoop::ResetQuit() {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    exitCode_ = 0;
}

void EventLoop::SetNativeEvents(NativeEvents* native) {
    std::lock_guard<std::mutex> lock(mutex_);
    native_ = native;
}

// The serial counter is left running, so a serial picked before the reset cannot match a timer set
// after it. The native source and main thread stay too.
void EventLoop::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.clear();
    timers_.clear();
    quit_ = false;
    exitCode_ = 0;
}

}  // namespace plat
