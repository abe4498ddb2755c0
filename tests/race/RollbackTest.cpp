// Rollback: the same relayed inputs, arriving at once or k frames late, give
// byte-equal frame records once everything has arrived.
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace racetest;

namespace {

constexpr float kStraightZ = -fixtures::TrackLayout::kRadius;

struct Change {
    u8 car;
    u32 frame;
    u8 bits;
};

// Four cars on the lower straight, two lanes: the front two drive off and
// weave, the two behind them back away. They never touch (contacts have a
// case of their own below).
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

// One car drives from 600 behind into another standing in its lane; the
// third, far behind, stands still. A second client also gets relays of the
// third car's unchanged input for every frame of the contact, `late` frames
// after it, so it re-steps every one of those frames, some more than once
// and each one from its own start. The contact writes the push into the
// frame being stepped: a car that steps after the pusher takes it in that
// step, a car that stepped before it never does. The re-stepped client must
// write what the first did, with the own car the pusher, the pushed car or
// neither.
TEST(Rollback, AContactIsReplayedAsItsFirstPassHadIt) {
    struct Case {
        u8 pusher, pushed;
    };
    for (const Case c : {Case{2, 0}, Case{0, 2}})
        for (int own : {-1, int{c.pusher}, int{c.pushed}})
            for (u32 late : {0u, 6u}) {
                SCOPED_TRACE(testing::Message() << "car " << int(c.pusher) << " into car " << int(c.pushed) << ", own "
                                                << own << ", relays " << late << " late");
                auto run = [&](Client& k, bool relays) {
                    u8 keys[256] = {};
                    k.Start();
                    k.m.carStateReportOn = 1;
                    k.input->SetKeySource(keys);
                    // The lower straight, driven towards +x.
                    const float at[3][2] = {{0, kStraightZ}, {-1400, kStraightZ + 150}, {0, kStraightZ}};
                    for (u8 id = 0; id < 3; ++id) {
                        CarFrameState& e = k.history->FindFrame(0)->car[id];
                        e.x = at[id][0] - (id == c.pusher ? 600.0f : 0.0f);
                        e.z = at[id][1];
                    }
                    for (u32 f = 0; f < 160; ++f) {
                        if (own == c.pusher)
                            keys[CInputDevice::kUp] = k.m.frameNumber >= 2 ? 1 : 0;
                        else if (k.m.frameNumber == 2)
                            k.Deliver(GameMessage::InputRelay, InputRelay(c.pusher, 2, 0x01));
                        if (relays && k.m.frameNumber >= 40 + late && k.m.frameNumber < 120 + late)
                            k.Deliver(GameMessage::InputRelay, InputRelay(1, k.m.frameNumber - late, 0x00));
                        k.input->Poll(40);
                        k.Step();
                    }
                    k.input->SetKeySource(nullptr);
                };
                Client first({0, 1, 2}, own), replayed({0, 1, 2}, own);
                run(first, false);
                run(replayed, true);
                const u32 now = first.m.frameNumber;
                ASSERT_EQ(now, replayed.m.frameNumber);
                for (u32 f = first.history->OldestFrame(); f <= now; ++f)
                    for (u8 id : {c.pusher, c.pushed}) {
                        const CarFrameState &a = first.history->FindFrame(f)->car[id],
                                            &b = replayed.history->FindFrame(f)->car[id];
                        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "frame " << f << " car " << int(id) << " x "
                                                                    << a.x << "/" << b.x << " vx " << a.vx << "/" << b.vx;
                    }
                // They met. A car stepped after the pusher is pushed on down
                // the straight; one stepped before it stays on its spot, and
                // the pusher comes to a stop against it.
                const FrameRecord* end = first.history->FindFrame(now);
                if (c.pushed > c.pusher) {
                    EXPECT_GT(+end->car[c.pushed].x, 500.0f);
                } else {
                    EXPECT_EQ(+end->car[c.pushed].x, 0.0f);
                    EXPECT_EQ(+end->car[c.pusher].x, -96.0f);
                }
            }
}

}  // namespace
