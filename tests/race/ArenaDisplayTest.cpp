// The soccer and battle displays: the match clock and score panel, the
// kick-off and battle countdowns, the goal banner, the arrow, the minimap's
// ball, goal-post and energy markers, the energy display, the team result
// with the goal lists and the one LeaveRace 8 s after the standings.
#include "engine/graphics/KMap.h"
#include "race/camera/KCamera.h"
#include "race/car/KCar_Battle.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI_Battle.h"
#include "race/display/KUI_Soccer.h"
#include "race/input/CInputDevice.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KItem.h"
#include "tests/race/DisplayFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace displaytest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A match seen by the player of `own`; teams by slot.
struct Match : DisplayRace {
    Match(bool soccer, const std::vector<std::pair<int, int>>& teams, int own, const std::vector<UiAnim>& ui = {})
        : DisplayRace(Slots(teams), own, soccer ? "soccer01" : "battle01", ui) {
        m.room.gameMode = soccer ? GameMode::Soccer : GameMode::Battle;
        m.room.teamMode = 1;
        for (const auto& [slot, team] : teams) m.title->roomSlots[slot].team = static_cast<u8>(team);
        Start();
    }
    static std::vector<int> Slots(const std::vector<std::pair<int, int>>& teams) {
        std::vector<int> out;
        for (const auto& t : teams) out.push_back(t.first);
        return out;
    }
    KUI_Soccer& Soccer() { return static_cast<KUI_Soccer&>(Ui()); }
    KUI_Battle& Battle() { return static_cast<KUI_Battle&>(Ui()); }
    KCar_Soccer* SoccerCar(u8 id) { return static_cast<KCar_Soccer*>(Car(id)); }
    void TickTo(u32 frame) {
        while (m.frameNumber < frame) Tick();
    }
    void Standings(u8 endKind, u8 winner) {
        Deliver(GameMessage::RaceStandings, {endKind, winner, 2, 100, 0, 1, 10, 0, 3, 1});
    }
};

std::vector<std::pair<int, int>> Places(const std::vector<Drawn>& d) {
    std::vector<std::pair<int, int>> out;
    for (const Drawn& x : d) out.emplace_back(x.x, x.y);
    return out;
}

// The match clock: three minutes in the countdown, the time left during the
// match, red in the last minute and at zero after the end.
TEST(MatchDisplay, TheMatchClockCountsDownAndTurnsRedInTheLastMinute) {
    Match c(true, {{0, 0}, {1, 1}}, 0);
    c.TickTo(300);
    struct Case {
        u32 ms;  // after the clock's start
        std::vector<int> digits;
        const char* font;
    } cases[] = {
        {5000, {0, 3, 0, 0, 0, 0}, "font_lap"},       // the countdown: 03'00"00
        {128500, {0, 1, 0, 0, 5, 0}, "font_lap"},     // 60.5 s left
        {129500, {0, 0, 5, 9, 5, 0}, "font_lap_red"},  // 59.5 s left
        {189000, {0, 0, 0, 0, 0, 0}, "font_lap_red"},  // the end
        {250000, {0, 0, 0, 0, 0, 0}, "font_lap_red"},
    };
    for (const Case& k : cases) {
        c.m.SetLastStepTime(c.m.StartTime() + k.ms);
        Recorder r = c.Paint();
        ASSERT_EQ(r.Of("panel_time").size(), 1u);
        EXPECT_EQ(Places(r.Of("panel_time"))[0], std::make_pair(465, 395));
        const std::vector<Drawn> digits = r.Of(k.font);
        EXPECT_EQ(Frames(digits), k.digits) << k.ms;
        EXPECT_EQ(Places(digits), (std::vector<std::pair<int, int>>{{480, 430}, {494, 430}, {528, 430}, {542, 430},
                                                                     {572, 430}, {586, 430}}));
    }
}

TEST(MatchDisplay, TheTeamScorePanelShowsTwoCharactersOfEachScore) {
    Match c(false, {{0, 0}, {1, 1}}, 0);
    c.TickTo(300);
    struct Case {
        s32 score;
        std::vector<int> frames;
    } cases[] = {{7, {0, 7}}, {123, {1, 2}}, {-5, {0, 5}}, {-12, {0, 1}}, {0, {0, 0}}};
    for (const Case& k : cases) {
        c.scene->teamScore[0] = k.score;
        c.scene->teamScore[1] = 3;
        Recorder r = c.Paint();
        const std::vector<Drawn> font = r.Of("team_result_font");
        ASSERT_EQ(font.size(), 4u);
        EXPECT_EQ(Frames(font), (std::vector<int>{k.frames[0], k.frames[1], 0, 3})) << k.score;
        EXPECT_EQ(Places(font), (std::vector<std::pair<int, int>>{{180, 50}, {235, 50}, {410, 50}, {465, 50}}));
    }
    Recorder r = c.Paint();
    EXPECT_EQ(Places(r.Of("soccer_team_panel")), (std::vector<std::pair<int, int>>{{60, 50}, {570, 50}}));
    EXPECT_EQ(Places(r.Of("soccer_vs")), (std::vector<std::pair<int, int>>{{320, 50}}));
}

// One speed for the four banners (the finish banner, the goal banner, the
// match-end banner and "battle_ready"): three frames of 0.5 s play in 19
// steps of 0.04 s, their clock taking each step twice.
TEST(MatchDisplay, EveryBannerPlaysAtOneSpeed) {
    const std::vector<UiAnim> ui = {{"soccer_gameover", 3, 500}, {"soccer_goal_win", 3, 500}, {"battle_ready", 3, 500}};
    auto steps = [](DisplayRace& c, const std::function<bool()>& over) {
        int n = 0;
        for (; !over() && n < 100; ++n) c.Tick();
        return n;
    };
    DisplayRace race({0, 1}, 0);  // "goal_1st", three frames of 0.5 s
    race.Start();
    for (int i = 0; i < 260; ++i) race.Tick();
    // The own car first: car 0, frame 2500; then the team result.
    race.Deliver(GameMessage::RaceStandings, {1, 0, 100, 0, 0xC4, 0x09, 0, 0, 0, 2, 0, 5, 100, 0, 0xFE, 10, 0});
    EXPECT_EQ(steps(race, [&] { return race.Ui().resultShown == 1; }), 19) << "finish";

    Match goal(true, {{0, 0}, {1, 1}}, 0, ui);
    goal.TickTo(300);
    goal.Deliver(GameMessage::GoalNotice, {44, 1, 0, 0, 0, 0});  // team 0 scores
    EXPECT_EQ(steps(goal, [&] { return goal.Soccer().goalBannerActive == 0; }), 19) << "goal";

    Match end(true, {{0, 0}, {1, 1}}, 0, ui);
    end.TickTo(300);
    end.Standings(0, 0);
    EXPECT_EQ(steps(end, [&] { return end.Ui().resultShown == 1; }), 19) << "match end";

    Match ready(false, {{0, 0}, {1, 1}}, 0, ui);
    ready.TickTo(201);  // second 8 begins
    EXPECT_EQ(steps(ready, [&] { return ready.Battle().readyFrame == 2 && ready.Battle().readyClock == 0.0f; }), 19)
        << "battle_ready";
}

// The kick-off: the cheer at frame 51, the whistle and the music at 201, the
// banner from 176 to 225, the arrow from 175; no start lights.
TEST(SoccerDisplay, TheKickOffCountdown) {
    Match c(true, {{0, 0}, {1, 1}}, 0);
    c.Sounds();
    std::vector<u32> cheer, whistle, banner, arrow;
    while (c.m.frameNumber < 260) {
        const u32 f = c.m.frameNumber;
        c.Tick();
        for (const std::string& s : c.Sounds()) {
            if (s == "ui_start_cheer.mp3") cheer.push_back(f);
            if (s == "ui_kickoff.wav") whistle.push_back(f);
        }
        // Drawn after the step of frame f.
        Recorder r = c.Paint();
        if (!r.Of("soccer_kick_off").empty()) banner.push_back(f);
        for (const char* name : {"soccer_arrow", "soccer_arrow_red", "soccer_arrow_blue"})
            if (!r.Of(name).empty()) arrow.push_back(f);
        EXPECT_TRUE(r.Of("panel_signal").empty());
        EXPECT_TRUE(r.Of("panel_dashboard").empty());
    }
    EXPECT_EQ(cheer, std::vector<u32>{51});
    EXPECT_EQ(whistle, std::vector<u32>{201});
    ASSERT_FALSE(banner.empty());
    EXPECT_EQ(banner.front(), 176u);
    EXPECT_EQ(banner.back(), 225u);
    ASSERT_FALSE(arrow.empty());
    EXPECT_EQ(arrow.front(), 175u);
    EXPECT_EQ(c.Soccer().kickOffPending, 0);
}

// After a goal the banner replaces the panels until the kick-off: the scoring
// team's players see "soccer_goal_win", the others "soccer_goal_lose"; the
// banner's frames name their sounds.
TEST(SoccerDisplay, TheGoalBannerUntilTheKickOff) {
    const std::vector<UiAnim> ui = {{"soccer_goal_win", 2, 200, "soccer_goal.wav"}, {"soccer_goal_lose", 2, 200}};
    for (const int own : {0, 1}) {
        Match c(true, {{0, 0}, {1, 1}}, own, ui);
        c.TickTo(300);
        c.Sounds();
        c.Deliver(GameMessage::GoalNotice, {44, 1, 0, 0, 0, 0});  // side 0: team 0 scores
        c.Tick();
        Recorder r = c.Paint();
        const char* expected = own == 0 ? "soccer_goal_win" : "soccer_goal_lose";
        ASSERT_EQ(r.Of(expected).size(), 1u) << own;
        EXPECT_EQ(Places(r.Of(expected))[0], std::make_pair(0, 0));
        for (const char* hidden : {"panel_item", "panel_time", "soccer_team_panel", "soccer_arrow"})
            EXPECT_TRUE(r.Of(hidden).empty()) << hidden;
        EXPECT_TRUE(r.minimaps.empty());
        const std::vector<std::string> sounds = c.Sounds();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "soccer_goal.wav"), own == 0 ? 1 : 0);
        for (int i = 0; i < 20; ++i) c.Tick();
        EXPECT_EQ(c.Soccer().goalBannerActive, 0);
        EXPECT_EQ(Frames(c.Paint().Of(expected)), std::vector<int>{0});  // frame 0 stays
        c.Deliver(GameMessage::KickOff, {static_cast<u8>(c.m.frameNumber), 1, 0, 0, 0, 0, 0, 0, 0});
        r = c.Paint();
        EXPECT_TRUE(r.Of(expected).empty());
        EXPECT_EQ(r.Of("panel_time").size(), 1u);
    }
}

TEST(SoccerDisplay, ArrowFramesOfTenDegreesUpTo31) {
    struct Case {
        double degrees;  // the wrapped relative heading
        int frame;
    } cases[] = {{355.0, 31}, {320.0, 31}, {319.0, 31}, {309.0, 30}, {0.5, 0}, {95.0, 9}};
    for (const Case& k : cases) {
        const float angle = static_cast<float>(k.degrees * kPi / 180.0 - 0.02741556756843273);
        EXPECT_EQ(KUI_Soccer::ArrowFrame(angle, 0.0f), k.frame) << k.degrees;
    }
    EXPECT_EQ(KUI_Soccer::ArrowFrame(1.0e30f, 0.0f), 0);
}

// The arrow turns at most half a turn a second: a target straight behind
// takes 25 steps of 0.04 s, one at 90 degrees 13.
TEST(SoccerDisplay, TheArrowTurnsHalfATurnASecond) {
    struct Case {
        float from;
        int steps;
    } cases[] = {{3.14159265f, 25}, {1.5707964f, 13}};
    for (const Case& k : cases) {
        Match c(true, {{0, 0}, {1, 1}}, 0);
        c.TickTo(300);
        // The own car on spot 0, behind the ball on the z axis: the target lies along +z.
        KUI_Soccer& ui = c.Soccer();
        ui.arrowAngle = k.from;
        int steps = 0;
        while (std::cos(ui.arrowAngle) < 0.9999f && steps < 100) {
            ui.UpdateArrow(0.04f);
            ++steps;
        }
        EXPECT_EQ(steps, k.steps) << k.from;
        EXPECT_STREQ(ui.arrowName, "soccer_arrow");
    }
}

// A team-0 carrier's arrow points at the second goal point in blue and its
// minimap blinks the left goal post there; the ball marker shows the
// carrier's team, 2 when nobody holds the ball.
TEST(SoccerDisplay, TheCarriersArrowGoalPostAndBallMarker) {
    Match c(true, {{0, 0}, {1, 1}}, 0);
    c.TickTo(300);
    Recorder r = c.Paint();
    EXPECT_EQ(Frames(r.Of("minimap_ball_pos")), std::vector<int>{2});
    EXPECT_TRUE(r.Of("minimap_goalpost_left").empty());

    c.SoccerCar(1)->SetHoldingBall(1);
    EXPECT_EQ(Frames(c.Paint().Of("minimap_ball_pos")), std::vector<int>{1});
    c.SoccerCar(1)->SetHoldingBall(0);

    // Car 0 takes the ball: the frame's ball entry names it held.
    KBall_Soccer* ball = static_cast<KBall_Soccer*>(c.scene->FindObject(raceid::kBall));
    ball->SetHolder(c.SoccerCar(0));
    c.SoccerCar(0)->SetHoldingBall(1);
    BallFrameState& held = c.history->FindFrame(c.m.frameNumber)->ball;
    held.state = KBall_Soccer::kHeld;
    held.holder = 0;
    c.Tick();
    KUI_Soccer& ui = c.Soccer();
    EXPECT_STREQ(ui.arrowName, "soccer_arrow_blue");
    r = c.Paint();
    const KMap* map = c.scene->Map();
    const std::vector<Drawn> post = r.Of("minimap_goalpost_left");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].x, 506 + KUI::MinimapX(map->soccerPoints[1][0]));
    EXPECT_EQ(post[0].y, 116 + KUI::MinimapY(map->soccerPoints[1][2]));
    EXPECT_EQ(Frames(r.Of("minimap_ball_pos")), std::vector<int>{0});
    EXPECT_STREQ(ui.goalPostName, "minimap_goalpost_left");
    ui.Reset();
    EXPECT_STREQ(ui.goalPostName, "minimap_goalpost_left");  // Reset keeps it
}

// The end: "soccer_gameover" (or "soccer_timeout" when time ran out) with
// its sound, the team panel sliding in from 2.5 s, the goal lists in the
// scorers' colours, a drawn match's state, and LeaveRace once, 8 s after the
// standings, or after a longer banner.
TEST(SoccerDisplay, TheMatchEndBannerResultAndLeave) {
    struct Case {
        u8 endKind;
        u32 bannerMs;  // the banner's two frames
        float leaveAt;
    } cases[] = {{0, 500, 8.0f}, {1, 10000, 10.0f}};  // 10 s frames: 10 s of banner at its speed
    for (const Case& k : cases) {
        Match c(true, {{0, 0}, {1, 1}}, 0, {{"soccer_gameover", 2, k.bannerMs}, {"soccer_timeout", 2, k.bannerMs}});
        c.m.strings->LoadText("PD_SUICIDE_GOAL_IN\t(own goal)\n");
        c.TickTo(300);
        c.Deliver(GameMessage::GoalNotice, {1, 0, 0, 0, 0, 0});  // p0 (team 0) for team 0
        c.Deliver(GameMessage::GoalNotice, {2, 0, 0, 0, 0, 1});  // p1 (team 1) for team 0: an own goal
        c.Sounds();
        c.Standings(k.endKind, 2);  // a draw
        c.Tick();
        const char* banner = k.endKind ? "soccer_timeout" : "soccer_gameover";
        Recorder r = c.Paint();
        EXPECT_EQ(Places(r.Of(banner)), (std::vector<std::pair<int, int>>{{310, 200}}));
        EXPECT_EQ(c.Sounds(), std::vector<std::string>({"ui_end.mp3", "soccer_finish.wav"}));
        float leaveAt = -1.0f;
        float panelAt = -1.0f;
        for (int i = 0; i < 400 && leaveAt < 0.0f; ++i) {
            c.Tick();
            if (panelAt < 0.0f && !c.Paint().Of("team_panel").empty()) panelAt = c.Ui().finishClock;
            if (!c.GameSent(ToByte(GameRequest::LeaveRace)).empty()) leaveAt = c.Ui().finishClock;
        }
        EXPECT_GE(leaveAt, k.leaveAt);
        EXPECT_LT(leaveAt, k.leaveAt + 0.1f);
        if (k.bannerMs < 1000) {
            EXPECT_GT(panelAt, 2.5f);
        }
        r = c.Paint();
        EXPECT_EQ(Frames(r.Of("team_panel")), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Frames(r.Of("team_result_state")), std::vector<int>{2});
        const std::vector<Written> shown = r.Shown();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0].text, "p0");
        EXPECT_EQ(shown[0].colour, KUI_Match::kRed);
        EXPECT_EQ(std::make_pair(shown[0].x, shown[0].y), std::make_pair(25, 200));
        EXPECT_EQ(shown[1].text, "p1");
        EXPECT_EQ(shown[1].colour, KUI_Match::kBlue);
        EXPECT_EQ(shown[1].y, 220);
        EXPECT_EQ(shown[2].text, "(own goal)");
        EXPECT_EQ(shown[2].colour, KUI_Match::kBlue);
        EXPECT_EQ(shown[2].y, 240);
        for (int i = 0; i < 100; ++i) c.Tick();
        EXPECT_EQ(c.GameSent(ToByte(GameRequest::LeaveRace)).size(), 1u);
    }
}

// The battle countdown: the cheer at frame 51, the ready sound and the music
// at 201, "battle_ready" from 201 to 274; at the start the energy display
// shows 3 energy and 0 hits.
TEST(BattleDisplay, TheReadyCountdownAndTheEnergyDisplay) {
    Match c(false, {{0, 0}, {1, 1}}, 0, {{"battle_ready", 3, 400}});
    c.Sounds();
    std::vector<u32> cheer, ready, shown;
    while (c.m.frameNumber < 290) {
        const u32 f = c.m.frameNumber;
        c.Tick();
        for (const std::string& s : c.Sounds()) {
            if (s == "ui_start_cheer.mp3") cheer.push_back(f);
            if (s == "ui_battle_ready.wav") ready.push_back(f);
        }
        if (!c.Paint().Of("battle_ready").empty()) shown.push_back(c.m.frameNumber);
    }
    EXPECT_EQ(cheer, std::vector<u32>{51});
    EXPECT_EQ(ready, std::vector<u32>{201});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 201u);
    EXPECT_EQ(shown.back(), 274u);
    EXPECT_EQ(c.Battle().readyFrame, 2);  // played once, the last frame held
    Recorder r = c.Paint();
    EXPECT_EQ(Frames(r.Of("energy_red")), std::vector<int>{3});
    EXPECT_EQ(Places(r.Of("energy_red")), (std::vector<std::pair<int, int>>{{60, 500}}));
    EXPECT_EQ(Frames(r.Of("font")), std::vector<int>{0});
}

// Every other car is marked by its team with its energy; the own marker is
// drawn last; the gauge is 184 pixels right after an item use, 92 two
// seconds later, gone from 4 s on.
TEST(BattleDisplay, MinimapMarkersAndTheFourSecondGauge) {
    Match c(false, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}}, 1);
    c.TickTo(300);
    Recorder r = c.Paint();
    EXPECT_EQ(Frames(r.Of("minimap_battle_pos_a")), (std::vector<int>{3, 3}));
    EXPECT_EQ(Frames(r.Of("minimap_battle_pos_b")), (std::vector<int>{3, 3}));
    ASSERT_FALSE(r.sprites.empty());
    EXPECT_EQ(r.Of("minimap_team_pos_b").size(), 1u);
    // The own marker comes after every other minimap marker.
    std::size_t own = 0, last = 0;
    for (std::size_t i = 0; i < r.sprites.size(); ++i) {
        if (r.sprites[i].animation == "minimap_team_pos_b") own = i;
        if (r.sprites[i].animation.rfind("minimap_battle_pos", 0) == 0) last = i;
    }
    EXPECT_GT(own, last);

    // An item used (a bomb in the own first slot), then the controller's clock.
    u8 keys[256] = {};
    c.input->SetKeySource(keys);
    c.m.carStateReportOn = 1;
    c.Car(1)->Slots().SetItem(0, KItem::kBomb);
    c.m.room.itemSet[0][0] = 1;
    c.m.room.itemSet[0][1] = KItem::kBomb;
    for (int i = 0; i < 101; ++i) c.input->Poll(40);
    keys[CInputDevice::kA] = 1;
    c.input->Poll(40);
    keys[CInputDevice::kA] = 0;
    ASSERT_EQ(c.input->ItemClock(), 0.0f);
    struct Case {
        int polls;
        int width;  // -1: no gauge
    } cases[] = {{0, 184}, {50, 92}, {51, -1}};
    for (const Case& k : cases) {
        for (int i = 0; i < k.polls; ++i) c.input->Poll(40);
        r = c.Paint();
        if (k.width < 0) {
            EXPECT_TRUE(r.clips.empty());
        } else {
            ASSERT_EQ(r.clips.size(), 1u);
            EXPECT_NEAR(r.clips[0].src[2], k.width, 1) << k.polls;  // the clock's float sum of 0.04 s steps
        }
    }
}

// A battle player whose car is out watches another car; when that car's
// player leaves, the car ranked next is watched (display, camera, badge) and
// the match goes on drawing, nothing pointing at the car that went.
TEST(BattleDisplay, AnOutPlayersWatchedCarLeavingGivesWayToTheNextRanked) {
    Match c(false, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 0);
    c.TickTo(300);
    c.Car(0)->SetState(11);
    u8 keys[256] = {};
    c.input->SetKeySource(keys);
    for (int presses = 0; presses < 8 && (c.m.watchedCar == 0 || c.m.watchedCar >= 8); ++presses) {
        keys[CInputDevice::kLeftControl] = 1;
        c.input->Poll(40);
        keys[CInputDevice::kLeftControl] = 0;
        c.input->Poll(40);
    }
    const u8 watched = c.m.watchedCar;
    ASSERT_TRUE(watched > 0 && watched < 8) << int(watched);
    ASSERT_EQ(c.Ui().MyCar(), c.Car(watched));
    const u8 next = RankedAfter(*c.scene, watched);
    c.scene->OnPlayerLeft(watched, "%s left");
    for (int i = 0; i < 3; ++i) {
        c.Tick();
        c.Paint();
    }
    EXPECT_EQ(c.Car(watched), nullptr);
    EXPECT_EQ(c.m.watchedCar, next);
    EXPECT_EQ(c.Ui().MyCar(), c.Car(next));
    EXPECT_EQ(c.scene->Camera()->Target(), c.Car(next));
    const Recorder r = c.Paint();
    EXPECT_EQ(r.Of(c.Car(next)->Player().team == 0 ? "energy_red" : "energy_blue").size(), 1u);
    EXPECT_EQ(r.Of("bg_player").size(), 1u);
}

// The standings end a battle player's watching: camera, display and the
// watched car go back to the own car. A soccer match's standings leave the
// view where it is.
TEST(MatchDisplay, TheBattleStandingsTakeTheViewBackToTheOwnCar) {
    for (const bool soccer : {false, true}) {
        SCOPED_TRACE(soccer ? "soccer" : "battle");
        Match c(soccer, {{0, 0}, {1, 1}, {2, 1}}, 0);
        c.TickTo(300);
        c.Car(0)->SetState(11);
        c.scene->Watch(c.Car(2));
        c.Standings(1, 1);
        KCar* const viewed = c.Car(soccer ? 2 : 0);
        EXPECT_EQ(c.m.watchedCar, viewed->Id());
        EXPECT_EQ(c.Ui().MyCar(), viewed);
        EXPECT_EQ(c.scene->Camera()->Target(), viewed);
        EXPECT_EQ(c.scene->resultsReceived, 1);
    }
}

TEST(BattleDisplay, ASpectatorsBadgeFromTheCountdownOn) {
    Match c(false, {{0, 0}, {1, 1}}, 1);
    c.m.watchedCar = 0;
    c.Tick();
    Recorder r = c.Paint();
    ASSERT_EQ(r.Of("bg_player").size(), 1u);
    EXPECT_EQ(r.Of("bg_player")[0].frame, 0);
    c.m.watchedCar = 0xFE;
    EXPECT_TRUE(c.Paint().Of("bg_player").empty());
}

}  // namespace
