#include "ClientTestSupport.h"

#include "platform/Clock.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

namespace {

struct ManagerFixture : ::testing::Test {
    plat::VirtualClock clock{1000};
    plat::ScopedClock scoped{clock};
    CClientManager m;
    RecordingNetwork* net = nullptr;
    CountingInput* in = nullptr;
    FakeFrame frame;

    void SetUp() override {
        m.Reset();
        m.KFrameTimer::Reset();
        auto n = std::make_unique<RecordingNetwork>(m);
        net = n.get();
        m.network = std::move(n);
        auto i = std::make_unique<CountingInput>();
        in = i.get();
        m.input = std::move(i);
        m.frame = &frame;
        m.SetState(ClientState::Title);
    }
};

TEST_F(ManagerFixture, ATick100MsAfterTheLastStepRunsTwoStepsAndKeeps20Ms) {
    const u32 start = m.LastStepTime();
    clock.Skip(100);
    m.Tick();
    EXPECT_EQ(in->steps, (std::vector<u32>{40, 40}));
    EXPECT_EQ(m.LastStepTime(), start + 80);
    clock.Skip(19);
    m.Tick();
    EXPECT_EQ(in->steps.size(), 2u);
    clock.Skip(1);
    m.Tick();
    EXPECT_EQ(in->steps.size(), 3u);
}

TEST_F(ManagerFixture, WithNothingToDrawBetweenStepsTheLoopMayWaitUntilTheNextStep) {
    m.active = 1;
    clock.Skip(50);  // one step, 10 ms ago
    EXPECT_EQ(m.Tick(), 30u);
    clock.Skip(30);
    EXPECT_EQ(m.Tick(), 40u);
    EXPECT_EQ(in->steps.size(), 2u);
}

// The race draws once per step and then waits for the next one: nothing it
// shows changes in between, but for what the window layer changed (the race
// chat typed into), which is drawn at once.
TEST_F(ManagerFixture, TheRaceDrawsOncePerStepOrWhenTheWindowLayerChanged) {
    auto scene = std::make_unique<FakeScene>();
    FakeScene* s = scene.get();
    m.scene = std::move(scene);
    m.active = 1;
    m.SetState(ClientState::Game);
    plat::ui::TheScreen().TakeChange();  // what setting up the race changed is drawn with its first step
    clock.Skip(50);  // one step, 10 ms ago
    EXPECT_EQ(m.Tick(), 30u);
    EXPECT_EQ(s->renders, 1);
    clock.Skip(10);
    EXPECT_EQ(m.Tick(), 20u);  // no step, nothing changed: no frame
    EXPECT_EQ(s->renders, 1);
    plat::ui::TheDesktop().MarkFrameDirty();  // the chat edit took a character
    clock.Skip(5);
    EXPECT_EQ(m.Tick(), 15u);
    EXPECT_EQ(s->renders, 2);
    EXPECT_EQ(m.Tick(), 15u);
    EXPECT_EQ(s->renders, 2);
    clock.Skip(75);  // two steps due: both run, one frame
    EXPECT_EQ(m.Tick(), 20u);
    EXPECT_EQ(in->steps.size(), 3u);
    EXPECT_EQ(s->renders, 3);
    // The lobby's frame is shown again once the race is over.
    m.SetState(ClientState::Title);
    EXPECT_TRUE(plat::ui::TheDesktop().FrameDirty());
}

TEST_F(ManagerFixture, TheAdjustedStepIs38Or42Ms) {
    struct Case { float adjustment; u32 step; } cases[] = {{0.0f, 40}, {-0.002f, 38}, {0.002f, 42}};
    for (auto c : cases) {
        m.stepAdjustment = c.adjustment;
        EXPECT_EQ(m.StepMs(), c.step);
        in->steps.clear();
        m.KFrameTimer::Reset();
        clock.Skip(c.step * 3);
        m.Tick();
        EXPECT_EQ(in->steps, (std::vector<u32>(3, c.step)));
    }
}

TEST_F(ManagerFixture, TheStepWrapsWithTheClock) {
    m.SetLastStepTime(0xFFFFFFF0u);
    plat::VirtualClock wrapped(0xFFFFFFF0u);
    plat::ScopedClock s(wrapped);
    wrapped.Skip(0x10 + 0x20);  // 48 ms later, across the wrap
    m.Tick();
    EXPECT_EQ(in->steps.size(), 1u);
    EXPECT_EQ(m.LastStepTime(), 0xFFFFFFF0u + 40u);
}

TEST_F(ManagerFixture, AnUpdateThatStartsTheRaceClockEndsTheCatchUpOnItsOwnTime) {
    m.SetState(ClientState::Game);
    m.waiting = 1;
    u32 resetAt = 0;
    net->onPoll = [&] {
        if (net->polls == 2) {
            m.waiting = 0;
            resetAt = m.KFrameTimer::Reset();
        }
    };
    clock.Skip(200);  // five steps due
    m.Tick();
    EXPECT_EQ(in->steps.size(), 2u);  // the second update returned non-zero
    EXPECT_EQ(m.LastStepTime(), resetAt);
    EXPECT_EQ(m.frameNumber, 1u);
}

TEST_F(ManagerFixture, KeepAliveGoes120SecondsAfterTheLastCountedRequest) {
    // 60 s in, a counted request restarts the keep-alive clock.
    for (int i = 0; i < 1500; ++i) {
        clock.Skip(40);
        m.Tick();
    }
    net->SendFindUserRequest("someone");
    EXPECT_EQ(net->Count(1), 0);
    for (int i = 0; i < 2995; ++i) {  // 119.8 s
        clock.Skip(40);
        m.Tick();
    }
    EXPECT_EQ(net->Count(1), 0);
    for (int i = 0; i < 10; ++i) {  // to 120.2 s
        clock.Skip(40);
        m.Tick();
    }
    EXPECT_EQ(net->Count(1), 1);
    // A request that does not count leaves the clock running.
    net->SendRoomListRequest(1, 0, 21);
    EXPECT_GT(m.keepAliveClock, 0.0f);
}

TEST_F(ManagerFixture, TheLostLobbyBoxShowsOnceAndNeverOnTheLoginPage) {
    net->pollResult = -1;
    clock.Skip(40);
    m.Tick();
    EXPECT_TRUE(frame.boxes.empty());  // page 0 reports connection failures itself
    frame.page = 3;
    for (int i = 0; i < 3; ++i) {
        clock.Skip(40);
        m.Tick();
    }
    ASSERT_EQ(frame.boxes.size(), 1u);
    EXPECT_EQ(frame.boxes[0].second, MessageBoxKind::Closes);
}

TEST_F(ManagerFixture, InGameALostLobbyPostsALineAndClosesAfterFiveSeconds) {
    auto scene = std::make_unique<FakeScene>();
    FakeScene* s = scene.get();
    m.scene = std::move(scene);
    m.SetState(ClientState::Game);
    net->pollResult = -1;
    for (int i = 0; i < 125; ++i) {  // exactly 5 s
        clock.Skip(40);
        m.Tick();
    }
    EXPECT_EQ(frame.closes, 0);
    EXPECT_FALSE(s->lines.empty());
    EXPECT_EQ(s->lines.back().colourKind, 2);
    clock.Skip(40);
    m.Tick();
    EXPECT_EQ(frame.closes, 1);
}

TEST_F(ManagerFixture, CarStateReportsStartAtFrame226AndCarryTheRemainder) {
    auto history = std::make_unique<FixedHistory>();
    history->cars[3] = {1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 0xF7};
    m.history = std::move(history);
    OwnCarRef car{3};
    m.ownCar = &car;
    m.SetState(ClientState::Game);
    auto reports = [&] {
        int n = 0;
        for (auto& f : net->sent) n += f.game && f.type == 4;
        return n;
    };
    for (int i = 0; i < 226; ++i) m.UpdateGame(0.04f);
    EXPECT_EQ(m.carStateReportOn, 0u);
    m.UpdateGame(0.04f);  // the step of frame 226 switches the report on
    EXPECT_EQ(m.carStateReportOn, 1u);
    EXPECT_EQ(reports(), 0);
    for (int i = 0; i < 18; ++i) m.UpdateGame(0.04f);  // 0.76 s of report clock
    EXPECT_EQ(reports(), 0);
    for (int i = 0; i < 4; ++i) m.UpdateGame(0.04f);  // past 0.8 s once
    EXPECT_EQ(reports(), 1);
    EXPECT_GT(m.carStateClock, 0.0f);  // the remainder carries over
    for (int i = 0; i < 20; ++i) m.UpdateGame(0.04f);
    EXPECT_EQ(reports(), 2);
    const SentFrame& last = net->sent.back();
    ASSERT_EQ(last.payload.size(), 30u);
    EXPECT_EQ(last.payload[8], 3);       // car id
    EXPECT_EQ(last.payload[29], 0x07);   // the low 4 bits of the flags
    EXPECT_LT(m.carStateClock, 0.8f);
}

TEST_F(ManagerFixture, LoadingWithSeedZeroTakesTheFirstDrawOfTheGenerator) {
    m.raceSeed = 0;
    m.SetState(ClientState::Loading);
    EXPECT_EQ(m.randomState, 2531011u);
    EXPECT_EQ(((m.randomState >> 16) & 0x7FFF), 38u);
    EXPECT_EQ(m.loadingPicture, 0u);  // no "load" frames: nothing to pick, nothing drawn
    // The game server gets 30 s.
    for (int i = 0; i < 749; ++i) m.UpdateLoading(0.04f);
    EXPECT_GT(m.loadingClock, 29.9f);
    m.UpdateLoading(0.04f);
    m.UpdateLoading(0.04f);
    EXPECT_LT(m.loadingClock, 1.0f);
    EXPECT_EQ(m.state, ClientState::Loading);
}

TEST_F(ManagerFixture, StatesSwapTheInterfaceTimer) {
    EXPECT_TRUE(frame.uiTimer);
    m.SetState(ClientState::Game);
    EXPECT_FALSE(frame.uiTimer);
    EXPECT_EQ(net->Count(1), 1);  // the race clock reset sends a keep-alive
    m.SetState(ClientState::Title);
    EXPECT_TRUE(frame.uiTimer);
}

}  // namespace
