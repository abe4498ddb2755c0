#pragma once
// The one clock service of the platform layer.
//
// Contract:
//  - Milliseconds() is a u32 monotonic millisecond counter that wraps; callers
//    take differences unsigned (now - then), never compare absolute values.
//  - TickCount() is a second u32 millisecond counter (the launcher's receive
//    time-outs use it); it advances with Milliseconds().
//  - WallTime() is the calendar time in seconds, as C time() gives it.
//  - Sleep() blocks the calling thread.
//  - One-shot timers run their callback once, on a thread of their own, after
//    the delay. A callback may only post to the main loop (EventLoop::Post);
//    it never touches a window or a socket.
//
// Tests install a VirtualClock, under which time only moves when the test
// advances it; advancing fires one-shot timers (on a helper thread, joined
// before Advance returns) and dispatches the main loop's due window timers
// and posted tasks at each deadline, so 30-second behaviour runs in
// microseconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t Milliseconds() = 0;
    virtual std::uint32_t TickCount() = 0;
    virtual std::int64_t WallTime() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;

    // Starts a one-shot timer; returns its id, 0 on failure.
    virtual std::uint64_t StartOneShot(std::uint32_t delayMs, std::function<void()> callback) = 0;
    // Cancels a one-shot timer. If its callback is running, waits for it.
    // Unknown or already fired ids are ignored.
    virtual void CancelOneShot(std::uint64_t id) = 0;

    virtual bool IsVirtual() const { return false; }
};

// The clock in force. Until SetClock is called it is the system clock.
Clock& GetClock();
// Installs a clock (tests); nullptr restores the system clock.
void SetClock(Clock* clock);

// Shorthands for the clock in force.
inline std::uint32_t NowMs() { return GetClock().Milliseconds(); }
inline std::int64_t WallTime() { return GetClock().WallTime(); }

// The processor time the calling thread has used, in milliseconds, from the
// system whatever clock is in force: a budget of work that a loaded
// machine's waits for a processor do not use up.
std::uint64_t ThreadCpuMs();

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t startMs = 0, std::int64_t wallStart = 1700000000);
    ~VirtualClock() override;

    std::uint32_t Milliseconds() override;
    std::uint32_t TickCount() override;
    std::int64_t WallTime() override;
    // Sleeping moves virtual time (firing what falls due), without dispatching.
    void Sleep(std::uint32_t ms) override;
    std::uint64_t StartOneShot(std::uint32_t delayMs, std::function<void()> callback) override;
    void CancelOneShot(std::uint64_t id) override;
    bool IsVirtual() const override { return true; }

    // Moves time forward by ms, stopping at every deadline of a one-shot timer
    // or a main-loop window timer on the way: fires the one-shots that fall
    // due, then dispatches the main loop. Call on the main thread.
    void Advance(std::uint32_t ms);
    // Moves time without dispatching the loop (used by the loop's own waits).
    void Skip(std::uint32_t ms);
    // Milliseconds until the next one-shot is due, or -1 when none is pending.
    std::int64_t NextOneShotIn();

private:
    struct Pending {
        std::uint64_t id;
        std::uint64_t due;  // absolute virtual ms, 64-bit so it never wraps
        std::function<void()> callback;
    };
    void MoveTo(std::uint64_t t);
    void FireDue();

    std::mutex mutex_;
    std::uint64_t now_;
    std::int64_t wallStart_;
    std::uint64_t start_;
    std::uint64_t nextId_ = 1;
    std::vector<Pending> pending_;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace plat
