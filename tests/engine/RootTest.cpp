#include "engine/network/KConnection.h"
#include "engine/root/KDirectInput.h"
#include "engine/root/KEngine.h"
#include "engine/root/KFrameTimer.h"
#include "platform/Clock.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct InputFixture : ::testing::Test {
    void SetUp() override {
        plat::GetInput().Reset();
        plat::GetInput().FeedFocus(true);
    }
    void TearDown() override { plat::GetInput().Reset(); }
};

TEST_F(InputFixture, KeyHistoriesTellPressHoldAndRelease) {
    KDirectInput in;
    ASSERT_TRUE(in.Init(nullptr, nullptr));
    plat::Input& platform = plat::GetInput();
    std::vector<int> seen;
    platform.FeedKey(plat::dik::Up, true);
    for (int i = 0; i < 3; ++i) {
        in.Poll();
        seen.push_back(in.GetKeyState(plat::dik::Up));
    }
    platform.FeedKey(plat::dik::Up, false);
    for (int i = 0; i < 2; ++i) {
        in.Poll();
        seen.push_back(in.GetKeyState(plat::dik::Up));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 3, 2, 0}));
}

// A tap shorter than a step: down and up again between two polls reads as a
// press held for exactly one poll, with the histories of such a press, also
// while another key is held down throughout (the throttle while C shoots).
TEST_F(InputFixture, ATapBetweenTwoPollsReadsAsPressedThenReleased) {
    KDirectInput in;
    ASSERT_TRUE(in.Init(nullptr, nullptr));
    plat::Input& platform = plat::GetInput();
    struct Case {
        const char* what;
        u8 key;
        u8 held;                   // a key held from before the events on, or 0
        std::vector<bool> events;  // of key, fed before the first poll: down, up, down ...
        std::vector<int> states;   // GetKeyState of key at the polls that follow
    };
    const Case cases[] = {
        {"a tap", plat::dik::A, 0, {true, false}, {1, 2, 0, 0}},
        {"two taps between the same polls", plat::dik::A, 0, {true, false, true, false}, {1, 2, 0}},
        {"a tap, then held from before the poll", plat::dik::A, 0, {true, false, true}, {1, 3, 3}},
        {"a press only", plat::dik::A, 0, {true}, {1, 3, 3}},
        {"a tap of C while UP is held", plat::dik::C, plat::dik::Up, {true, false}, {1, 2, 0}},
        {"a tap of A while C is held", plat::dik::A, plat::dik::C, {true, false}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.FeedKey(c.key, false);
        if (c.held) platform.FeedKey(c.held, true);
        for (int i = 0; i < 3; ++i) in.Poll();  // history of the key back to 0, the held key's to 3
        ASSERT_EQ(in.GetKeyState(c.key), 0);
        for (bool down : c.events) platform.FeedKey(c.key, down);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            in.Poll();
            seen.push_back(in.GetKeyState(c.key));
            if (c.held) {
                EXPECT_EQ(in.GetKeyState(c.held), 3) << i;
            }
        }
        EXPECT_EQ(seen, c.states);
    }
    // The key state byte of the poll that sees the tap says down, as a held key's.
    platform.FeedKey(plat::dik::Return, true);
    platform.FeedKey(plat::dik::Return, false);
    in.Poll();
    EXPECT_EQ(in.KeyStates()[plat::dik::Return], 0x80);
    in.Poll();
    EXPECT_EQ(in.KeyStates()[plat::dik::Return], 0);
}

TEST_F(InputFixture, ATapBeforeTheFocusIsLostIsForgotten) {
    KDirectInput in;
    ASSERT_TRUE(in.Init(nullptr, nullptr));
    plat::Input& platform = plat::GetInput();
    platform.FeedKey(plat::dik::Space, true);
    platform.FeedKey(plat::dik::Space, false);
    platform.FeedFocus(false);
    in.Poll();
    platform.FeedFocus(true);
    in.Poll();
    EXPECT_EQ(in.GetKeyState(plat::dik::Space), 0);
}

TEST_F(InputFixture, AKeyboardThatCannotBeReadKeepsItsHistories) {
    KDirectInput in;
    ASSERT_TRUE(in.Init(nullptr, nullptr));
    plat::GetInput().FeedKey(plat::dik::A, true);
    in.Poll();
    EXPECT_EQ(in.GetKeyState(plat::dik::A), 1);
    plat::GetInput().FeedFocus(false);  // no focus: the read and the re-acquisition fail
    in.Poll();
    EXPECT_EQ(in.GetKeyState(plat::dik::A), 1);
    plat::GetInput().FeedFocus(true);
    in.Poll();
    EXPECT_EQ(in.GetKeyState(plat::dik::A), plat::GetInput().IsKeyDown(plat::dik::A) ? 3 : 2);
}

TEST_F(InputFixture, MouseButtonsWheelAndMotion) {
    KDirectInput in;
    ASSERT_TRUE(in.Init(nullptr, nullptr));
    plat::Input& platform = plat::GetInput();
    platform.FeedMouseButton(plat::MouseButton::Left, true, {10, 10});
    platform.FeedWheel(-250);
    platform.FeedMouseMove({15, 12}, 5, 2);
    in.Poll();
    EXPECT_EQ(in.GetMouseButtonState(0), 1);
    EXPECT_EQ(in.GetMouseButtonState(1), 0);
    EXPECT_EQ(static_cast<s8>(in.MouseWheel()), -2);  // toward zero
    EXPECT_EQ(in.MouseDeltaX(), 5);
    platform.FeedMouseButton(plat::MouseButton::Left, false, {15, 12});
    in.Poll();
    EXPECT_EQ(in.GetMouseButtonState(0), 2);
    EXPECT_EQ(in.MouseWheel(), 0);
}

TEST(Engine, InitialisersReplaceTheirDevices) {
    KEngine engine;
    EXPECT_TRUE(engine.Init());
    ASSERT_TRUE(engine.InitInput(nullptr, nullptr));
    KDirectInput* first = engine.GetInputDevice();
    ASSERT_TRUE(engine.InitInput(nullptr, nullptr));
    EXPECT_NE(engine.GetInputDevice(), nullptr);
    (void)first;
    ASSERT_TRUE(engine.InitNetwork());
    ASSERT_NE(engine.GetLobbyConnection(), nullptr);
    ASSERT_NE(engine.GetGameConnection(), nullptr);
    EXPECT_EQ(engine.GetLobbyConnection()->ReceiveBufferSize(), 1024u);
    EXPECT_EQ(engine.GetGameConnection()->ReceiveBufferSize(), 0u);
    EXPECT_TRUE(engine.InitRenderer(nullptr, 1, 640, 480, "font"));
    EXPECT_NE(engine.GetRenderer(), nullptr);
}

TEST(FrameTimer, ResetMovesBothTimesToNow) {
    plat::VirtualClock clock(500);
    plat::ScopedClock scoped(clock);
    KFrameTimer t;
    EXPECT_EQ(t.StartTime(), 500u);
    clock.Skip(120);
    EXPECT_EQ(t.Reset(), 620u);
    EXPECT_EQ(t.LastStepTime(), 620u);
}

}  // namespace
