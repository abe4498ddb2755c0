#pragma once
// The main thread's message queue and its loops.
//
// Contract:
//  - Post() may be called from any thread; the task runs on the main thread,
//    in posting order, the next time the loop dispatches.
//  - Send() runs the task on the main thread and returns after it ran: at once
//    when called on the main thread, else by posting and waiting.
//  - Window timers are keyed by (owner, id). A timer fires on the main thread
//    when its period has passed since it was set or last fired; a late timer
//    fires once, not once per missed period (the platform's timers coalesced).
//    Setting an existing (owner, id) again restarts it with the new period.
//  - Run() is the application's loop: it dispatches everything pending
//    (posted tasks, native input events, due timers), then calls the idle
//    handler, which returns how long the loop may wait for new events before
//    calling it again (0: call again at once).
//  - RunModal() dispatches messages and timers until done() answers true or a
//    quit is requested, and never calls the idle handler: the game tick and
//    the lobby poll are never re-entered from inside a handler. A quit seen
//    inside a modal loop stays requested, so the outer loop ends too.
//  - Under a VirtualClock, waits move virtual time to the next deadline
//    instead of sleeping.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <condition_variable>
#include <deque>

namespace plat {

// The source of native events (window system input) the loop pumps. The null
// form has none; the SDL display installs its own.
class NativeEvents {
public:
    virtual ~NativeEvents() = default;
    // Dispatches every native event that is pending; returns how many.
    virtual int Pump() = 0;
    // Blocks until a native event arrives, Wake() is called, or ms passed.
    virtual void Wait(std::uint32_t ms) = 0;
    // Wakes a Wait() from any thread.
    virtual void Wake() = 0;
};

class EventLoop {
public:
    using Task = std::function<void()>;

    EventLoop();
    ~EventLoop();

    void Post(Task task);
    void Send(Task task);

    // Returns false when the timer cannot be set (never for a valid owner).
    bool SetTimer(const void* owner, std::uint32_t id, std::uint32_t periodMs, Task onTimer);
    void KillTimer(const void* owner, std::uint32_t id);
    void KillTimers(const void* owner);
    bool HasTimer(const void* owner, std::uint32_t id) const;

    // Dispatches every posted task, every native event and every due timer
    // once. Returns the number of things dispatched.
    int DispatchPending();

    // Milliseconds until the next window timer is due, 0 when one is due now,
    // -1 when no timer is set.
    std::int64_t NextTimerDueIn() const;

    int Run(const std::function<std::uint32_t()>& idle);
    void RunModal(const std::function<bool()>& done);
    int ModalDepth() const { return modalDepth_; }

    void Quit(int exitCode);
    bool QuitRequested() const;
    int ExitCode() const;
    // Clears a quit request (tests reuse the one main loop).
    void ResetQuit();

    void SetNativeEvents(NativeEvents* native);
    NativeEvents* GetNativeEvents() const { return native_; }

    bool IsMainThread() const;
    // Makes the calling thread the main thread (the first user becomes it).
    void BindToCurrentThread();

    // Waits for new events for at most ms (virtual time under a VirtualClock).
    void WaitForEvents(std::uint32_t ms);

    // Drops every posted task and timer (tests).
    void Reset();

private:
    struct Timer {
        const void* owner;
        std::uint32_t id;
        std::uint32_t period;
        std::uint32_t last;
        Task onTimer;
        std::uint64_t serial;
    };

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> posted_;
    std::vector<Timer> timers_;
    std::uint64_t timerSerial_ = 0;
    NativeEvents* native_ = nullptr;
    std::thread::id mainThread_;
    bool quit_ = false;
    int exitCode_ = 0;
    int modalDepth_ = 0;
};

// The one main loop of the process.
EventLoop& MainLoop();

}  // namespace plat
