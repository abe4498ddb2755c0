/*
 * Checks what race setup makes of the seed, the map and the room, how the camera moves, and the
 * matrix and vector helpers. A setup case fills the Client's room and slots before it calls
 * Start(), because the accepted join delivered there builds the cars; it then compares them with
 * the map's own start points and angles. The camera cases call the camera's Update() themselves
 * instead of Step(), so the race frame is whatever they set, or stays at 0.
 */
#include "race/camera/KCamera.h"
#include "race/car/KCar_Battle.h"
#include "race/car/KCar_Soccer.h"
#include "race/math/KMatrix4.h"
#include "race/math/KVector2.h"
#include "race/math/KVector3.h"
#include "race/setup/CRaceSetup.h"
#include "race/world/KC3DObject.h"
#include "engine/graphics/KMap.h"
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace racetest;

namespace {

TEST(Setup, StartPermutationsFromTheSeed) {
    struct Case {
        u32 seed;
        int n;
        std::vector<int> order;
    };
    // Reading the first row: with seed 1 and three players, the first car gets start point 1, the
    // second 0 and the third 2. A seed of 0 must still shuffle, and a lone player can only get
    // point 0.
    for (const Case& k : {Case{1, 3, {1, 0, 2}}, Case{12345, 4, {2, 3, 0, 1}}, Case{0, 8, {3, 5, 1, 2, 6, 4, 7, 0}},
                          Case{99, 1, {0}}}) {
        StartOrder order(k.seed, k.n);
        std::vector<int> got;
        for (int i = 0; i < k.n; ++i) got.push_back(order.At(i));
        EXPECT_EQ(got, k.order) << k.seed;
    }
    // A car beyond the counted players takes the start point of its own index.
    EXPECT_EQ(StartOrder(1, 3).At(4), 4);
}

// The permutation is indexed by a car's rank among the taken slots, not by its slot number. Slots
// 0, 2 and 5 have ranks 0, 1 and 2, so slot 2 takes start point 0 and slot 5 takes point 2; slot 5
// used as an index would lie beyond the three counted players.
TEST(Setup, RaceCarsTakeThePermutationInSlotOrder) {
    Client c({0, 2, 5}, 0, 1);
    c.Start();
    const KMap* map = c.scene->Map();
    ASSERT_NE(map, nullptr);
    const int expect[3] = {1, 0, 2};  // seed 1, three players
    int m = 0;
    for (u8 slot : {0, 2, 5}) {
        const KCar* car = c.Car(slot);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->position[0], map->startPoints[expect[m]][0]) << int(slot);
        EXPECT_EQ(car->position[2], map->startPoints[expect[m]][2]) << int(slot);
        EXPECT_FLOAT_EQ(car->rotation[1], map->lineAngles[0]);  // through "%f"
        ++m;
    }
}

// The map's mode byte builds the world, the room's game mode sets the rules
// the race plays by; a room of one mode on a map of another keeps both.
TEST(Setup, TheMapsModeBuildsTheWorldTheRoomsModeSetsTheRules) {
    struct Case {
        const char* map;
        GameMode room;
        GameMode world;
        const KRuntimeClass* car;
        float coolDown;
        bool ball;
    };
    // The last row separates the two sources: a Battle room on a race map gets Battle's 4 second
    // cool-down, but the plain KCar and no ball, as the map asks.
    const Case cases[] = {
        {"track01", GameMode::Race, GameMode::Race, &KCar::classRecord, 2.0f, false},
        {"soccer01", GameMode::Soccer, GameMode::Soccer, &KCar_Soccer::classRecord, 2.0f, true},
        {"battle01", GameMode::Battle, GameMode::Battle, &KCar_Battle::classRecord, 4.0f, false},
        {"track01", GameMode::Battle, GameMode::Race, &KCar::classRecord, 4.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.map);
        Client c({0, 1}, 0, 7, k.map);
        c.m.room.gameMode = k.room;
        c.Start();
        EXPECT_EQ(c.scene->Rules().mode, k.room);
        EXPECT_EQ(c.scene->World().mode, k.world);
        EXPECT_EQ(c.scene->Rules().itemCoolDown, k.coolDown);
        ASSERT_NE(c.Car(0), nullptr);
        // Runtime classes are compared by the address of their record, so the exact class is
        // required and a related one does not pass.
        EXPECT_EQ(c.Car(0)->GetRuntimeClass(), k.car);
        EXPECT_EQ(c.scene->FindObject(raceid::kBall) != nullptr, k.ball);
        // A reset goes back to the race's rules.
        c.scene->Reset();
        EXPECT_EQ(c.scene->Rules().mode, GameMode::Race);
        EXPECT_EQ(c.scene->World().mode, GameMode::Race);
    }
}

TEST(Setup, SoccerCarsTakeTheirTeamsStartPoints) {
    Client c({0, 1, 2}, 0, 7, "soccer01");
    c.m.room.gameMode = GameMode::Soccer;
    c.m.title->roomSlots[0].team = 1;
    c.m.title->roomSlots[1].team = 0;
    c.m.title->roomSlots[2].team = 1;
    c.Start();
    const KMap* map = c.scene->Map();
    ASSERT_NE(map, nullptr);
    // Each team has its own run of start points, team 0 from 0 and team 1 from 4, filled in slot
    // order. Slots 0 and 2 are team 1 and get 4 and 5; slot 1, alone in team 0, gets 0.
    const int expect[3] = {4, 0, 5};
    for (u8 slot = 0; slot < 3; ++slot) {
        const KCar* car = c.Car(slot);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->position[0], map->startPoints[expect[slot]][0]);
        EXPECT_EQ(car->Player().startIndex, static_cast<u32>(expect[slot]));
        // The heading follows the team as well: line angle 0 for slot 1, line angle 1 for the
        // other two.
        EXPECT_FLOAT_EQ(car->rotation[1], map->lineAngles[slot == 1 ? 0 : 1]);
    }
    EXPECT_NE(c.scene->FindObject(raceid::kBall), nullptr);
}

TEST(Setup, TheRoomSlotNumberIsNeverAnIndex) {
    Client c({3}, 3);
    c.m.title->roomSlots[3].number = 4000;  // a stray u16 from the lobby
    c.m.title->roomSlots[3].emoticons[0] = 255;  // a real emoticon id, not "none"
    c.Start();
    KCar* car = c.Car(3);
    ASSERT_NE(car, nullptr);
    // Frame records are indexed by car id, here slot 3, so the start position must be there
    // whatever number the lobby sent.
    EXPECT_EQ(+c.history->FindFrame(0)->car[3].x, car->position[0]);
    EXPECT_EQ(c.history->FindFrame(0)->car[3].state, 1);
    EXPECT_EQ(car->Slots().emoticon[0], 255);
    // The fixture fills unused emoticons with -1, which reads back as 0xFFFF in 16 bits. That
    // keeps 255 free as an id, although for items 255 is the empty mark.
    EXPECT_EQ(car->Slots().emoticon[1], 0xFFFF);
}

TEST(Camera, IntroTimedByTheRaceFrame) {
    Client c({0}, 0);
    c.Start();
    KCamera* cam = c.scene->Camera();
    KCar* car = c.Car(0);
    ASSERT_TRUE(cam && car && cam->Target() == car);
    const float theta = car->rotation[1];
    // Puts the race at a frame, updates the camera once, and returns its ground distance from the
    // car and its turn relative to the car's heading. Jumping from 51 to 150 with a single update
    // shows that the orbit angle comes from the frame number, not from the count of updates.
    auto at = [&](u32 frame) {
        c.m.frameNumber = frame;
        cam->Update(0.04f);
        const float dx = cam->position[0] - car->position[0], dz = cam->position[2] - car->position[2];
        return std::pair{std::sqrt(dx * dx + dz * dz), cam->rotation[1] - theta};
    };
    // At 0.04 s a frame, the orbit starts after frame 50 (2 s) and has gone round by frame 150 (6
    // s). From 151 the camera is behind the car again and closing in from 500, until mode 1 takes
    // over at frame 176.
    auto [d50, a50] = at(50);
    EXPECT_FLOAT_EQ(d50, 500.0f);
    EXPECT_EQ(a50, 0.0f);
    auto [d51, a51] = at(51);
    EXPECT_GT(a51, 0.0f);
    auto [d150, a150] = at(150);
    EXPECT_GT(a150, 6.2f);  // the last orbit step, a whole turn but for rounding
    EXPECT_EQ(cam->Mode(), 0);
    auto [d151, a151] = at(151);
    EXPECT_EQ(a151, 0.0f);
    EXPECT_LT(d151, 500.0f);
    auto [d175, a175] = at(175);
    EXPECT_GT(d175, 319.99f);
    EXPECT_EQ(cam->Mode(), 0);  // t just below 7
    at(176);
    EXPECT_EQ(cam->Mode(), 1);
    EXPECT_FLOAT_EQ(cam->position[1], 300.0f);
    (void)d51;
    (void)d150;
    (void)a175;
}

TEST(Camera, RearViewAndFinishOrbit) {
    Client c({0}, 0);
    c.Start();
    KCamera* cam = c.scene->Camera();
    const float theta = c.Car(0)->rotation[1];
    cam->SetRearView(true);
    // The race frame stays at 0 throughout this case, so these moves advance by the Update() calls
    // alone. Ten of them are enough to complete the half turn.
    for (int i = 0; i < 10; ++i) cam->Update(0.04f);
    EXPECT_FLOAT_EQ(cam->rotation[1], theta + 3.14159265f);
    cam->SetRearView(false);
    cam->Update(0.04f);
    // Leaving the rear view passes through mode 7 first; mode 1 is back by the sixth update.
    EXPECT_EQ(cam->Mode(), 7);
    for (int i = 0; i < 5; ++i) cam->Update(0.04f);
    EXPECT_EQ(cam->Mode(), 1);
    cam->SetMode(5);
    // 500 updates make 20 s, after which the camera must stand half a turn from the car's heading,
    // 500 away.
    for (int i = 0; i < 500; ++i) cam->Update(0.04f);
    EXPECT_FLOAT_EQ(cam->rotation[1], theta + 3.14159265f);
    const float dx = cam->position[0] - c.Car(0)->position[0], dz = cam->position[2] - c.Car(0)->position[2];
    EXPECT_FLOAT_EQ(std::sqrt(dx * dx + dz * dz), 500.0f);
    // Without a target, Update() must neither fail nor move the camera along x.
    cam->SetTarget(nullptr);
    const float before = cam->position[0];
    cam->Update(0.04f);
    EXPECT_EQ(cam->position[0], before);
}

TEST(Math, RotationsTransformsAndVectors) {
    KMatrix4 m;
    for (s8 axis : {1, 5, -1}) {
        KMatrix4::MakeRotation(&m, 0.5f, axis);
        EXPECT_FLOAT_EQ(m.m[2], -std::sin(0.5f)) << int(axis);
        EXPECT_FLOAT_EQ(m.m[8], std::sin(0.5f));
    }
    // The identity except for a last element of 2, so the transformed w is 2. TransformCoord must
    // divide by it, which turns (2, 4, 6) into (1, 2, 3).
    m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
    KVector3 v, out;
    v.Set(2, 4, 6);
    KVector3::TransformCoord(&out, &v, &m);
    EXPECT_EQ(+out.x, 1.0f);
    EXPECT_EQ(+out.z, 3.0f);
    v.Set(3, 0, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // A zero vector has no length to divide by. It must stay zero, as a NaN would fail the
    // comparison below.
    v.Set(0, 0, 0);
    v.Normalize();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(Distance2D(0, 0, 3, 4), 5.0f);
    KC3DObject* o = nullptr;
    struct Plain : KC3DObject {
        void Update(float) override {}
        void Render(KViewport*) override {}
        void OnEvent(const char*, const char*) override {}
    } plain;
    o = &plain;
    // Only a position is given, so the id and radius read back below are the defaults, 255 and 0.
    o->Create("*pos 10 0 -20");
    EXPECT_EQ(o->position[2], -20.0f);
    EXPECT_EQ(o->Id(), 255);
    EXPECT_EQ(o->radius, 0.0f);
}

}  // namespace
