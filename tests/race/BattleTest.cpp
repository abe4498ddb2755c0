// Battle: the battle car's energy, hits and game over on two clients of one
// battle; the arena items (giant bomb and dung, no first-place missile) and
// the soccer missile's ball knock.
#include "engine/text/KStringTable.h"
#include "engine/util/FormatTemp.h"
#include "race/car/KCar_Battle.h"
#include "race/items/KItem_Battle.h"
#include "race/items/KItem_Soccer.h"
#include "tests/race/ArenaFixture.h"

#include <gtest/gtest.h>

using namespace racetest;

namespace {

constexpr const char* kTexts = "SYSTEM_BOMB_EXPLODE\tbomb %s\nSYSTEM_BATTLE_GAMEOVER\tout %s\n";

// Car 1's item slots hold the given types.
std::function<void(CTitleManager&)> Items(std::initializer_list<u8> types) {
    return [types](CTitleManager& t) {
        int j = 0;
        for (u8 type : types) t.roomSlots[1].items[j++] = type;
    };
}

KItem* ItemOf(Arena& a, int car, int slot) {
    KObject* o = a.c.scene->FindObject(raceid::ItemId(car, slot));
    return o && o->IsKindOf(&KItem::classRecord) ? static_cast<KItem*>(o) : nullptr;
}

// Car 1's item of a slot is dropped far from the cars, then hits car 0.
void Hit(Arena& a, int slot) {
    const u8 id = raceid::ItemId(1, slot);
    a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(14, a.c.m.frameNumber, id, 255, 1000.0f, 1000.0f, 0.0f));
    a.c.Step();
    a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(19, a.c.m.frameNumber, id, 0, 1000.0f, 1000.0f, 0.0f));
    a.c.Step();
}

// Three bomb hits on car 0, applied on car 0's client and on car 1's.
TEST(BattleCar, ThreeBombHitsPutTheCarOutOnBothClients) {
    Arena hit(Mode::Battle, {{0, 0}, {1, 1}}, 0, Items({1, 1, 1}));
    Arena owner(Mode::Battle, {{0, 0}, {1, 1}}, 1, Items({1, 1, 1}));
    for (Arena* a : {&hit, &owner}) a->c.m.strings->LoadText(kTexts);
    hit.c.m.carStateReportOn = 1;
    EXPECT_EQ(hit.c.scene->teamScore[0], 3);
    for (int slot = 0; slot < 3; ++slot)
        for (Arena* a : {&hit, &owner}) Hit(*a, slot);
    for (Arena* a : {&hit, &owner}) {
        KCar_Battle* car = a->Battle(0);
        EXPECT_EQ(car->Energy(), 0);
        EXPECT_EQ(car->State(), 11);
        EXPECT_EQ(a->Battle(1)->HitsScored(), 3);
        EXPECT_EQ(a->c.scene->teamScore[0], 0);
        EXPECT_EQ(a->c.scene->teamScore[1], 3);
        EXPECT_STREQ(a->LastLine(1), "bomb p0");
        EXPECT_STREQ(a->LastLine(), "out p0");
    }
    // Only the hit car's client reports, once a hit, with no payload.
    const auto reports = hit.c.GameSent(ToByte(GameRequest::BattleHitReport));
    EXPECT_EQ(reports.size(), 3u);
    for (const SentFrame& f : reports) EXPECT_TRUE(f.payload.empty());
    EXPECT_TRUE(owner.c.GameSent(ToByte(GameRequest::BattleHitReport)).empty());
    EXPECT_EQ(hit.c.m.carStateReportOn, 0u);  // the own car's controls are off
}

// What one hit costs: a shield stops bombs and missiles but not dung; the
// first-place missile does not exist in the arena.
TEST(BattleCar, WhatAHitCostsByItemAndShield) {
    struct Case {
        u8 type;
        bool shielded;
        s32 energy;
    } cases[] = {
        {KItem::kBomb, false, 2},   {KItem::kBomb, true, 3},    {KItem::kMissile, false, 2},
        {KItem::kMissile, true, 3}, {KItem::kDung, false, 2},   {KItem::kDung, true, 2},
        {KItem::kFirstMissile, false, 3},
    };
    for (const Case& k : cases) {
        Arena a(Mode::Battle, {{0, 0}, {1, 1}}, 0, Items({k.type}));
        if (k.shielded) a.Battle(0)->SetState(30);
        Hit(a, 0);
        EXPECT_EQ(a.Battle(0)->Energy(), k.energy) << int(k.type) << k.shielded;
        EXPECT_EQ(a.Battle(1)->HitsScored(), 3 - k.energy) << int(k.type);
        EXPECT_EQ(a.c.GameSent(ToByte(GameRequest::BattleHitReport)).size(), static_cast<std::size_t>(3 - k.energy));
    }
}

TEST(BattleCar, AHitByALeaverCreditsNobodyAndTheLeaversEnergyLeavesTheScore) {
    Arena a(Mode::Battle, {{0, 0}, {1, 1}, {2, 1}}, 0, Items({1}));
    EXPECT_EQ(a.c.scene->teamScore[1], 6);
    a.c.scene->OnPlayerLeft(1, "%s left");
    EXPECT_EQ(a.c.scene->teamScore[1], 3);
    Hit(a, 0);  // car 1's bomb, its owner gone
    EXPECT_EQ(a.Battle(0)->Energy(), 2);
    EXPECT_EQ(a.c.scene->teamScore[0], 2);
}

// The arena's bomb and dung are giant (120) after set-up and after every
// re-typing; every other type and the race's items keep 30.
TEST(ArenaItems, BombAndDungAreGiant) {
    struct Case {
        Mode mode;
        u8 type;
        float radius;
    } cases[] = {{Mode::Soccer, KItem::kBomb, 120.0f},  {Mode::Soccer, KItem::kDung, 120.0f},
                 {Mode::Battle, KItem::kBomb, 120.0f},  {Mode::Battle, KItem::kDung, 120.0f},
                 {Mode::Battle, KItem::kMissile, 30.0f}, {Mode::Soccer, KItem::kShield, 30.0f}};
    for (const Case& k : cases) {
        Arena a(k.mode, {{0, 0}, {1, 1}}, 0, Items({k.type}));
        KItem* item = ItemOf(a, 1, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsKindOf(k.mode == Mode::Soccer ? &KItem_Soccer::classRecord : &KItem_Battle::classRecord));
        EXPECT_EQ(item->radius, k.radius) << int(k.type);
        item->Create(FormatTemp("*id %d *type %d", item->Id(), KItem::kBooster));
        EXPECT_EQ(item->radius, 30.0f);
        item->Create(FormatTemp("*id %d *type %d", item->Id(), static_cast<int>(k.type)));
        EXPECT_EQ(item->radius, k.radius);
    }
    Client race({0, 1}, 0);
    race.m.title->roomSlots[1].items[0] = KItem::kBomb;
    race.Start();
    EXPECT_EQ(static_cast<KItem*>(race.scene->FindObject(raceid::ItemId(1, 0)))->radius, 30.0f);
}

// A giant bomb nobody touches goes in the step its timer from the drop first
// reaches 30 s, silently, on every client.
TEST(ArenaItems, AnUntouchedGiantBombGoesSilentlyAfter30Seconds) {
    Arena a(Mode::Battle, {{0, 0}, {1, 1}}, 1, Items({KItem::kBomb}));
    KItem* bomb = ItemOf(a, 1, 0);
    a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(14, a.c.m.frameNumber, bomb->Id(), 255, 1000.0f, 1000.0f, 0.0f));
    const std::size_t sentBefore = a.c.net->sent.size();
    float timer = 0.04f;
    int expected = 1;
    while (timer < 30.0f) {
        timer += 0.04f;
        ++expected;
    }
    int steps = 0;
    while (bomb->ItemType() != KItem::kIdle && steps < 1000) {
        a.c.Step();
        ++steps;
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(a.c.history->FindFrame(a.c.m.frameNumber)->item[bomb->Id() - 8].itemState, 4);
    for (std::size_t i = sentBefore; i < a.c.net->sent.size(); ++i)
        EXPECT_NE(a.c.net->sent[i].type, ToByte(GameRequest::ItemEventReport));
    EXPECT_EQ(a.Battle(0)->Energy(), 3);
}

// A car passing 150 units from the bomb's centre touches a giant bomb
// (48 + 120) where a race bomb (48 + 30) would have missed it; the owner's
// client reports it.
TEST(ArenaItems, TheGiantBombIsTouchedFromFarther) {
    Arena a(Mode::Battle, {{0, 0}, {1, 1}}, 1, Items({KItem::kBomb}));
    KItem* bomb = ItemOf(a, 1, 0);
    a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(14, a.c.m.frameNumber, bomb->Id(), 255, 800.0f, 0.0f, 0.0f));
    a.c.Step();
    a.Place(0, 950.0f, -200.0f, 0.0f, 0.0f, 1400.0f);
    for (int i = 0; i < 6; ++i) a.c.Step();
    const std::vector<ItemEvent> sent = ItemReports(a.c);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].state, 19);
    EXPECT_EQ(sent[0].item, bomb->Id());
    EXPECT_EQ(sent[0].target, 0);
}

TEST(ArenaItems, TheFirstPlaceMissileNeverChangesState) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 1, Items({KItem::kFirstMissile}));
    KItem* item = ItemOf(a, 1, 0);
    a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(14, a.c.m.frameNumber, item->Id(), 255, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 100; ++i) a.c.Step();
    EXPECT_EQ(a.c.history->FindFrame(a.c.m.frameNumber)->item[item->Id() - 8].itemState, 14);
    EXPECT_TRUE(ItemReports(a.c).empty());
}

// A soccer missile hitting the ball carrier: the owner's client reports the
// hit, then knocks the ball loose (radius + 36) ahead of the carrier in the
// same frame: from (100, 200), heading 0, radius 72, to (100, 308). A car
// without the ball gets only the hit report.
TEST(ArenaItems, ASoccerMissileKnocksTheBallFromTheCarrier) {
    for (const u8 holding : {1, 0}) {
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 1, Items({KItem::kMissile}));
        a.Place(0, 100.0f, 200.0f, 0.0f, 0.0f, 0.0f);
        if (holding) a.Carry(0);
        const u8 id = raceid::ItemId(1, 0);
        a.c.Deliver(GameMessage::ItemEventRelay, ItemRelay(14, a.c.m.frameNumber, id, 255, 100.0f, -100.0f, 0.0f));
        for (int i = 0; i < 4; ++i) a.c.Step();
        const std::vector<ItemEvent> hits = ItemReports(a.c);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].state, 19);
        EXPECT_EQ(hits[0].target, 0);
        const std::vector<BallStateEvent> knocks = a.BallReports();
        if (!holding) {
            EXPECT_TRUE(knocks.empty());
            continue;
        }
        ASSERT_EQ(knocks.size(), 1u);
        EXPECT_EQ(knocks[0].state, KBall_Soccer::kKnocked);
        EXPECT_EQ(+knocks[0].frame, +hits[0].frame);
        EXPECT_EQ(knocks[0].holder, 0);
        EXPECT_FLOAT_EQ(+knocks[0].x, 100.0f);
        EXPECT_FLOAT_EQ(+knocks[0].z, 308.0f);
        EXPECT_EQ(+knocks[0].heading, 0.0f);
        // The hit report goes first.
        const auto& sent = a.c.net->sent;
        std::size_t hit = sent.size(), knock = sent.size();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].type == ToByte(GameRequest::ItemEventReport)) hit = std::min(hit, i);
            if (sent[i].type == ToByte(GameRequest::BallStateReport)) knock = std::min(knock, i);
        }
        EXPECT_LT(hit, knock);
    }
}

}  // namespace
