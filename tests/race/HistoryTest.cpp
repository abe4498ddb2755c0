/*
 * Checks how the history buffer keeps recent frames and when it replays queued events into them.
 * Events are pushed into queues and nothing is reported until a later Advance call, which applies
 * the due ones and calls the listener. A recorder turns those calls into strings, so one
 * comparison covers both which calls came and in what order. The last test drives a whole race
 * client to show what a lost record does to the game.
 */
#include "race/history/CHistoryBuffer.h"
#include "race/history/IHistoryListener.h"
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each entry is the kind, the frame and the id, so "state 20 3" is a state event of frame 20 for
// car 3.
struct Recorder : IHistoryListener {
    std::vector<std::string> calls;
    void OnInputEvent(u32 f, u32 id) override { calls.push_back("input " + std::to_string(f) + " " + std::to_string(id)); }
    void OnCarStateEvent(u32 f, u32 id) override { calls.push_back("state " + std::to_string(f) + " " + std::to_string(id)); }
    void OnItemEvent(u32 f, u32 id) override { calls.push_back("item " + std::to_string(f) + " " + std::to_string(id)); }
    void OnBallEvent(u32 f, u32 id) override { calls.push_back("ball " + std::to_string(f) + " " + std::to_string(id)); }
    void OnHistoryLost() override { calls.push_back("lost"); }
};

struct HistoryTest : ::testing::Test {
    CHistoryBuffer h;
    Recorder rec;
    void SetUp() override { h.SetHistoryListener(&rec); }
    InputEvent Input(u8 car, u32 frame, u8 bits) {
        InputEvent e;
        e.car = car;
        e.frame = frame;
        e.bits = bits;
        return e;
    }
};

TEST_F(HistoryTest, RingSlidesOverTheLast248Frames) {
    h.Advance(0);
    EXPECT_EQ(h.FrameCount(), 2u);
    EXPECT_EQ(h.OldestFrame(), 0u);
    ASSERT_NE(h.FindFrame(1), nullptr);
    // Advance(f) adds frame f + 1, so the loop ends with frame 300 as the newest; 248 kept frames
    // then reach back to 300 - 247 = 53.
    for (u32 f = 1; f < 300; ++f) h.Advance(f);
    EXPECT_EQ(h.OldestFrame(), 53u);
    EXPECT_EQ(h.FrameCount(), 248u);
    EXPECT_EQ(h.FindFrame(52), nullptr);
    EXPECT_EQ(h.FindFrame(300)->frame, 300u);
    EXPECT_EQ(h.FindFrame(301), nullptr);
    EXPECT_FALSE(h.IsFrameKept(52));
    EXPECT_TRUE(h.IsFrameKept(53));
}

TEST_F(HistoryTest, InputsApplyTheStepAfterTheirFrameStatesAtOnce) {
    for (u32 f = 0; f < 20; ++f) h.Advance(f);
    h.PushInput(Input(2, 20, 0x05));
    CarStateEvent s;
    s.frame = 20;
    s.car = 3;
    s.x = 7.0f;
    // The pushed 0x13 is split on storing: the frame record ends up with flags 3 and source 2.
    s.flags = 0x13;
    h.PushState(s);
    h.Advance(20);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"state 20 3"}));
    // Unary plus yields a temporary, so EXPECT_EQ binds its reference to that and not to the
    // record's field.
    EXPECT_EQ(+h.FindFrame(20)->car[3].x, 7.0f);
    EXPECT_EQ(h.FindFrame(20)->car[3].flags, 3);
    EXPECT_EQ(h.FindFrame(20)->car[3].source, 2);  // a kick-off placement
    h.Advance(21);
    EXPECT_EQ(rec.calls.back(), "input 20 2");
    EXPECT_EQ(h.FindFrame(20)->car[2].input, 0x05);
}

TEST_F(HistoryTest, PendingRecordsApplyInFrameOrderEachWithItsCall) {
    for (u32 f = 0; f < 20; ++f) h.Advance(f);
    h.PushInput(Input(1, 10, 1));
    h.PushInput(Input(4, 5, 2));
    h.PushInput(Input(6, 10, 4));  // same frame: arrival order kept
    h.Advance(20);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"input 5 4", "input 10 1", "input 10 6"}));
}

TEST_F(HistoryTest, ARecordOlderThanTheRingStillCallsSoTheSceneCanStop) {
    for (u32 f = 0; f < 300; ++f) h.Advance(f);
    ItemEvent e;
    e.frame = 40;
    e.item = 9;
    // The ring starts at frame 53 here, so frame 40 has no record left to change, yet the listener
    // must still hear of it.
    h.PushItem(e);
    h.Advance(300);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"item 40 9"}));
}

TEST_F(HistoryTest, AQueueOverflowIsALostRecordNotASilentDrop) {
    // Frames from 1000 on lie far ahead of the steps below, so the inputs stay pending and cause
    // no input calls.
    for (u32 i = 0; i < 2047; ++i) h.PushInput(Input(0, 1000 + i, 1));
    EXPECT_EQ(h.PendingInputs(), 2047u);
    h.Advance(0);
    EXPECT_TRUE(rec.calls.empty());
    h.PushInput(Input(0, 5000, 1));  // the 2048th: the oldest goes
    EXPECT_EQ(h.PendingInputs(), 2047u);
    // The loss is reported by the next Advance.
    h.Advance(1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"lost"}));
}

TEST(SceneHistory, ALostRecordClosesTheGameWithReasonOne) {
    racetest::Client c({0, 1}, 0);
    c.Start();
    for (int i = 0; i < 300; ++i) c.Step();
    // After 300 steps, frame 10 has dropped out of the 248-frame window, so this input comes too
    // late to be replayed.
    c.Deliver(GameMessage::InputRelay, racetest::InputRelay(1, 10, 1));
    c.Step();
    EXPECT_EQ(c.m.title->gameLinkLossReason, 1);
    EXPECT_EQ(c.m.waiting, 1);
}

}  // namespace
