// The in-race display: its panels at their anchors and frames (speed,
// lap, race clock, ranks, items and their covers, the gauge, minimap, the
// emoticon panel), the chat input and lines, the countdown's sounds and
// lights, the finish banner, the sliding result table, the team result and
// the one LeaveRace.
#include "tests/race/DisplayFixture.h"

#include "race/camera/KCamera.h"
#include "race/items/KEmoticon.h"
#include "engine/util/FormatTemp.h"
#include "platform/Cp949.h"
#include "client/registries/CEmoticonCache.h"
#include "engine/graphics/KViewport.h"
#include "engine/info/KInfoDatabase.h"
#include "tests/fixtures/EngineData.h"
#include "race/items/KItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

using namespace displaytest;

namespace {

// Digits are drawn from the right: the places in reading order.
std::vector<Drawn> ByX(std::vector<Drawn> d) {
    std::stable_sort(d.begin(), d.end(), [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
    return d;
}

std::vector<int> Xs(const std::vector<Drawn>& d) {
    std::vector<int> out;
    for (const Drawn& x : d) out.push_back(x.x);
    return out;
}

ChatLine Line(const char* text, s32 kind = 2) {
    ChatLine l;
    l.used = 1;
    l.secondsToLive = 5;
    l.colourKind = kind;
    SetChatLineText(l, text);
    return l;
}

CarFrameState& Entry(DisplayRace& c, u8 car) { return c.history->FindFrame(c.m.frameNumber)->car[car]; }

std::vector<u8> Standings(std::vector<ResultEntry> entries) {
    std::vector<u8> p{static_cast<u8>(entries.size())};
    for (const ResultEntry& e : entries) {
        p.push_back(e.car);
        p.push_back(static_cast<u8>(e.money));
        p.push_back(static_cast<u8>(static_cast<u16>(e.money) >> 8));
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<u8>(e.finishFrame >> (8 * i)));
        p.push_back(e.hundredths);
        p.push_back(static_cast<u8>(e.experience));
    }
    for (u8 b : {0, 5, 100, 0, 0xFE, 10, 0}) p.push_back(b);  // team 0 won: +5 and 100, the losers -2 and 10
    return p;
}

ResultEntry Result(u8 car, u32 frame, s8 experience = 2, s16 money = 100, u8 hundredths = 0) {
    ResultEntry e;
    e.car = car;
    e.finishFrame = frame;
    e.experience = experience;
    e.money = money;
    e.hundredths = hundredths;
    return e;
}

// ---- the chat lines ----

TEST(ChatList, LinesExpireAtTicksAndEmptySlotsTakeNoRoom) {
    KChatList list;
    list.SetArea(15, 130, 300, 310);
    EXPECT_EQ(list.Visible(), 12);
    auto post = [&](const char* t) { list.AddLine(Line(t), list.Count()); };
    auto second = [&] {
        for (int i = 0; i < 25; ++i) list.Tick(0.04f);  // one tick
    };
    post("A");
    second();
    post("B");
    second();
    post("C");
    second();
    second();
    second();  // A has lived five ticks
    EXPECT_EQ(list.Count(), 3);  // B and C moved up; the count stays
    EXPECT_STREQ(list.Slot(0).text, "B");
    EXPECT_FALSE(list.Slot(2).used);
    post("D");  // into slot 3, behind the empty slot
    EXPECT_STREQ(list.Slot(3).text, "D");
    Recorder r;
    list.Draw(r);
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[2].text, "D");
    EXPECT_EQ(r.texts[2].y, 130 + 2 * 14);  // directly below C
    EXPECT_EQ(r.texts[0].style, IHudCanvas::kOutline8);
    EXPECT_EQ(r.texts[0].font, 12);
}

TEST(ChatList, ASixthLinePushesTheOldestAndFiveRowsAreDrawn) {
    KChatList list;
    list.SetArea(15, 130, 300, 310);
    const char* texts[] = {"one", "two", "three", "four", "five", "six"};
    for (const char* t : texts) list.AddLine(Line(t, 3), list.Count());
    Recorder r;
    list.Draw(r);
    ASSERT_EQ(r.texts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.texts[i].text, texts[i + 1]);
        EXPECT_EQ(r.texts[i].x, 15);
        EXPECT_EQ(r.texts[i].y, 130 + 14 * i);  // 130, 144, 158, 172, 186
        EXPECT_EQ(r.texts[i].colour, 0xFFFFFFu);
    }
}

TEST(ChatList, ALineLivesFourToFiveSecondsByWhenItArrives) {
    struct Case {
        int stepsBefore;  // updates since the last tick when the line arrives
        int stepsToGo;    // updates until it is gone
    };
    // A tick every 25 updates (25 steps of 0.04 pass 1.0): right after a
    // tick a line lives 5.0 s, right before one 4.04 s.
    for (const Case c : {Case{0, 125}, Case{24, 101}}) {
        KChatList list;
        list.SetArea(15, 130, 300, 310);
        for (int i = 0; i < 25; ++i) list.Tick(0.04f);
        for (int i = 0; i < c.stepsBefore; ++i) list.Tick(0.04f);
        list.AddLine(Line("x"), 0);
        int steps = 0;
        while (list.Slot(0).used && steps < 400) {
            list.Tick(0.04f);
            ++steps;
        }
        EXPECT_EQ(steps, c.stepsToGo) << c.stepsBefore;
    }
}

TEST(ChatList, RemovalsOutsideTheSlotsOrOfAnEmptyListChangeNothing) {
    KChatList list;
    list.SetArea(15, 130, 300, 310);
    for (int i : {-1, 5, 0}) list.RemoveLine(i);
    EXPECT_EQ(list.Count(), 0);
    list.AddLine(Line("still shown"), list.Count());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.Slot(0).text, "still shown");
}

TEST(ChatList, ColoursByKind) {
    const u32 expected[] = {0xFF7EFF, 0x4AFF00, 0xFFFFFF, 0xFFFF00, 0xFFDEB5, 0x00FFFF};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(KChatList::Colour(k), expected[k - 1]) << k;
}

TEST(Display, ARepeatOfTheNewestLineIsDroppedOnlyWhenTwoAreCounted) {
    DisplayRace c;
    c.Start();
    KUI& ui = c.Ui();
    ui.AddChatLine(Line("gg"));
    ui.AddChatLine(Line("gg"));  // one counted: shown again
    EXPECT_EQ(ui.ChatLineCount(), 2);
    ui.AddChatLine(Line("GG"));  // two counted, differs in case only
    EXPECT_EQ(ui.ChatLineCount(), 2);
    ui.AddChatLine(Line("gg!"));
    EXPECT_EQ(ui.ChatLineCount(), 3);
}

// ---- the panels ----

TEST(Display, SpeedBarAndDigits) {
    struct Case {
        float vx;
        u32 topSpeed;
        int bar;
        std::vector<int> digits;
    };
    const Case cases[] = {
        {20567.0f, 1100000, 18, {1, 2, 3}},  // speed 1234 of 1320: the first three characters of "1234"
        {2400.0f, 120000, 20, {1, 4, 4}},    // 144 is the gauge's top: bar 20
        {9000.0f, 120000, 20, {1, 4, 4}},    // above it: held at the top
        {1200.0f, 120000, 10, {0, 7, 2}},
        {0.0001f, 120000, 0, {0, 0, 0}},
        {500.0f, 100, 0, {0, 0, 0}},         // a gauge of 0: bar 0
    };
    for (const Case& k : cases) {
        DisplayRace c;
        c.Start();
        c.Car(1)->SetPlayerData(&c.m.title->roomSlots[1]);
        KCar* car = c.Car(1);
        const_cast<KCarInfo&>(car->CarRecord()).maxSpeed = k.topSpeed;
        c.Ui().SetMyCar(car);
        Entry(c, 1).vx = k.vx;
        Entry(c, 1).vz = 0.0f;
        const Recorder r = c.Paint();
        ASSERT_EQ(r.Of("panel_dashboard_bar").size(), 1u);
        EXPECT_EQ(r.Of("panel_dashboard_bar")[0].frame, k.bar) << k.vx;
        EXPECT_EQ(Frames(r.Of("font_dashboard")), k.digits) << k.vx;
        EXPECT_EQ(Xs(r.Of("font_dashboard")), (std::vector<int>{548, 563, 578}));
    }
}

TEST(Display, LapOfThree) {
    for (const auto& [laps, shown] : {std::pair{0, 1}, {2, 2}, {3, 3}, {5, 3}}) {
        DisplayRace c;
        c.Start();
        c.Car(1)->SetLapState(laps, laps);
        const std::vector<Drawn> d = c.Paint().Of("font_lap");
        // The lap and the fixed 3, then the six clock digits.
        ASSERT_GE(d.size(), 2u);
        EXPECT_EQ(d[0].frame, shown) << laps;
        EXPECT_EQ(d[0].x, 75);
        EXPECT_EQ(d[1].frame, 3);
        EXPECT_EQ(d[1].x, 107);
        EXPECT_EQ(d[1].y, 370);
    }
}

TEST(Display, RaceClockDigitsWalkFromTheirAnchor) {
    struct Case {
        u32 ms;
        std::vector<int> digits;
    };
    const Case cases[] = {
        {5000, {0, 0, 0, 0, 0, 0}},
        {75500, {0, 1, 0, 6, 5, 0}},
        {9000 + 6000000 + 5000, {9, 9, 5, 9, 9, 9}},  // 100 minutes and more
    };
    for (const Case& k : cases) {
        DisplayRace c;
        c.Start();
        c.m.SetLastStepTime(c.m.StartTime() + k.ms);
        std::vector<Drawn> d = c.Paint().Of("font_lap");
        d.erase(d.begin(), d.begin() + 2);  // the lap panel's
        EXPECT_EQ(Frames(d), k.digits) << k.ms;
        EXPECT_EQ(Xs(d), (std::vector<int>{480, 494, 528, 542, 572, 586}));
        EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](const Drawn& x) { return x.y == 48 && !x.scaled; }));
    }
}

TEST(Display, MinimapMarkersMapTheWorldSquare) {
    DisplayRace c({0, 1, 2}, 1);
    c.m.title->roomSlots[1].team = 1;
    c.Start();
    Entry(c, 0) = {};
    Entry(c, 0).x = 0.0f;
    Entry(c, 0).z = 0.0f;
    Entry(c, 1).x = -15360.0f;
    Entry(c, 1).z = 15360.0f;
    Entry(c, 2).x = 20000.0f;  // beyond the square: drawn outside, not clamped
    Entry(c, 2).z = -20000.0f;
    Recorder r = c.Paint();
    EXPECT_EQ(r.minimaps, (std::vector<std::pair<int, int>>{{506, 116}}));
    const std::vector<Drawn> others = r.Of("minimap_enemy_pos");
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(std::pair(others[0].x, others[0].y), std::pair(570, 180));
    EXPECT_EQ(std::pair(others[1].x, others[1].y), std::pair(506 + 147, 116 + 147));
    const std::vector<Drawn> own = r.Of("minimap_my_pos");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(std::pair(own[0].x, own[0].y), std::pair(506, 116));

    // Team rooms: every car by its team, frame 2; the own car on top by its own.
    c.m.room.teamMode = 1;
    r = c.Paint();
    EXPECT_EQ(r.Of("minimap_enemy_pos").size(), 0u);
    EXPECT_EQ(Frames(r.Of("minimap_team_pos_a")), (std::vector<int>{2, 2}));  // cars 0 and 2 (team 0)
    ASSERT_EQ(r.Of("minimap_team_pos_b").size(), 1u);                      // the own car 1 (team 1)
    EXPECT_EQ(r.Of("minimap_team_pos_b")[0].frame, c.Ui().myPosFrame);
}

TEST(Display, RankNamesAndTheOwnRank) {
    DisplayRace c({0, 1, 2, 7}, 2);
    c.Start();
    CGameScene& s = *c.scene;
    for (RankEntry& e : s.rankTable) e.car = 255;
    s.rankTable[0].car = 0;
    s.rankTable[2].car = 1;
    s.rankTable[3].car = 7;
    s.rankTable[4].car = 2;
    s.rankedCount = 5;
    Recorder r = c.Paint();
    std::vector<Written> names;
    for (const Written& t : r.Shown())
        if (t.x == 75) names.push_back(t);
    ASSERT_EQ(names.size(), 2u);  // rank 2 is empty, rank 3 keeps its row
    EXPECT_EQ(std::pair(names[0].text, names[0].y), std::pair(std::string("p0"), 24));
    EXPECT_EQ(std::pair(names[1].text, names[1].y), std::pair(std::string("p1"), 96));
    const std::vector<Drawn> rank = r.Of("font_rank");
    ASSERT_EQ(rank.size(), 1u);  // the own car is fifth: its digit, no name
    EXPECT_EQ(rank[0].frame, 4);
    EXPECT_EQ(std::pair(rank[0].x, rank[0].y), std::pair(310, 40));

    // With a spectator in the room car 7 is never named.
    s.rankTable[0].car = 7;
    c.m.observerPresent = 1;
    r = c.Paint();
    for (const Written& t : r.Shown()) EXPECT_NE(t.text, "p7");
}

TEST(Display, ItemSlotsAndTheirCovers) {
    struct Case {
        const char* what;
        GameMode mode;
        u8 itemKind;
        u8 type;
        u8 enabled;  // the room item set's pair for the type: 0, 1, or 2 = no pair
        bool covered;
    };
    const Case cases[] = {
        {"items allowed", GameMode::Race, 0, 1, 1, false},
        {"a disabled type", GameMode::Race, 0, 1, 0, true},
        {"a type not in the set", GameMode::Race, 0, 1, 2, true},
        {"a race without items", GameMode::Race, 1, 255, 1, true},
        {"soccer never covers", GameMode::Soccer, 1, 1, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DisplayRace c;
        c.m.room.gameMode = k.mode;  // the rules the set-up chooses (on a race track: the race's display)
        c.Start();
        c.m.room.itemKind = k.itemKind;
        for (auto& pair : c.m.room.itemSet) pair[0] = pair[1] = 0;
        if (k.enabled != 2) {
            c.m.room.itemSet[3][0] = k.enabled;
            c.m.room.itemSet[3][1] = k.type;
        }
        KCar* car = c.Car(1);
        car->Slots().SetItem(2, k.type);
        auto* item = static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(1, 2)));
        item->Create(FormatTemp("*id %d *type %d", raceid::ItemId(1, 2), k.type));
        const Recorder r = c.Paint();
        std::vector<Drawn> covers;
        for (const Drawn& d : r.Of("panel_item"))
            if (d.frame == 1) covers.push_back(d);
        const bool expectEveryCover = k.itemKind == 1 && k.mode == GameMode::Race;
        if (expectEveryCover) {
            EXPECT_EQ(Xs(covers), (std::vector<int>{37, 90, 143, 196}));
        } else {
            ASSERT_EQ(covers.size(), k.covered ? 1u : 0u);
            if (k.covered) {
                EXPECT_EQ(std::pair(covers[0].x, covers[0].y), std::pair(143, 431));
            }
        }
        if (k.type != 255) {
            const std::vector<Drawn> pictures = r.Of("item_" + std::to_string(k.type));
            ASSERT_EQ(pictures.size(), 1u);
            EXPECT_EQ(std::pair(pictures[0].x, pictures[0].y), std::pair(143, 431));
            EXPECT_EQ(pictures[0].archive, &c.item);
        }
    }
}

TEST(Display, TheCoolDownGaugeAfterAnItemUse) {
    DisplayRace c;
    c.Start();
    KCar* car = c.Car(1);
    car->Slots().SetItem(0, 1);
    c.m.room.itemSet[0][0] = c.m.room.itemSet[0][1] = 1;
    c.m.carStateReportOn = 1;
    EXPECT_TRUE(c.Paint().clips.empty());  // nothing used yet
    u8 keys[256] = {};
    keys[CInputDevice::kA] = 1;
    c.input->SetKeySource(keys);
    c.input->Poll(40);
    keys[CInputDevice::kA] = 0;
    ASSERT_EQ(c.input->ItemClock(), 0.0f);
    Recorder r = c.Paint();
    ASSERT_EQ(r.clips.size(), 1u);
    EXPECT_EQ(std::vector<int>(r.clips[0].dst, r.clips[0].dst + 4), (std::vector<int>{47, 464, 231, 472}));
    EXPECT_EQ(std::vector<int>(r.clips[0].src, r.clips[0].src + 4), (std::vector<int>{0, 0, 184, 8}));
    EXPECT_EQ(r.Of("game_itemdelay").size(), 1u);
    for (int i = 0; i < 25; ++i) c.input->Poll(40);
    r = c.Paint();
    ASSERT_EQ(r.clips.size(), 1u);
    EXPECT_NEAR(r.clips[0].dst[2], 47 + 92, 1);  // half way after one second
    // 50 steps of 0.04 s sum to just under 2.0: the next one ends it.
    for (int i = 0; i < 26; ++i) c.input->Poll(40);
    r = c.Paint();
    EXPECT_TRUE(r.clips.empty());  // gone after 2.0 s
    EXPECT_TRUE(r.Of("game_itemdelay").empty());

    // A speed-zone boost starts it full.
    car->SetState(26);
    r = c.Paint();
    ASSERT_EQ(r.clips.size(), 1u);
    EXPECT_EQ(r.clips[0].dst[2], 47 + 184);
}

TEST(Display, EmoticonPanelShowsTheFilledSlotsSideBySide) {
    DisplayRace c;
    c.m.title->roomSlots[1].emoticons[2] = 1;
    c.m.title->roomSlots[1].emoticons[5] = 11;
    c.Start();
    EXPECT_TRUE(c.Paint().Of("panel_emotion").empty());  // TAB not held
    c.Ui().emoticonPanelShown = 1;
    const Recorder r = c.Paint();
    EXPECT_EQ(Xs(r.Of("panel_emotion")), (std::vector<int>{30, 65}));
    const std::vector<Drawn> keys = r.Of("key");
    EXPECT_EQ(Frames(keys), (std::vector<int>{2, 5}));
    EXPECT_EQ(Xs(keys), (std::vector<int>{10, 45}));
    EXPECT_EQ(keys[0].y, 135);
    EXPECT_FLOAT_EQ(keys[0].scale, 0.8f);
    EXPECT_EQ(keys[0].archive, &c.lobby);
}

TEST(Display, TheLapNoticeByLap) {
    DisplayRace c;
    c.Start();
    for (const auto& [lap, name] : {std::pair{2, "game_2left_lap"}, {3, "game_final_lap"}}) {
        c.Ui().ShowLapNotice(1, lap);
        const std::vector<Drawn> d = c.Paint().Of(name);
        ASSERT_EQ(d.size(), 1u) << lap;
        EXPECT_EQ(std::tuple(d[0].x, d[0].y, d[0].scaled), std::tuple(100, 230, true));
    }
    c.Ui().ShowLapNotice(1, 4);  // another lap keeps the last name
    EXPECT_EQ(c.Paint().Of("game_final_lap").size(), 1u);
    c.Ui().ShowLapNotice(0, 3);
    EXPECT_TRUE(c.Paint().Of("game_final_lap").empty());
}

TEST(Display, TheSpectatorsBadgeAndTopViewList) {
    DisplayRace c({0, 2, 3, 7}, -1);
    c.m.observer = 1;
    c.Start();
    KUI& ui = c.Ui();
    ASSERT_NE(ui.MyCar(), nullptr);  // the set-up gives the spectator the first car
    EXPECT_TRUE(c.Paint().Of("bg_player").empty());  // not during the countdown
    c.m.frameNumber = 251;
    Recorder r = c.Paint();
    ASSERT_EQ(r.Of("bg_player").size(), 1u);
    EXPECT_EQ(std::tuple(r.Of("bg_player")[0].frame, r.Of("bg_player")[0].x, r.Of("bg_player")[0].y),
              std::tuple(static_cast<int>(ui.MyCar()->Id()), 307, 297));
    r = Recorder();
    ui.DrawTopPlayers(r);
    // Cars 0, 2 and 3 close up into rows; car 7 (the spectator's slot) is never listed.
    const std::vector<Drawn> rows = r.Of("top_player");
    EXPECT_EQ(Frames(rows), (std::vector<int>{0, 2, 3}));
    std::vector<int> ys;
    for (const Drawn& d : rows) ys.push_back(d.y);
    EXPECT_EQ(ys, (std::vector<int>{166, 203, 240}));
    EXPECT_EQ(Xs(r.Of("font_L")), (std::vector<int>{479, 479, 479}));
}

// An observer whose watched car's player leaves watches the car ranked next;
// when no car is left to watch, the top view, with nothing in the display or
// the camera.
TEST(Display, AnObserversWatchedCarLeavingGivesWayToTheNextRankedThenTheTopView) {
    DisplayRace c({0, 2, 3, 7}, -1);
    c.m.observer = 1;
    c.Start();
    c.Tick();
    for (int left = 0; left < 3; ++left) {
        const u8 watched = c.m.watchedCar;
        ASSERT_LT(watched, 7);
        ASSERT_EQ(c.Ui().MyCar(), c.Car(watched));
        const u8 next = RankedAfter(*c.scene, watched);
        c.scene->OnPlayerLeft(watched, "%s left");
        c.Tick();
        c.Paint();
        EXPECT_EQ(c.Car(watched), nullptr);
        if (left < 2) {
            EXPECT_EQ(c.m.watchedCar, next);
            EXPECT_EQ(c.Ui().MyCar(), c.Car(next));
            EXPECT_EQ(c.scene->Camera()->Target(), c.Car(next));
        }
    }
    // Car 7, the observer's own slot, is never watched.
    EXPECT_EQ(c.m.watchedCar, 255);
    EXPECT_EQ(c.Ui().MyCar(), nullptr);
    EXPECT_EQ(c.scene->Camera()->Target(), nullptr);
}

// The minimap marks the cars in the race: neither a car whose player left
// nor a car of an earlier race.
TEST(Display, TheMinimapMarksOnlyTheCarsInTheRace) {
    DisplayRace c({0, 1, 2}, 1);
    c.Start();
    c.Tick();
    EXPECT_EQ(c.Paint().Of("minimap_enemy_pos").size(), 2u);
    c.scene->OnPlayerLeft(2, "%s left");
    c.Tick();
    EXPECT_EQ(c.Paint().Of("minimap_enemy_pos").size(), 1u);
    // The next race, without the player of slot 0, after the lobby's reset
    // of the race objects.
    c.m.ResetRaceObjects();
    c.m.title->roomSlots[0].occupied = 0;
    c.m.title->roomSlots[2].occupied = 1;
    c.m.title->currentRoom.players = 2;
    c.Start();
    c.Tick();
    EXPECT_EQ(c.Car(0), nullptr);
    EXPECT_EQ(c.Paint().Of("minimap_enemy_pos").size(), 1u);
    EXPECT_EQ(std::vector<u8>(c.m.carPresent, c.m.carPresent + 8), (std::vector<u8>{0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST(Display, TheWrongWayWarningAndItsSound) {
    DisplayRace c;
    c.Start();
    for (int i = 0; i < 230; ++i) c.Tick();  // the race controls are on from frame 226
    c.Sounds();
    c.Car(1)->SetWrongWay(1);
    c.Tick();
    const std::vector<Drawn> d = c.Paint().Of("game_reverse");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(std::pair(d[0].x, d[0].y), std::pair(230, 200));
    const std::vector<std::string> s = c.Sounds();
    EXPECT_NE(std::find(s.begin(), s.end(), "ui_reverse.wav"), s.end());
    c.Car(1)->SetWrongWay(0);
    EXPECT_TRUE(c.Paint().Of("game_reverse").empty());
}

// ---- the chat input ----

TEST(Display, EnterOpensTheChatAndSendsAtMost48Bytes) {
    DisplayRace c;
    c.Start();
    titletest::Log log;
    titletest::FakeRoomRequests requests(log);
    TitleServices services;
    services.roomRequests = &requests;
    c.m.title->SetServices(services);
    c.m.title->ownInfo->channel = 0;
    u8 keys[256] = {};
    c.input->SetKeySource(keys);
    auto enter = [&] {
        keys[KUI::kEnterKey] = 2;  // released at this poll
        c.input->Poll(40);
        c.Ui().Update(0.04f);
        keys[KUI::kEnterKey] = 0;
        c.input->Poll(40);
    };
    EXPECT_EQ(c.room.cleared, 1);  // the set-up empties the edit
    EXPECT_EQ(c.room.released, 1);  // and takes the keyboard from it
    enter();
    EXPECT_EQ(c.m.raceChatOpen, 1);
    EXPECT_EQ(c.room.focused, 1);
    EXPECT_EQ(c.room.released, 1);
    c.room.text = std::string(60, 'x');
    Recorder r = c.Paint();
    ASSERT_EQ(r.Of("game_chat_icon").size(), 1u);
    EXPECT_EQ(std::pair(r.Of("game_chat_icon")[0].x, r.Of("game_chat_icon")[0].y), std::pair(27, 210));
    enter();
    EXPECT_EQ(c.m.raceChatOpen, 0);
    EXPECT_EQ(c.room.text, "");
    EXPECT_EQ(c.room.released, 2) << "the sent line's edit keeps the keyboard";
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("[" + std::string(48, 'x') + "]"), std::string::npos) << log.back();
    // A Korean character across the 48th byte stays whole or goes whole.
    enter();
    c.room.text = std::string(47, 'y') + plat::KR("한글");
    enter();
    EXPECT_NE(log.back().find("[" + std::string(47, 'y') + "]"), std::string::npos) << log.back();
}

TEST(Display, TheChatCursorBlinksAndSpectatorsSeeNoChat) {
    DisplayRace c;
    c.Start();
    c.m.raceChatOpen = 1;
    c.room.text = "hi";
    auto inputLine = [&]() -> std::string {
        for (const Written& t : c.Paint().Shown())
            if (t.x == 45 && t.y == 210) return t.text;
        return "-";
    };
    for (const auto& [clock, line] : {std::pair{0.0f, "hi"}, {0.5f, "hi_"}, {0.8f, "hi_"}, {0.84f, "hi"}}) {
        c.Ui().chatCursorClock = clock;
        EXPECT_EQ(inputLine(), line) << clock;
    }
    c.Ui().AddChatLine(Line("hello"));
    c.m.observer = 1;
    EXPECT_EQ(inputLine(), "-");
    for (const Written& t : c.Paint().Shown()) EXPECT_NE(t.text, "hello");
}

// The syllable the input method composes shows after the typed text,
// underlined under itself alone (white, its outline below), the caret after it.
TEST(Display, TheComposedSyllableShowsUnderlinedAtTheCaretOfTheChatLine) {
    DisplayRace c;
    c.Start();
    c.m.raceChatOpen = 1;
    c.Ui().chatCursorClock = 0.5f;
    c.room.text = "hi";
    c.room.composition = plat::KR("한");
    Recorder r = c.Paint();
    std::string line = "-";
    for (const Written& t : r.Shown())
        if (t.x == 45 && t.y == 210) line = t.text;
    EXPECT_EQ(line, "hi" + plat::KR("한") + "_");
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(std::tuple(r.lines[0].x1, r.lines[0].x2, r.lines[0].y1, r.lines[0].y2, r.lines[0].colour),
              std::tuple(45 + 14, 45 + 28 - 1, 210 + 16, 210 + 16, 0xFFFFFFu));
    EXPECT_EQ(std::tuple(r.lines[1].y1, r.lines[1].colour), std::tuple(210 + 17, 0u));
    // Nothing composed, nothing underlined.
    c.room.composition.clear();
    EXPECT_TRUE(c.Paint().lines.empty());
}

// ---- the countdown ----

TEST(Display, CountdownSoundsAndLightsByFrame) {
    DisplayRace c;
    c.Start();
    c.Sounds();
    std::vector<std::pair<u32, std::string>> heard;
    std::vector<std::pair<u32, int>> lights;
    for (u32 f = 0; f < 300; ++f) {
        const u32 frame = c.m.frameNumber;
        c.Tick();
        for (const std::string& s : c.Sounds())
            if (s.rfind("ui_", 0) == 0 || s.rfind("bgm_", 0) == 0) heard.emplace_back(frame, s);
        const std::vector<Drawn> d = c.Paint().Of("panel_signal");
        if (!d.empty() && (lights.empty() || lights.back().second != d[0].frame)) lights.emplace_back(frame, d[0].frame);
    }
    const std::vector<std::pair<u32, std::string>> expected = {
        {26, "ui_start_cheer.mp3"}, {176, "ui_ding.wav"}, {201, "ui_ding.wav"}, {226, "ui_dong.wav"},
        {226, "bgm_0.mp3"}};
    EXPECT_EQ(heard, expected);
    const std::vector<std::pair<u32, int>> lit = {{126, 0}, {151, 1}, {176, 2}, {201, 3}, {226, 4}};
    EXPECT_EQ(lights, lit);  // and none from frame 250
}

// ---- the finish ----

class Finish : public ::testing::Test {
protected:
    void SetUp() override {
        c.Start();
        for (int i = 0; i < 260; ++i) c.Tick();
    }
    void Results(std::vector<ResultEntry> entries) { c.Deliver(GameMessage::RaceStandings, Standings(entries)); }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.04f + 0.5f); ++i) c.Tick();
    }
    std::size_t Leaves() { return c.GameSent(ToByte(GameRequest::LeaveRace)).size(); }
    DisplayRace c{{0, 1, 2}, 1};
};

TEST(Display, TheFinishBannerByPlaceAndItsSound) {
    struct Case {
        u8 firstCar;
        u32 ownFrame;  // 0: the own car did not finish
        const char* banner;
        int x, y;
        bool scaled;
        const char* sound;
    };
    const Case cases[] = {
        {1, 2500, "goal_1st", 0, 0, true, "ui_cheer.wav"},
        {0, 2600, "goal_2nd", 310, 200, false, "ui_cheer.wav"},
        {0, 0, "goal_failed", 310, 200, false, "ui_fail.wav"},
    };
    for (const Case& k : cases) {
        DisplayRace d{{0, 1, 2}, 1};
        d.Start();
        for (int i = 0; i < 260; ++i) d.Tick();
        d.Sounds();
        std::vector<ResultEntry> e = {Result(k.firstCar, 2400), Result(k.firstCar == 1 ? 0 : 1, k.ownFrame),
                                      Result(2, 0)};
        d.Deliver(GameMessage::RaceStandings, Standings(e));
        d.Tick();
        d.Ui().resultShown = 0;  // the other banners are not in the test archive
        const Recorder r = d.Paint();
        const std::vector<Drawn> banner = r.Of(k.banner);
        ASSERT_EQ(banner.size(), 1u) << k.banner;
        EXPECT_EQ(std::tuple(banner[0].x, banner[0].y, banner[0].scaled), std::tuple(k.x, k.y, k.scaled));
        EXPECT_TRUE(r.Of("panel_dashboard").empty());  // the panels give way
        const std::vector<std::string> s = d.Sounds();
        EXPECT_NE(std::find(s.begin(), s.end(), k.sound), s.end()) << k.banner;
    }
}

TEST_F(Finish, TimesOfTheTableAndTheirCarry) {
    struct Case {
        u32 frame;
        u8 hundredths;
        std::vector<int> digits;
    };
    const Case cases[] = {
        {2500, 0, {0, 1, 3, 1, 0, 0}},
        {2512, 60, {0, 1, 3, 2, 0, 7}},
        {100, 0, {0, 0, 0, 0, 0, 0}},  // before the start
    };
    for (const Case& k : cases) {
        char text[KUI::kClockText];
        KUI::FormatClock(text, static_cast<float>(k.frame) * 0.04f - 9.0f, k.hundredths);
        std::vector<int> digits;
        for (int i : {0, 1, 3, 4, 6, 7}) digits.push_back(text[i] - '0');
        EXPECT_EQ(digits, k.digits) << k.frame;
    }
    // In the table: the digits at x + 170 + 14 i, the separators' places kept.
    Results({Result(1, 2512, 2, 120, 60), Result(0, 2600), Result(2, 0)});
    Run(9.0f);
    const std::vector<Drawn> row = c.Paint().Of("font_lap");
    ASSERT_GE(row.size(), 6u);
    EXPECT_EQ(Xs({row.begin(), row.begin() + 6}), (std::vector<int>{251, 265, 293, 307, 335, 349}));
    EXPECT_EQ(Frames({row.begin(), row.begin() + 6}), (std::vector<int>{0, 1, 3, 2, 0, 7}));
}

TEST_F(Finish, RowsSlideInAndTheLevelMarkerFollows) {
    Results({Result(1, 2500, -3, 120), Result(0, 2600), Result(2, 0)});
    c.Ui().levelChange = 0;
    auto panels = [&](float clock) {
        c.Ui().resultShown = 1;
        c.Ui().finishClock = clock;
        return c.Paint();
    };
    Recorder r = panels(3.25f);
    EXPECT_EQ(Xs(r.Of("game_result_panel")), (std::vector<int>{390, 700, 700}));
    EXPECT_EQ(r.Of("game_result")[0].x, 318);
    EXPECT_TRUE(r.Of("game_level_updown").empty());
    r = panels(4.0f);
    EXPECT_EQ(Xs(r.Of("game_result_panel")), (std::vector<int>{81, 81, 700}));
    r = panels(5.0f);
    EXPECT_EQ(Xs(r.Of("game_result_panel")), (std::vector<int>{81, 81, 81}));
    // Counted 2 of 3: the third row shows "game_failed" for its place digit.
    EXPECT_EQ(Frames(r.Of("font_rank")), (std::vector<int>{0, 1}));
    EXPECT_EQ(r.Of("game_failed").size(), 1u);
    // The own row (first, y 52): experience -3 as minus and 0 3; money 120 as 0 1 2 0.
    const std::vector<Drawn> sign = r.Of("game_two_operator");
    EXPECT_EQ(std::tuple(sign[0].frame, sign[0].x, sign[0].y), std::tuple(1, 81 + 315, 52 + 16));
    std::vector<Drawn> money;
    for (const Drawn& d : r.Of("font_lap"))
        if (d.y == 60 && d.x >= 81 + 324) money.push_back(d);
    EXPECT_EQ(Frames(ByX(money)), (std::vector<int>{0, 3, 0, 1, 2, 0}));
    const std::vector<Drawn> level = r.Of("game_level_updown");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(std::tuple(level[0].frame, level[0].x, level[0].y), std::tuple(0, 320, 63));
    // The own row's texts blink once a second.
    auto named = [](const Recorder& rec) {
        for (const Written& t : rec.Shown())
            if (t.text == "p1") return true;
        return false;
    };
    EXPECT_FALSE(named(panels(5.25f)));
    EXPECT_TRUE(named(panels(5.75f)));
}

TEST_F(Finish, TheBannerPlaysOnceThenLeaveRaceGoesOnceAfterTwelveSeconds) {
    Results({Result(1, 2500), Result(0, 2600), Result(2, 0)});
    int steps = 0;
    while (!c.Ui().resultShown && steps < 100) {
        c.Tick();
        ++steps;
    }
    // Three frames of 0.5 s, its clock taking each step twice (the finish
    // update adds the step, and so does the animation step).
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(c.Ui().bannerFrame, 2);  // the last frame stays
    Run(11.9f - 0.04f * static_cast<float>(steps));
    EXPECT_EQ(Leaves(), 0u);
    Run(0.2f);
    EXPECT_EQ(Leaves(), 1u);
    Run(5.0f);
    EXPECT_EQ(Leaves(), 1u);
    const SentFrame leave = c.GameSent(ToByte(GameRequest::LeaveRace))[0];
    EXPECT_TRUE(leave.payload.empty());
}

TEST_F(Finish, AMissingBannerCountsAsPlayedAndTheRaceStillEnds) {
    // The test archive has no "goal_2nd".
    Results({Result(0, 2500), Result(1, 2600)});
    c.Tick();
    EXPECT_EQ(c.Ui().resultShown, 1);
    Run(12.2f);
    EXPECT_EQ(Leaves(), 1u);
}

TEST_F(Finish, TheTeamResultSlidesInWithTheTeamSums) {
    c.m.room.teamMode = 1;
    c.m.title->roomSlots[0].team = 0;
    c.m.title->roomSlots[1].team = 0;
    c.m.title->roomSlots[2].team = 1;
    c.Car(1)->SetPlayerData(&c.m.title->roomSlots[1]);
    Results({Result(1, 2500, 3), Result(0, 2600, 2), Result(2, 2700, -2)});
    c.Ui().resultShown = 1;
    auto at = [&](float clock) {
        c.Ui().finishClock = clock;
        return c.Paint();
    };
    // 12.2 s: the rows leave together, 1910 pixels a second.
    Recorder r = at(12.2f);
    EXPECT_EQ(Xs(r.Of("game_result_panel")), (std::vector<int>{-300, -300, -300}));  // 81 - 381.99996
    EXPECT_TRUE(r.Of("game_result").empty());
    r = at(13.0f);
    ASSERT_EQ(r.Of("team_panel").size(), 1u);
    EXPECT_EQ(std::pair(r.Of("team_panel")[0].x, r.Of("team_panel")[0].y), std::pair(320, 275));
    EXPECT_EQ(r.Of("team_result_state")[0].frame, 0);  // the own team 0 won
    // Team 0 +5 without a sign; team 1 -2 after "team_result_minus".
    const std::vector<Drawn> sums = r.Of("team_result_font");
    EXPECT_EQ(Frames(sums), (std::vector<int>{5, 2}));
    EXPECT_EQ(Xs(sums), (std::vector<int>{320 - 110 + 44, 320 + 66 + 44}));
    const std::vector<Drawn> minus = r.Of("team_result_minus");
    ASSERT_EQ(minus.size(), 1u);
    EXPECT_EQ(minus[0].x, 320 + 26);
    std::vector<int> experience, money;
    for (const Drawn& d : ByX(r.Of("font_dashboard"))) (d.y == 327 ? experience : money).push_back(d.frame);
    EXPECT_EQ(experience, (std::vector<int>{5}));
    EXPECT_EQ(money, (std::vector<int>{1, 0, 0}));
    // LeaveRace in team rooms: after 18 s.
    c.Ui().finishClock = 12.5f;
    Run(5.4f);
    EXPECT_EQ(Leaves(), 0u);
    Run(0.3f);
    EXPECT_EQ(Leaves(), 1u);
}

TEST(Display, NumbersRightAlignedInTheirPlaces) {
    struct Case {
        int value, digits;
        u8 pad;
        std::vector<int> frames, xs;
    };
    const Case cases[] = {
        {-3, 2, 1, {0, 3}, {0, 10}},
        {120, 4, 1, {0, 1, 2, 0}, {0, 10, 20, 30}},
        {5, 3, 0, {5}, {20}},
        {12345, 2, 0, {4, 5}, {0, 10}},
    };
    DisplayRace c;
    c.Start();
    for (const Case& k : cases) {
        Recorder r;
        c.Ui().DrawNumber(r, k.value, k.digits, "font_lap", 10, 0, 0, k.pad);
        std::vector<Drawn> d = r.sprites;
        std::sort(d.begin(), d.end(), [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
        EXPECT_EQ(Frames(d), k.frames) << k.value;
        EXPECT_EQ(Xs(d), k.xs) << k.value;
    }
}

// ---- the emoticons ----

class Emoticons : public ::testing::Test {
protected:
    void SetUp() override {
        c.m.title->roomSlots[0].emoticons[0] = 1;
        c.Start();
    }
    KEmoticon& Of(int car, int slot) {
        return *static_cast<KEmoticon*>(c.scene->FindObject(raceid::EmoticonId(car, slot)));
    }
    void Relay(u8 id) {
        std::vector<u8> p(14, 0);
        p[0] = 14;
        p[1] = id;
        c.Deliver(GameMessage::EmoticonRelay, p);
    }
    DisplayRace c{{0, 1, 2}, 1};
};

TEST_F(Emoticons, SeenWithinSixThousandUnitsAtTheFirstUpdate) {
    c.Car(0)->position[0] = 0.0f;
    c.Car(0)->position[2] = 0.0f;
    c.Car(1)->position[0] = 6000.0f;  // the own car: at the limit
    c.Car(1)->position[2] = 0.0f;
    c.Car(1)->position[1] = 900.0f;   // height does not count
    c.Car(2)->position[0] = 0.0f;
    c.Car(2)->position[2] = 6000.1f;
    KEmoticon& e = Of(0, 0);
    Relay(e.Id());
    EXPECT_EQ(e.ShowStateByte(), KEmoticon::kRequested);
    e.Update(0.04f);
    EXPECT_EQ(e.ShowStateByte(), KEmoticon::kShowing);
    EXPECT_EQ(std::vector<int>({e.SeenBy(0), e.SeenBy(1), e.SeenBy(2)}), (std::vector<int>{1, 1, 0}));
    c.Car(2)->position[2] = 10.0f;  // coming closer later changes nothing
    e.Update(0.04f);
    EXPECT_EQ(e.SeenBy(2), 0);
}

TEST_F(Emoticons, AShowingWithoutPictureStillRunsItsThreeSeconds) {
    KEmoticon& e = Of(0, 0);
    ASSERT_EQ(e.Image(), nullptr);  // the test's cache is empty
    Relay(e.Id());
    int steps = 0;
    while (e.ShowStateByte() != KEmoticon::kOver && steps < 200) {
        e.Update(0.04f);
        ++steps;
    }
    EXPECT_EQ(steps, 1 + 76);  // the start, then 3.0 s: 75 steps of 0.04 sum to just under it
    e.Update(0.04f);  // over: the clocks go back to 0
    EXPECT_EQ(e.ShownTime(), 0.0f);
    // A relay during a showing restarts nothing but the sound.
    Relay(e.Id());
    e.Update(0.04f);
    for (int i = 0; i < 30; ++i) e.Update(0.04f);
    EXPECT_NEAR(e.ShownTime(), 1.2f, 1e-4f);
    Relay(e.Id());
    e.Update(0.04f);
    EXPECT_NEAR(e.ShownTime(), 1.2f, 1e-4f);
    EXPECT_EQ(e.ShowStateByte(), KEmoticon::kShowing);
}

// With its picture in the cache: the first frame's sound for the cars that
// see it, the picture beside the owner, 60 up, at constant size.
TEST(EmoticonPicture, SoundAndPictureForTheCarsInRange) {
    for (const char* sound : {"smile.wav", "..\\lobby_car.wav", "a/smile.wav"}) {
        SCOPED_TRACE(sound);
        const bool safe = std::strcmp(sound, "smile.wav") == 0;
        KSprite picture;
        {
            fixtures::NriArchive a;
            a.palette = std::vector<std::uint32_t>(256, 0xFFFFFF);
            a.frames = {fixtures::MarkedImage(8, 8, 1, 2, 1)};
            fixtures::NriAnimation anim{"0", {}};
            for (int k = 0; k < 2; ++k) {
                fixtures::NriAnimFrame f;
                f.value = 30;  // shorter than a step: one frame a step at most
                f.parts = {{0, 0, 0, 0}};
                anim.frames.push_back(f);
            }
            anim.frames[0].tail = sound;
            a.animations.push_back(anim);
            const std::string bytes = fixtures::NriFile(a);
            ASSERT_TRUE(picture.LoadBytes("emot0001.nri", reinterpret_cast<const u8*>(bytes.data()), bytes.size(), nullptr, 0));
        }
        struct Case {
            float ownX;
            bool seen;
        };
        for (const Case k : {Case{6000.0f, true}, Case{6000.1f, false}}) {
            DisplayRace c;
            // The catalogue knows emoticon 1; its picture is in the cache.
            c.m.info = std::make_unique<KInfoDatabase>();
            fixtures::EmoticonSetRecord set{1, "Basic", 1, {{1, 0, 0, "EMOT_NAME_0001", ""}}};
            const std::string raw = fixtures::InfoRaw(4, "1.0", 1, fixtures::EmoticonSetBytes(set));
            ASSERT_TRUE(c.m.info->LoadRaw(KInfoDatabase::kEmoticons, reinterpret_cast<const u8*>(raw.data()), raw.size()));
            c.m.emoticons = std::make_unique<CEmoticonCache>(EmoticonLoader{[&](const char*, bool, bool*) { return &picture; },
                                                                            [](KSprite*) {}});
            c.m.emoticons->Acquire("emot0001.nri", 1, 1);
            c.m.title->roomSlots[0].emoticons[0] = 1;
            c.Start();
            c.Sounds();
            c.Car(0)->position[0] = c.Car(0)->position[2] = 0.0f;
            c.Car(1)->position[0] = k.ownX;
            c.Car(1)->position[2] = 0.0f;
            auto& e = *static_cast<KEmoticon*>(c.scene->FindObject(raceid::EmoticonId(0, 0)));
            ASSERT_EQ(e.Image(), &picture);
            std::vector<u8> relay(14, 0);
            relay[0] = 14;
            relay[1] = e.Id();
            c.Deliver(GameMessage::EmoticonRelay, relay);
            e.Update(0.04f);
            // A sound name from the picture file is a plain name of the emoticon
            // sound folder: one that leaves it plays nothing.
            const std::vector<std::string> s = c.Sounds();
            EXPECT_EQ(s.size(), k.seen && safe ? 1u : 0u) << k.ownX;
            if (k.seen && safe) {
                EXPECT_EQ(s[0], "smile.wav");
            }
            // A camera 400 behind the owner, looking along +z: the picture is
            // queued for this client only when its car saw the showing begin.
            KViewport view;
            view.position[0] = 0.0f;
            view.position[1] = 60.0f;
            view.position[2] = -400.0f;
            view.UpdateView();
            e.Render(&view);
            ASSERT_EQ(view.QueueCount(), k.seen ? 1 : 0) << k.ownX;
            if (k.seen) {
                EXPECT_EQ(view.QueueItem(0).flags, 16u);  // at constant size
            }
            e.Update(0.04f);
            e.Update(0.04f);
            EXPECT_EQ(e.FrameIndex(), 1);  // one frame a step, then the last stays
            c.m.emoticons->Clear();
        }
    }
}

TEST_F(Emoticons, AnEmptySlotNeverReacts) {
    KEmoticon& e = Of(0, 1);  // slot 1 holds nothing: type -1
    EXPECT_EQ(e.Type(), KEmoticon::kNone);
    Relay(e.Id());
    e.Update(0.04f);
    EXPECT_EQ(e.SeenBy(0), 0);
}

}  // namespace
