// The car: bonuses, driving, laps and the finish, hit reactions, collision,
// ranking and the own input.
#include "engine/graphics/KMap.h"
#include "race/car/CCarPhysics.h"
#include "race/display/KUI.h"
#include "race/camera/KCamera.h"
#include "race/items/KItem.h"
#include "engine/util/FormatTemp.h"
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace racetest;

namespace {

// The generated track's lower straight, where the start and finish are.
constexpr float kStraightZ = -fixtures::TrackLayout::kRadius;

// Racing from frame 0 with the controls on, the own keys read from keys.
void RaceWithKeys(Client& c, u8* keys) {
    c.Start();
    c.m.carStateReportOn = 1;
    c.input->SetKeySource(keys);
}

TEST(Car, BonusesFromTheStatsByte) {
    struct Case {
        u8 stats;
        float handling, accel;
    };
    for (const Case& k : {Case{0x00, 0.0f, 0.0f}, Case{0x66, 0.0f, 0.0f}, Case{0xFF, 2.15f, 0.045f},
                          Case{0x1E, 1.9f, -0.025f}}) {
        float h = -9, a = -9;
        KCar::BonusFromStats(k.stats, &h, &a);
        EXPECT_EQ(h, k.handling) << int(k.stats);
        EXPECT_EQ(a, k.accel) << int(k.stats);
    }
}

struct DriveTest : ::testing::Test {
    Client c{{0}, 0};
    KCar* car = nullptr;
    void SetUp() override {
        c.Start();
        car = c.Car(0);
        ASSERT_NE(car, nullptr);
    }
    CarFrameState Drive(CarFrameState s, u8 input) {
        car->DriveStep(&s, input, &car->CarRecord(), c.m.frameNumber, 0.04f);
        return s;
    }
    CarFrameState At(float x, float z, float vx, float vz) {
        CarFrameState s;
        s.x = x;
        s.z = z;
        s.vx = vx;
        s.vz = vz;
        s.heading = std::atan2(vx, vz == 0.0f && vx == 0.0f ? 1.0f : vz);
        s.state = 1;
        return s;
    }
};

TEST_F(DriveTest, TurnRateDecaysClampsAndStopsWithTheCar) {
    CarFrameState s = At(0, kStraightZ, 0, 0);
    s.vx = 100.0f;
    s.heading = 1.5707964f;
    s.turnRate = 0.01f;
    s = Drive(s, 0);
    EXPECT_GT(+s.turnRate, 0.0f);
    s = Drive(s, 0);
    EXPECT_EQ(+s.turnRate, 0.0f);
    s.turnRate = 0.2f;
    s = Drive(s, 0x04);
    EXPECT_EQ(+s.turnRate, 0.17453292f);
    CarFrameState spin = At(0, kStraightZ, 300, 0);
    spin.state = 6;
    const CarFrameState out = Drive(spin, 0x01);
    EXPECT_EQ(+out.vx, 0.0f);
    EXPECT_EQ(+out.vz, 0.0f);
    EXPECT_EQ(+out.x, 0.0f);
    EXPECT_EQ(+out.z, kStraightZ);
}

TEST_F(DriveTest, RoughGroundHoldsNinetyPercentOfTopSpeed) {
    const float vmax = CCarPhysics::TopSpeed(&car->CarRecord());
    // The lawn verge below the lower straight.
    CarFrameState s = At(0, kStraightZ - 360.0f, vmax, 0);
    s.heading = 1.5707964f;
    for (int i = 0; i < 20; ++i) s = Drive(s, 0x01);
    ASSERT_EQ(car->GroundCode(), 0x3C);
    EXPECT_LE(std::sqrt(s.vx * s.vx + s.vz * s.vz), 0.9f * vmax * 1.0001f);
}

// A car that leaves the road onto the lawn beside it is slowed there (to
// 90 % of its top speed) and drives back onto the road, without touching a
// wall: off the lower straight to the right, around the bend on the outer
// lawn, back in the bend. On the road it gains its top speed again.
TEST_F(DriveTest, OffTheRoadTheLawnSlowsTheCarAndItDrivesBack) {
    const float vmax = CCarPhysics::TopSpeed(&car->CarRecord());
    auto speed = [](const CarFrameState& t) { return std::sqrt(t.vx * t.vx + t.vz * t.vz); };
    // At top speed on the lower straight, pointing off it to the right.
    const float off = 0.2f;
    CarFrameState s = At(-fixtures::TrackLayout::kStraightHalf, kStraightZ, vmax * std::sin(1.5707964f + off), vmax * std::cos(1.5707964f + off));
    const u8 throttle = 0x01, left = 0x08;
    for (int i = 0; i < 60 && car->GroundCode() != 0x3C; ++i) s = Drive(s, throttle);
    ASSERT_EQ(car->GroundCode(), 0x3C) << s.x << "," << s.z;
    s = Drive(s, throttle | left);
    EXPECT_EQ(car->GroundCode(), 0x3C);
    EXPECT_NEAR(speed(s), 0.9f * vmax, 0.001f * vmax);  // slowed, not stopped
    // Left, back onto the road.
    for (int i = 0; i < 80 && car->GroundCode() == 0x3C; ++i) s = Drive(s, throttle | left);
    EXPECT_EQ(car->GroundCode(), fixtures::TrackLayout::kRoad) << s.x << "," << s.z;
    EXPECT_NE(car->EventEffect().Type(), 9);  // no crash on the way
    EXPECT_NE(car->EventEffect().Type(), 10);
    for (int i = 0; i < 10; ++i) s = Drive(s, throttle);
    EXPECT_EQ(car->GroundCode(), fixtures::TrackLayout::kRoad) << s.x << "," << s.z;
    EXPECT_GT(speed(s), 0.95f * vmax);
}

// Head-on against the barrier the throttle alone leaves the car at a
// standstill (the slide of a tiny rest is the rest turned back), but
// steering turns it away, throttle held, and it drives off.
TEST_F(DriveTest, AgainstTheBarrierTheCarTurnsAwayUnderThrottle) {
    using L = fixtures::TrackLayout;
    auto speed = [](const CarFrameState& t) { return std::sqrt(t.vx * t.vx + t.vz * t.vz); };
    CarFrameState s = At(0, -L::kRadius - L::kVergeHalf + 180.0f, 0, -600);
    for (int i = 0; i < 40; ++i) s = Drive(s, 0x01);
    EXPECT_LT(speed(s), 20.0f);
    EXPECT_GT(+s.z, -L::kRadius - L::kVergeHalf + 40.0f);  // held off by the barrier
    const float stuckX = s.x, stuckZ = s.z;
    for (int i = 0; i < 80; ++i) s = Drive(s, 0x01 | 0x08);
    EXPECT_GT(std::hypot(s.x - stuckX, s.z - stuckZ), 100.0f);
    EXPECT_EQ(car->GroundCode(), 0x3C);
}

// The own car, throttle held from its start spot, runs straight on into the
// curved barrier of the first bend; then the player steers away from it
// (left, into the bend) with the throttle held. Pressed against the barrier
// the car stands while it turns, and it leaves the barrier within a few
// seconds of race time: with the wheel held, and when the player straightens
// once the car points away, all the way back onto the road. The keys go
// through the input device and every step is the client's GAME step.
TEST(Barrier, TheOwnCarSteersOffTheCurvedBarrierUnderThrottle) {
    using L = fixtures::TrackLayout;
    struct Case {
        const char* name;
        bool straighten;  // release the wheel once the car points away from the barrier
    };
    for (const Case& k : {Case{"the wheel held", false}, Case{"turned away, then straight on", true}}) {
        SCOPED_TRACE(k.name);
        Client c({0, 1}, 0);
        u8 keys[256] = {};
        RaceWithKeys(c, keys);
        keys[CInputDevice::kUp] = 1;
        KCar* car = c.Car(0);
        auto step = [&] {
            c.input->Poll(40);
            c.Step();
        };
        auto crashed = [car] { return car->EventEffect().Type() == 9 || car->EventEffect().Type() == 10; };
        int frames = 0;
        while (!crashed() && frames < 200) {
            step();
            ++frames;
        }
        ASSERT_TRUE(crashed()) << car->position[0] << "," << car->position[2];
        ASSERT_GT(car->position[0], L::kStraightHalf);  // in the bend
        ASSERT_GT(L::CentrelineDistance(car->position[0], car->position[2]), L::kVergeHalf - KCar::kRadius - 20.0f);

        // Clear of the barrier: 100 units of lawn between it and the car.
        auto gap = [car] {
            return L::kVergeHalf - L::CentrelineDistance(car->position[0], car->position[2]) - KCar::kRadius;
        };
        int leftAt = -1, onRoadAt = -1;
        for (int f = 1; f <= 250 && onRoadAt < 0; ++f) {
            // Away from the outer barrier of the bend: towards the bend's centre.
            const float cx = L::kStraightHalf - car->position[0], cz = -car->position[2];
            const float heading = car->rotation[1];
            const float away = (std::sin(heading) * cx + std::cos(heading) * cz) / std::hypot(cx, cz);
            keys[CInputDevice::kLeft] = !k.straighten || away < 0.5f;
            step();
            if (leftAt < 0 && gap() >= 100.0f) leftAt = f;
            if (L::CentrelineDistance(car->position[0], car->position[2]) < L::kRoadHalf) onRoadAt = f;
        }
        EXPECT_GT(leftAt, 0);
        EXPECT_LE(leftAt, 125);  // 5 s
        if (k.straighten) {
            EXPECT_GT(onRoadAt, 0);
            EXPECT_LE(onRoadAt, 150);
        }
    }
}

TEST_F(DriveTest, AStoppedCarReversesOnlyAfterTheBrakeIsPressedAgain) {
    CarFrameState s = At(0, kStraightZ, 20, 0);
    s.heading = 1.5707964f;
    for (int i = 0; i < 10; ++i) s = Drive(s, 0x02);
    EXPECT_EQ(+s.vx, 0.0f);
    EXPECT_EQ(s.flags & 1, 0);  // braked to rest, the key still held
    s = Drive(s, 0x02);
    EXPECT_EQ(s.flags & 1, 0);
    s = Drive(s, 0x00);  // released: the brake is gone
    s = Drive(s, 0x02);  // pressed again: reversing, thrust backwards at once
    EXPECT_EQ(s.flags & 1, 1);
    EXPECT_LT(+s.vx, 0.0f);
}

TEST_F(DriveTest, AWallHitMovesTheFreeFractionAndStartsTheBigCrash) {
    // Into the inner barrier at 2000 units per second: 80 per step.
    using L = fixtures::TrackLayout;
    const float start = -L::kRadius + L::kVergeHalf - 60.0f;
    CarFrameState s = At(0, start, 0, 2000);
    s.heading = 0.0f;
    car->SetState(1);
    s = Drive(s, 0);
    EXPECT_LT(+s.z, start + 80.0f);
    EXPECT_EQ(car->EventEffect().Type(), 9);
    EXPECT_LE(std::sqrt(s.vx * s.vx + s.vz * s.vz), 1000.0f);
}

TEST(Collision, EqualMassesExchangeHalfTheirClosingSpeed) {
    const float pa[2] = {0, 0}, da[2] = {10, 0}, pb[2] = {100, 0}, db[2] = {-10, 0};
    float outA[2], outB[2];
    const float t = MovingCircleHit(pa, da, 48, 1000, outA, pb, db, 48, 1000, outB);
    ASSERT_LT(t, 1.0f);
    EXPECT_EQ(outA[0] / 0.04f, -125.0f);
    EXPECT_EQ(outB[0] / 0.04f, 125.0f);
    const float far[2] = {1000, 0};
    EXPECT_EQ(MovingCircleHit(pa, da, 48, 1000, outA, far, db, 48, 1000, outB), 1.0f);
}

TEST(Collision, AnItemContactKeepsTheVelocityAndIsReportedOnce) {
    Client c({0, 1}, 0);
    c.Start();
    KItem* bomb = static_cast<KItem*>(c.scene->FindObject(raceid::ItemId(0, 0)));
    bomb->Create("*id 8 *type 1");
    bomb->armed = 1;
    bomb->position[0] = 300.0f;
    bomb->position[2] = kStraightZ;
    KCar* other = c.Car(1);
    CarFrameState s;
    s.vx = 2000.0f;
    s.state = 1;
    const float p[3] = {200, 0, kStraightZ}, d[3] = {80, 0, 0};
    float slide[2];
    u32 hit = 0;
    const float t = c.scene->SweepCar(other, p, &s, d, 48, c.m.frameNumber, slide, 0.04f, &hit);
    EXPECT_LT(t, 1.0f);
    EXPECT_EQ(hit, CGameScene::kObjectHit);
    EXPECT_EQ(+s.vx, 2000.0f);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 1u);
    EXPECT_EQ(bomb->armed, 0);
    c.scene->SweepCar(other, p, &s, d, 48, c.m.frameNumber, slide, 0.04f, &hit);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 1u);
}

TEST(Car, LapsTheFinishAndTheFinalLapMusicOnce) {
    Client c({0, 1}, 0);
    c.m.settings.musicOn = 1;
    c.Start();
    KCar* car = c.Car(0);
    KCar* other = c.Car(1);
    CGameScene& scene = *c.scene;
    // A move across the finish line at x = 0 on the lower straight.
    auto move = [&](KCar* k, float a, float b) {
        k->SetLastPosition(a, kStraightZ);
        k->position[0] = b;
        k->position[2] = kStraightZ;
        k->TrackProgress();
    };
    move(car, 10, -10);  // backwards over the line
    EXPECT_EQ(car->Crossings(), -1);
    move(car, -10, 10);  // forward again: no lap
    EXPECT_EQ(car->Crossings(), 0);
    EXPECT_EQ(car->LapsCounted(), 0);
    for (int lap = 1; lap <= 3; ++lap) move(car, -10, 10);
    EXPECT_EQ(car->LapsCounted(), 3);
    EXPECT_EQ(scene.finalLapPlayed, 1);
    move(other, -10, 10);
    move(other, -10, 10);
    move(other, -10, 10);  // the other car's final lap changes nothing more
    move(car, -10, 10);    // the fourth forward crossing finishes
    EXPECT_EQ(car->State(), 11);
    move(car, -10, 10);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::CarFinished)).size(), 1u);
    EXPECT_EQ(c.scene->Camera()->Mode(), 5);
    EXPECT_EQ(c.m.carStateReportOn, 0u);
}

TEST(Car, HitReactionsByItemAndShield) {
    struct Case {
        u8 item, state, expect;
    };
    for (const Case& k : {Case{128, 30, 7}, Case{1, 30, 1}, Case{1, 1, 6}, Case{2, 1, 6}, Case{1, 11, 11}}) {
        Client c({0, 1}, 0);
        c.Start();
        c.scene->FindObject(raceid::ItemId(1, 0))->Create(FormatTemp("*id 12 *type %d", k.item));
        KCar* car = c.Car(0);
        car->SetState(k.state);
        car->OnEvent("collision", "*guid 12");
        EXPECT_EQ(car->State(), k.expect) << int(k.item) << " " << int(k.state);
    }
    Client c({0}, 0);
    c.Start();
    c.Car(0)->OnEvent("collision", "*guid 130");  // the display, not an item
    EXPECT_EQ(c.Car(0)->State(), 1);
}

TEST(Ranking, FinishTimeThenCrossingsThenAngleThenId) {
    Client c({0, 1, 2, 3, 4}, 0);
    c.Start();
    // Car 0: 3 crossings at angle 0.2; car 1: 2 crossings at 6.1.
    struct Place {
        u8 id;
        s32 crossings;
        float x, z;
    };
    c.Car(0)->SetLapState(3, 3);
    c.Car(1)->SetLapState(2, 2);
    c.Car(2)->SetLapState(2, 2);
    c.Car(3)->SetLapState(0, 0);
    c.Car(4)->SetLapState(0, 0);
    for (u8 id : {0, 1, 2, 3, 4}) {
        c.Car(id)->position[0] = 500.0f;
        c.Car(id)->position[2] = kStraightZ;
    }
    c.Car(1)->position[0] = -500.0f;  // further round the lap than car 2
    c.scene->ComputeRanks();
    EXPECT_EQ(c.scene->GetCarIdAtRank(1), 0);
    EXPECT_EQ(c.scene->GetCarIdAtRank(2), 1);
    EXPECT_EQ(c.scene->GetCarIdAtRank(3), 2);
    EXPECT_EQ(c.scene->GetCarIdAtRank(4), 3);  // a tie: the lower id first
    EXPECT_EQ(c.scene->GetCarIdAtRank(5), 4);
    EXPECT_EQ(c.scene->GetCarIdAtRank(6), 255);
    EXPECT_EQ(c.scene->GetCarAtRank(6), nullptr);
    EXPECT_EQ(c.scene->GetRankOfCar(7), -1);
}

TEST(Input, DrivingBitsOneInputChangeAndTheItemCoolDown) {
    Client c({0, 1}, 0);
    u8 keys[256] = {};
    RaceWithKeys(c, keys);
    keys[CInputDevice::kUp] = 1;
    keys[CInputDevice::kX] = 3;
    c.input->Poll(40);
    EXPECT_EQ(c.input->LastBits(), 0x03);
    EXPECT_EQ(c.history->FindFrame(c.m.frameNumber)->car[0].input, 0x03);
    c.input->Poll(40);
    const auto changes = c.GameSent(ToByte(GameRequest::InputChange));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].payload.size(), 5u);
    EXPECT_EQ(changes[0].payload[4], 0x03);
    // Items: the clock must be strictly above 2.0 s.
    c.Car(0)->Slots().SetItem(0, 2);
    keys[CInputDevice::kA] = 1;
    c.input->Poll(40);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 1u);
    c.Car(0)->Slots().SetItem(1, 2);
    keys[CInputDevice::kA] = 0;
    keys[CInputDevice::kS] = 1;
    for (int i = 0; i < 50; ++i) c.input->Poll(40);  // 2.0 s: not yet above
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 1u);
    c.input->Poll(40);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 2u);
    // An empty emoticon slot sends nothing.
    keys[CInputDevice::k1] = 1;
    c.input->Poll(40);
    EXPECT_TRUE(c.GameSent(ToByte(GameRequest::EmoticonRequest)).empty());
}

// With the race chat open while racing every key counts as up, the emoticon
// keys too; with the race controls off the emoticons go through, chat or not.
TEST(Input, EmoticonKeysWhileTheRaceChatIsOpen) {
    struct Case {
        u32 controls;
        u8 chatOpen;
        std::size_t sent;
    } cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    for (const Case& k : cases) {
        Client c({0, 1}, 0);
        c.Start();
        c.Car(0)->Slots().SetEmoticon(2, 5);
        c.m.carStateReportOn = k.controls;
        c.m.raceChatOpen = k.chatOpen;
        u8 keys[256] = {};
        c.input->SetKeySource(keys);
        keys[CInputDevice::k1 + 2] = 1;  // the key 3
        c.input->Poll(40);
        const auto sent = c.GameSent(ToByte(GameRequest::EmoticonRequest));
        ASSERT_EQ(sent.size(), k.sent) << k.controls << int(k.chatOpen);
        if (k.sent) {
            EXPECT_EQ(sent[0].payload[1], raceid::EmoticonId(0, 2));
        }
    }
}

}  // namespace
