// Rollback: the same relayed inputs, arriving at once or k frames late, give
// byte-equal frame records once everything has arrived.
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace racetest;

namespace {

struct Change {
    u8 car;
    u32 frame;
    u8 bits;
};

// Four cars on the lower straight, two lanes: the front two drive off and
// weave, the two behind them back away. They never touch: a car contact
// writes the other car's velocity into the frame being stepped, so contacts
// are the one thing a replay does not repeat exactly.
const std::vector<Change>& Script() {
    static const std::vector<Change> s = {
        {0, 3, 0x01},  {1, 5, 0x01},  {2, 8, 0x02},  {3, 2, 0x02},  {0, 20, 0x09}, {0, 26, 0x05},
        {0, 32, 0x01}, {1, 22, 0x05}, {1, 28, 0x09}, {1, 34, 0x01}, {0, 40, 0x02}, {1, 45, 0x02},
        {2, 50, 0x00}, {3, 61, 0x00}, {3, 70, 0x02}, {0, 80, 0x00}, {1, 85, 0x00}, {3, 90, 0x00},
    };
    return s;
}

// Runs a client with every change relayed `late` frames after its frame.
void RunRace(Client& c, u32 late, u32 frames) {
    c.Start();
    // Two lanes, the rear pair 600 behind the front pair.
    const float at[4][2] = {{0, -1110}, {0, -1290}, {-600, -1110}, {-600, -1290}};
    for (u8 k = 0; k < 4; ++k) {
        CarFrameState& e = c.history->FindFrame(0)->car[k];
        e.x = at[k][0];
        e.z = at[k][1];
    }
    for (u32 f = 0; f < frames; ++f) {
        for (const Change& ch : Script())
            if (ch.frame + late == c.m.frameNumber) c.Deliver(GameMessage::InputRelay, InputRelay(ch.car, ch.frame, ch.bits));
        c.Step();
    }
}

TEST(Rollback, LateRelaysConvergeOnTheStraightRecords) {
    for (u32 k : {1u, 25u, 200u}) {
        Client straight({0, 1, 2, 3});
        Client late({0, 1, 2, 3});
        const u32 frames = 100 + k + 10;
        RunRace(straight, 0, frames);
        RunRace(late, k, frames);
        const u32 now = straight.m.frameNumber;
        ASSERT_EQ(now, late.m.frameNumber);
        int compared = 0;
        for (u32 f = late.history->OldestFrame(); f <= now; ++f) {
            const FrameRecord* a = straight.history->FindFrame(f);
            const FrameRecord* b = late.history->FindFrame(f);
            ASSERT_TRUE(a && b) << f;
            for (int car = 0; car < 4; ++car) {
                const CarFrameState &x = a->car[car], &y = b->car[car];
                ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0)
                    << "k " << k << " frame " << f << " car " << car << " in " << int(x.input) << "/" << int(y.input)
                    << " src " << int(x.source) << "/" << int(y.source) << " x " << x.x << "/" << y.x << " z " << x.z
                    << "/" << y.z << " vx " << x.vx << "/" << y.vx << " h " << x.heading << "/" << y.heading << " tr "
                    << x.turnRate << "/" << y.turnRate << " th " << x.thrust << "/" << y.thrust << " br " << x.brake
                    << "/" << y.brake << " st " << int(x.state) << "/" << int(y.state) << " fl " << int(x.flags) << "/"
                    << int(y.flags);
            }
            ++compared;
        }
        EXPECT_GT(compared, 40) << k;
        // The cars did move.
        EXPECT_GT(+straight.history->FindFrame(now)->car[0].x, -100.0f);
    }
}

// Two bots from the front row of seed 8 drive down the lower straight into
// its far wall, 350 apart; car 3 brakes from frame 380. A client that learns
// of the brake 20 frames late has meanwhile slid car 3 along the wall towards
// car 0's lane: re-stepping from frame 380 must find car 3 where frame 380
// had it, not where the present has it, which car 0 would hit. With the own
// car (not re-stepped by an input) and without.
TEST(Rollback, AReplayFindsTheOtherCarsWhereItsFrameHadThem) {
    const std::vector<Change> bots = {{0, 250, 1}, {3, 250, 1}, {3, 300, 5}, {3, 306, 1},
                                      {0, 330, 9}, {0, 336, 1}, {3, 380, 3}, {0, 400, 0}};
    auto run = [&](Client& c, u32 brakeLate) {
        for (int k = 0; k < 4; ++k) {
            PlayerInfo& p = c.m.title->roomSlots[k];
            p.car.maxSpeed = 138000;
            p.car.weight = static_cast<u16>(1000 + 50 * k);
            p.car.performance = 0x23;
        }
        c.Start();
        for (u32 f = 0; f < 480; ++f) {
            for (const Change& ch : bots)
                if (ch.frame + (ch.car == 3 && ch.frame == 380 ? brakeLate : 0) == c.m.frameNumber)
                    c.Deliver(GameMessage::InputRelay, InputRelay(ch.car, ch.frame, ch.bits));
            c.Step();
        }
    };
    for (int own : {-1, 1}) {
        SCOPED_TRACE(own);
        Client straight({0, 1, 2, 3}, own, 8), late({0, 1, 2, 3}, own, 8);
        run(straight, 0);
        run(late, 20);
        for (u32 f = 370; f <= straight.m.frameNumber; ++f)
            for (int car = 0; car < 4; ++car)
                ASSERT_EQ(std::memcmp(&straight.history->FindFrame(f)->car[car], &late.history->FindFrame(f)->car[car],
                                      sizeof(CarFrameState)),
                          0)
                    << "frame " << f << " car " << car << " x " << straight.history->FindFrame(f)->car[car].x << "/"
                    << late.history->FindFrame(f)->car[car].x;
        // Car 3 did brake at the wall, apart from car 0.
        const FrameRecord* end = straight.history->FindFrame(straight.m.frameNumber);
        EXPECT_GT(std::fabs(end->car[0].z - end->car[3].z), 500.0f);
    }
}

// The time sync changes how often frames come (38 or 42 ms), never what a
// frame does: clients at different paces compute the same frames.
TEST(Rollback, TheLocalPaceDoesNotChangeAFrame) {
    Client slow({0, 1, 2, 3}), fast({0, 1, 2, 3});
    slow.Start();
    fast.Start();
    for (u32 f = 0; f < 60; ++f) {
        for (Client* c : {&slow, &fast})
            for (const Change& ch : Script())
                if (ch.frame == f) c->Deliver(GameMessage::InputRelay, InputRelay(ch.car, ch.frame, ch.bits));
        slow.m.UpdateGame(0.038f);
        fast.m.UpdateGame(0.042f);
    }
    const FrameRecord* a = slow.history->FindFrame(60);
    const FrameRecord* b = fast.history->FindFrame(60);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a->car, b->car, sizeof a->car), 0);
    EXPECT_NE(+a->car[0].x, +slow.history->FindFrame(0)->car[0].x);
}

}  // namespace
