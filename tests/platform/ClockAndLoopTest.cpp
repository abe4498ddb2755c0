/*
 * Checks the main loop and the clocks against each other. Most tests replace the system clock with
 * a virtual one starting at 1000 ms, so time passes only when a test moves it and timer counts are
 * exact. The thread that binds the loop is the one on which timers, posted and sent calls run. The
 * last two tests use real time and plain unsigned arithmetic.
 */
#include "platform/Clock.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { plat::MainLoop().Reset(); plat::MainLoop().BindToCurrentThread(); }
    void TearDown() override { plat::MainLoop().Reset(); }
    plat::VirtualClock clock{1000};
    // Declared after clock, so it is destroyed before the clock it refers to.
    plat::ScopedClock scoped{clock};
    int owner = 0;
};

TEST_F(LoopTest, WindowTimerFiresTenTimesInOneSimulatedSecond) {
    int fired = 0;
    ASSERT_TRUE(plat::MainLoop().SetTimer(&owner, 100, 100, [&] { ++fired; }));
    // Due times run from 1100 to 2000, and the one falling exactly on the end counts, giving ten.
    clock.Advance(1000);
    EXPECT_EQ(fired, 10);
    plat::MainLoop().KillTimer(&owner, 100);
    clock.Advance(1000);
    EXPECT_EQ(fired, 10);
}

TEST_F(LoopTest, OneShotFiresOnceOnItsOwnThreadAndItsPostRunsOnTheMainThread) {
    std::atomic<int> calls{0};
    std::thread::id callbackThread;
    std::thread::id postedThread;
    std::uint32_t firedAt = 0;
    auto id = clock.StartOneShot(30000, [&] {
        ++calls;
        callbackThread = std::this_thread::get_id();
        firedAt = clock.Milliseconds();
        // Nothing here dispatches explicitly, so the later check on postedThread relies on Advance
        // running posted calls too.
        plat::MainLoop().Post([&] { postedThread = std::this_thread::get_id(); });
    });
    ASSERT_NE(id, 0u);
    clock.Advance(29999);
    EXPECT_EQ(calls, 0);
    clock.Advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firedAt, 31000u);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(postedThread, std::this_thread::get_id());
    clock.Advance(60000);
    EXPECT_EQ(calls, 1);
}

TEST_F(LoopTest, CancelledOneShotNeverFires) {
    int calls = 0;
    auto id = clock.StartOneShot(500, [&] { ++calls; });
    clock.Advance(499);
    // The time is 1499, one millisecond before the shot is due.
    clock.CancelOneShot(id);
    clock.Advance(1000);
    EXPECT_EQ(calls, 0);
}

TEST_F(LoopTest, ModalLoopRunsTimersButNeverTheIdleHandler) {
    int ticks = 0;
    int idles = 0;
    plat::MainLoop().SetTimer(&owner, 100, 100, [&] { ++ticks; });
    // The application loop enters a modal loop from inside a posted handler;
    // while it runs, timers go on and the idle handler must not.
    plat::MainLoop().Post([&] {
        int idlesBefore = idles;
        plat::MainLoop().RunModal([&] { return ticks >= 5; });
        EXPECT_EQ(idles, idlesBefore);
        plat::MainLoop().Quit(7);
    });
    int code = plat::MainLoop().Run([&] {
        ++idles;
        return 10u;
    });
    EXPECT_EQ(code, 7);
    EXPECT_GE(ticks, 5);
}

TEST_F(LoopTest, SendFromAnotherThreadRunsOnTheMainThreadAndWaits) {
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        plat::MainLoop().Send([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // Send blocks the worker until this thread dispatches, so joining before pumping would
    // deadlock.
    while (!returned) {
        plat::MainLoop().DispatchPending();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(LoopTest, LateTimerFiresOnceNotOncePerMissedPeriod) {
    int fired = 0;
    plat::MainLoop().SetTimer(&owner, 1, 100, [&] { ++fired; });
    clock.Skip(1000);  // time passes without the loop dispatching
    // Ten periods have gone by at 2000, yet one dispatch makes a single call.
    plat::MainLoop().DispatchPending();
    EXPECT_EQ(fired, 1);
}

TEST(SystemClock, OneShotRunsOnAnotherThread) {
    plat::MainLoop().BindToCurrentThread();
    std::atomic<bool> done{false};
    std::thread::id on;
    auto id = plat::GetClock().StartOneShot(5, [&] {
        // Written before done is set, so a reader that sees done also sees the thread id.
        on = std::this_thread::get_id();
        done = true;
    });
    ASSERT_NE(id, 0u);
    // The bounded wait turns a lost callback into a failure instead of a hang.
    for (int i = 0; i < 2000 && !done; ++i) plat::GetClock().Sleep(1);
    EXPECT_TRUE(done);
    EXPECT_NE(on, std::this_thread::get_id());
    plat::GetClock().CancelOneShot(id);
}

TEST(SystemClock, MillisecondDifferencesAreUnsigned) {
    std::uint32_t before = 0xFFFFFFF0u, after = 0x10u;
    // Sixteen steps reach the wrap and sixteen follow it, so the difference is 32.
    EXPECT_EQ(after - before, 0x20u);
}

}  // namespace
