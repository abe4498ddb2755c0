// Relayed floats outside the world: a record with a NaN, an infinity, a huge
// value or a place off the track is dropped as if it never came, so the race
// (and what the client reports of its own car) stays what it was.
#include "engine/util/Saturate.h"
#include "race/display/KUI.h"
#include "race/scene/WorldLimits.h"
#include "tests/race/ArenaFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace racetest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(WorldLimits, FollowTheFastestCarAndTheMoversCaps) {
    struct Case {
        float top, car, ball;
    };
    const Case cases[] = {
        {2000.0f, 9600.0f, 9600.0f},  // four times 1.2 x the top speed
        {500.0f, 4000.0f, 4000.0f},   // never below four times the wall's 1000
        {0.0f, 4000.0f, 4000.0f},     // before the set-up
        {kNaN, 4000.0f, 4000.0f},
    };
    for (const Case& c : cases) {
        const WorldLimits w = WorldLimits::ForTopSpeed(c.top);
        EXPECT_EQ(w.carSpeed, c.car) << c.top;
        EXPECT_EQ(w.ballSpeed, c.ball) << c.top;
        EXPECT_GE(w.ballSpeed, WorldLimits::kBallCap);
    }
}

TEST(WorldLimits, AdmitFiniteRecordsInsideTheGridOnly) {
    const WorldLimits w = WorldLimits::ForTopSpeed(2000.0f);
    struct Case {
        const char* what;
        float x, z, heading, vx, vz;
        bool admitted;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 0, 0, 0, true},
        {"on the grid's edge", 15360, -15360, -65536, 0, 0, true},
        {"at the speed limit", 0, 0, 0, 9600, 0, true},
        {"off the grid", 15361, 0, 0, 0, 0, false},
        {"far off", 0, -3e38f, 0, 0, 0, false},
        {"x NaN", kNaN, 0, 0, 0, 0, false},
        {"x infinite", kInf, 0, 0, 0, 0, false},
        {"z minus infinite", 0, -kInf, 0, 0, 0, false},
        {"heading NaN", 0, 0, kNaN, 0, 0, false},
        {"heading huge", 0, 0, 3e38f, 0, 0, false},
        {"heading past the limit", 0, 0, 65537, 0, 0, false},
        {"vx infinite", 0, 0, 0, kInf, 0, false},
        {"vz NaN", 0, 0, 0, 0, kNaN, false},
        {"too fast on each axis", 0, 0, 0, 7000, 7000, false},
        {"too fast", 0, 0, 0, 0, 1e6f, false},
    };
    for (const Case& c : cases) {
        CarStateEvent car;
        car.x = c.x, car.z = c.z, car.heading = c.heading, car.vx = c.vx, car.vz = c.vz;
        EXPECT_EQ(w.Admits(car), c.admitted) << "car " << c.what;
        BallStateEvent ball;
        ball.x = c.x, ball.z = c.z, ball.heading = c.heading, ball.vx = c.vx, ball.vz = c.vz;
        EXPECT_EQ(w.Admits(ball), c.admitted) << "ball " << c.what;
        ItemEvent item;
        item.x = c.x, item.z = c.z, item.heading = c.heading;
        const bool placeAndHeading = std::fabs(c.x) <= 15360 && std::fabs(c.z) <= 15360 && std::fabs(c.heading) <= 65536;
        EXPECT_EQ(w.Admits(item), placeAndHeading) << "item " << c.what;
    }
    for (float push : {kNaN, kInf, -kInf, 3e38f, 120001.0f}) {
        BallStateEvent ball;
        ball.push = push;
        EXPECT_FALSE(w.Admits(ball)) << push;
    }
    BallStateEvent shot;
    shot.push = 4800.0f / 0.04f;
    EXPECT_TRUE(w.Admits(shot));
}

// Two clients of one race, one of them sent the hostile record: both keep
// the same history, byte for byte, from the record's frame (3) on.
bool SameFrames(Client& a, Client& b) {
    for (u32 f = 3; f <= a.m.frameNumber; ++f) {
        const FrameRecord* fa = a.history->FindFrame(f);
        const FrameRecord* fb = b.history->FindFrame(f);
        if (!fa || !fb || std::memcmp(fa, fb, sizeof *fa) != 0) return false;
    }
    return a.m.frameNumber == b.m.frameNumber;
}

CarStateEvent StateOf(u8 car, u32 frame, float x, float z, float heading, float vx, float vz) {
    CarStateEvent e;
    e.car = car;
    e.frame = frame;
    e.x = x, e.z = z, e.heading = heading, e.vx = vx, e.vz = vz;
    return e;
}

TEST(WorldLimits, ACarStateOutsideTheWorldChangesNoFrame) {
    const CarStateEvent hostile[] = {
        StateOf(1, 3, kNaN, 0, 0, 0, 0),     StateOf(1, 3, kInf, 0, 0, 0, 0),  StateOf(1, 3, 0, 3e38f, 0, 0, 0),
        StateOf(1, 3, 0, 0, kNaN, 0, 0),     StateOf(1, 3, 0, 0, 3e38f, 0, 0), StateOf(1, 3, 0, 0, 0, -kInf, 0),
        StateOf(1, 3, 0, 0, 0, 0, 1e7f),     StateOf(0, 3, kInf, 0, 0, 0, 0),  // the own car
        StateOf(1, 3, 20000.0f, 0, 0, 0, 0),
    };
    for (const CarStateEvent& e : hostile) {
        Client a({0, 1}, 0), b({0, 1}, 0);
        a.Start(), b.Start();
        for (int i = 0; i < 5; ++i) a.Step(), b.Step();
        a.Deliver(GameMessage::CarStateUpdate, CarState(e));
        for (int i = 0; i < 3; ++i) a.Step(), b.Step();
        EXPECT_TRUE(SameFrames(a, b)) << e.car << " " << e.x << " " << e.z << " " << e.heading << " " << e.vx << " "
                                      << e.vz;
    }
    // A record inside the world is applied (the comparison sees it).
    Client a({0, 1}, 0), b({0, 1}, 0);
    a.Start(), b.Start();
    for (int i = 0; i < 5; ++i) a.Step(), b.Step();
    const KCar* car = a.Car(1);
    a.Deliver(GameMessage::CarStateUpdate, CarState(StateOf(1, 3, car->position[0] + 50.0f, car->position[2], 0, 0, 0)));
    for (int i = 0; i < 3; ++i) a.Step(), b.Step();
    EXPECT_FALSE(SameFrames(a, b));
}

TEST(WorldLimits, AnItemEventOutsideTheWorldChangesNoFrame) {
    for (float bad : {kNaN, kInf, 3e38f}) {
        for (int field = 0; field < 3; ++field) {
            Client a({0, 1}, 0), b({0, 1}, 0);
            a.Start(), b.Start();
            for (int i = 0; i < 5; ++i) a.Step(), b.Step();
            float v[3] = {0.0f, 0.0f, 0.0f};
            v[field] = bad;
            a.Deliver(GameMessage::ItemEventRelay, ItemRelay(19, 3, 12, 255, v[0], v[1], v[2]));
            for (int i = 0; i < 3; ++i) a.Step(), b.Step();
            EXPECT_TRUE(SameFrames(a, b)) << bad << " in field " << field;
        }
    }
}

std::vector<u8> BallRelay(const BallStateEvent& e) {
    std::vector<u8> p(30);
    WriteBallStateEvent(ByteWriter(p.data(), p.size()), e);
    return p;
}

TEST(WorldLimits, ABallStateOutsideTheWorldChangesNoFrame) {
    const std::vector<std::pair<int, int>> teams = {{0, 0}, {1, 1}};
    for (float bad : {kNaN, kInf, -3e38f}) {
        for (int field = 0; field < 6; ++field) {
            Arena a(Mode::Soccer, teams, 0), b(Mode::Soccer, teams, 0);
            for (int i = 0; i < 5; ++i) a.c.Step(), b.c.Step();
            BallStateEvent e;
            e.state = KBall_Soccer::kFree;
            e.frame = 3;
            // The record is packed: its fields are set by name, not through pointers.
            switch (field) {
            case 0: e.push = bad; break;
            case 1: e.x = bad; break;
            case 2: e.z = bad; break;
            case 3: e.vx = bad; break;
            case 4: e.vz = bad; break;
            default: e.heading = bad; break;
            }
            a.c.Deliver(GameMessage::BallStateRelay, BallRelay(e));
            for (int i = 0; i < 3; ++i) a.c.Step(), b.c.Step();
            EXPECT_TRUE(SameFrames(a.c, b.c)) << bad << " in field " << field;
        }
    }
}

// The own car's state coming back with x = inf became every later report of
// this client, which the server relays to every player.
TEST(WorldLimits, TheOwnCarsReportsStayFiniteAfterAHostileRecord) {
    Client c({0, 1}, 0);
    c.Start();
    while (!c.m.carStateReportOn) c.Step();
    for (float bad : {kInf, kNaN, 3e38f}) {
        c.Deliver(GameMessage::CarStateUpdate, CarState(StateOf(0, c.m.frameNumber, bad, bad, bad, bad, bad)));
        for (int i = 0; i < 25; ++i) c.Step();
    }
    const auto reports = c.GameSent(ToByte(GameRequest::CarStateUpdate));
    ASSERT_GE(reports.size(), 3u);
    for (const SentFrame& f : reports) {
        CarStateEvent e;
        ASSERT_FALSE(ReadCarStateEvent(ByteReader(f.payload.data(), f.payload.size()), &e).Overrun());
        for (float v : {e.x, e.z, e.heading, e.vx, e.vz}) EXPECT_TRUE(std::isfinite(v)) << v;
    }
}

TEST(SaturatedInt, ConvertsTowardZeroAndStopsAtTheLimit) {
    struct Case {
        double in;
        int out;
    };
    const Case cases[] = {
        {0.0, 0},        {2.9, 2},      {-2.9, -2}, {1073741823.0, 1073741823}, {1e20, 1 << 30}, {-1e20, -(1 << 30)},
        {INFINITY, 1 << 30}, {-INFINITY, -(1 << 30)}, {NAN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatedInt(c.in), c.out) << c.in;
        if (std::fabs(c.in) < 1e9 || !std::isfinite(c.in)) {
            EXPECT_EQ(SaturatedInt(static_cast<float>(c.in)), c.out) << c.in;
        }
    }
    // The minimap's places of any world value are numbers.
    for (float v : {kNaN, kInf, -kInf, 3e38f, -3e38f}) {
        EXPECT_LE(std::abs(KUI::MinimapX(v)), 1 << 26) << v;
        EXPECT_LE(std::abs(KUI::MinimapY(v)), 1 << 26) << v;
        EXPECT_LE(std::abs(CGameScene::TopViewX(v)), 1 << 29) << v;
        EXPECT_LE(std::abs(CGameScene::TopViewY(v)), 1 << 29) << v;
    }
    EXPECT_EQ(KUI::MinimapX(0.0f), 64);
    EXPECT_EQ(KUI::MinimapY(0.0f), 64);
}

}  // namespace
