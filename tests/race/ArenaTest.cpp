// Soccer: the soccer cars' steering and sweep, the ball's step (take, shot,
// knock, goal) and the kick-off and goal messages, on the generated arena
// (tests/fixtures VikWrite.h: goal '3' beyond z 2100, goal '2' beyond -2100,
// the ball spot at the centre).
#include "engine/graphics/KMap.h"
#include "engine/root/KDirectInput.h"
#include "engine/text/KStringTable.h"
#include "platform/Input.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI_Soccer.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KItem_Soccer.h"
#include "tests/fixtures/VikWrite.h"
#include "tests/race/ArenaFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace racetest;

namespace {

TEST(SoccerCar, TurnRateHeldAtThreeDegreesAndTheCorneringDragThere) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    KCar_Soccer* car = a.Soccer(0);
    ASSERT_NE(car, nullptr);
    CarFrameState s;
    s.x = 800.0f;
    s.vz = 1000.0f;
    s.state = 1;
    for (int i = 0; i < 100; ++i) {
        s.vx = 0.0f;
        s.vz = 1000.0f;
        car->DriveStep(&s, 0x08, &car->CarRecord(), a.c.m.frameNumber, 0.04f);
    }
    EXPECT_EQ(+s.turnRate, -0.05235988f);

    // One step from speed v at a given turn rate, no keys but steering.
    struct Case {
        bool soccer;
        u8 holding;
        float turnRate;
        u8 keys;
        float v;
        float drag;  // what the step's cornering costs in units/s per second
        float z;     // on the field, on the race track's upper straight
    } cases[] = {
        {true, 0, -0.05235988f, 0x08, 1000.0f, 700.0f, 0.0f},  // at the limit: 700
        {true, 1, -0.05235988f, 0x08, 700.0f, 800.0f, 0.0f},   // with the ball: 800
        {true, 0, 0.05f, 0x00, 1000.0f, 0.0f, 0.0f},           // below the limit: none
        {false, 0, 0.05f, 0x00, 1000.0f, 50.0f, fixtures::TrackLayout::kRadius},  // a race car is slowed at 0.05
    };
    Client race({0}, 0);
    race.Start();
    for (const Case& k : cases) {
        KCar* c = k.soccer ? static_cast<KCar*>(car) : race.Car(0);
        if (k.soccer) car->SetHoldingBall(k.holding);
        CarFrameState st;
        st.x = 800.0f;
        st.z = k.z;
        st.vz = k.v;
        st.turnRate = k.turnRate;
        st.state = 1;
        c->DriveStep(&st, k.keys, &c->CarRecord(), 0, 0.04f);
        const float after = std::max(0.0f, k.v - k.drag * 0.04f) - 48.0f * 0.04f;
        EXPECT_FLOAT_EQ(std::sqrt(st.vx * st.vx + st.vz * st.vz), after) << k.soccer << int(k.holding) << k.turnRate;
    }
    car->SetHoldingBall(0);
}

// A replay re-steps a carrier's frames as the first pass stepped them,
// carrying (at most 800 units/s), whatever the car holds at present: after
// a release, and after another car's take relayed late; the present stays
// as the replay found it.
TEST(SoccerCar, AReplayMovesAFormerCarrierAsTheFirstPassDid) {
    for (const bool take : {false, true}) {
        const u8 carrier = take ? 1 : 0, own = take ? 0 : 1;  // a replay never re-steps the own car
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, own);
        a.Place(carrier, 800.0f, -600.0f, 0.0f, 0.0f, 1400.0f);
        a.c.history->FindFrame(a.c.m.frameNumber)->car[carrier].input = 0x01;
        a.Carry(carrier);
        const u32 from = a.c.m.frameNumber;
        std::vector<CarFrameState> first;
        for (int i = 0; i < 6; ++i) {
            a.c.Step();
            first.push_back(a.c.history->FindFrame(a.c.m.frameNumber)->car[carrier]);
        }
        EXPECT_LE(std::sqrt(first.back().vx * first.back().vx + first.back().vz * first.back().vz), 800.0f);
        if (take) {
            a.c.Deliver(GameMessage::BallStateRelay, BallRelay({KBall_Soccer::kTaken, from + 2, own, 0.0f, 0.0f,
                                                                0.0f, 0.0f, 0.0f, 0.0f}));
            a.c.Step();
            ASSERT_EQ(a.Soccer(own)->HoldingBall(), 1);
            a.c.Deliver(GameMessage::InputRelay, InputRelay(carrier, from, 0x01));
            a.c.Step();
        } else {
            a.Soccer(carrier)->SetHoldingBall(0);
            a.c.scene->OnInputEvent(from, carrier);
        }
        EXPECT_EQ(a.Soccer(carrier)->HoldingBall(), 0) << take;
        EXPECT_EQ(a.Soccer(carrier)->radius, KCar::kRadius) << take;
        for (int i = 0; i < 6; ++i) {
            const CarFrameState& again = a.c.history->FindFrame(from + 1 + i)->car[carrier];
            EXPECT_EQ(+again.z, +first[i].z) << take << " " << i;
            EXPECT_EQ(+again.vz, +first[i].vz) << take << " " << i;
        }
    }
}

// The kick-off gives the kicker the ball but not the carrier's radius: it
// keeps 48 until the ball's next take, so its shot starts 48 + 66 ahead.
TEST(SoccerCar, TheKickerKeepsItsRadiusUntilTheNextTake) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    a.c.m.carStateReportOn = 1;
    a.c.Deliver(GameMessage::KickOff, KickOff(a.c.m.frameNumber, 0));
    for (int i = 0; i < 3; ++i) a.c.Step();
    KCar_Soccer* own = a.Soccer(0);
    EXPECT_EQ(own->HoldingBall(), 1);
    EXPECT_EQ(own->radius, 48.0f);
    u8 keys[256] = {};
    a.c.input->SetKeySource(keys);
    keys[CInputDevice::kC] = 1;
    const CarFrameState at = a.c.history->FindFrame(a.c.m.frameNumber)->car[0];
    a.Poll();
    const std::vector<BallStateEvent> shots = a.BallReports();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].state, KBall_Soccer::kShot);
    EXPECT_EQ(+shots[0].x, at.x + (48.0f + 66.0f) * std::sin(at.heading));
    EXPECT_EQ(+shots[0].z, at.z + (48.0f + 66.0f) * std::cos(at.heading));
    // The ball's next take gives the carrier's radius.
    a.c.Deliver(GameMessage::BallStateRelay, BallRelay({KBall_Soccer::kTaken, a.c.m.frameNumber, 0, 0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f, 0.0f}));
    a.c.Step();
    EXPECT_EQ(own->radius, KCar_Soccer::kCarryRadius);
}

TEST(SoccerCar, NoLapsInTheArenaAndTheSidesColours) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    KCar_Soccer* car = a.Soccer(0);
    ASSERT_NE(car, nullptr);
    // Across the field's centre line, where a race map's finish line lies.
    a.Place(0, 800.0f, -100.0f, 0.0f, 0.0f, 1400.0f);
    for (int i = 0; i < 10; ++i) a.c.Step();
    EXPECT_GT(car->position[2], 0.0f);
    EXPECT_EQ(car->LapsCounted(), 0);
    EXPECT_EQ(car->Crossings(), 0);
    EXPECT_EQ(car->State(), 1);
    EXPECT_EQ(a.c.GameSent(ToByte(GameRequest::CarFinished)).size(), 0u);
}

// The own car takes the ball by touch only more than 1.0 s after it lost it;
// before that it drives through the ball; the ball never stops it.
TEST(SoccerSweep, TheBallIsTakenByTouchOnlyAfterASecond) {
    for (const float since : {0.5f, 1.1f}) {
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
        KCar_Soccer* own = a.Soccer(0);
        own->SetSinceRelease(since);
        a.Place(0, 0.0f, -150.0f, 0.0f, 0.0f, 1400.0f);
        const u32 frame = a.c.m.frameNumber;
        a.c.Step();
        const std::vector<BallStateEvent> sent = a.BallReports();
        if (since < 1.0f) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].state, KBall_Soccer::kTaken);
            EXPECT_EQ(+sent[0].holder, 0);
            EXPECT_EQ(+sent[0].frame, frame);
        }
        // Driven on through the ball's place: the whole step, no crash.
        EXPECT_FLOAT_EQ(own->position[2], -150.0f + 0.04f * (1400.0f - 48.0f * 0.04f)) << since;
    }
}

// Cars of one team pass through each other; of opposite teams they bounce.
TEST(SoccerSweep, TeamMatesPassThroughOpponentsBounce) {
    for (const int otherTeam : {0, 1}) {
        Arena a(Mode::Soccer, {{0, 0}, {1, otherTeam}, {2, 1}}, 2);
        a.Place(0, 800.0f, 0.0f, 0.0f, 0.0f, 1400.0f);
        a.Place(1, 800.0f, 120.0f, 0.0f, 0.0f, 0.0f);
        a.c.Step();
        const CarFrameState& s = a.c.history->FindFrame(a.c.m.frameNumber)->car[0];
        if (otherTeam == 0) {
            EXPECT_GT(+s.z, 50.0f);  // the whole step
            EXPECT_GT(+s.vz, 1300.0f);
        } else {
            EXPECT_LT(+s.z, 24.1f);  // stopped where the circles met (96 apart)
            EXPECT_LT(+s.vz, 1000.0f);
        }
    }
}

// A carrier's contact with an opponent knocks the ball loose, d = the moving
// car's radius + 36 ahead of the carrier: 108 when the carrier (72) drives,
// 84 when an opponent (48) drives into it.
TEST(SoccerSweep, ACarriersContactKnocksTheBallAhead) {
    struct Case {
        u8 mover;
        float distance;
    } cases[] = {{0, 108.0f}, {1, 84.0f}};
    for (const Case& k : cases) {
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
        const u8 still = k.mover == 0 ? 1 : 0;
        const float heading = k.mover == 0 ? 0.0f : 3.14159265f;
        // 140 apart: the carrier (radius 72, at most 800 units/s) and the opponent meet within a step.
        a.Place(still, 800.0f, still == 0 ? 0.0f : 140.0f, still == 0 ? 0.5f : 0.0f, 0.0f, 0.0f);
        a.Place(k.mover, 800.0f, k.mover == 0 ? 0.0f : 140.0f, heading, 0.0f, k.mover == 0 ? 1400.0f : -1400.0f);
        a.Carry(0);
        const CarFrameState carrier = a.c.history->FindFrame(a.c.m.frameNumber)->car[0];
        a.c.Step();
        // The first report is the mover's (the other car, pushed, may meet it
        // again in its own step of the same frame).
        const std::vector<BallStateEvent> sent = a.BallReports();
        ASSERT_GE(sent.size(), 1u) << int(k.mover);
        EXPECT_EQ(sent[0].state, KBall_Soccer::kKnocked);
        EXPECT_EQ(+sent[0].holder, 0);
        EXPECT_FLOAT_EQ(+sent[0].x, carrier.x + k.distance * std::sin(carrier.heading));
        EXPECT_FLOAT_EQ(+sent[0].z, carrier.z + k.distance * std::cos(carrier.heading));
        EXPECT_EQ(+sent[0].heading, +carrier.heading);
        EXPECT_EQ(+sent[0].vx, 0.0f);
        EXPECT_EQ(+sent[0].push, 0.0f);
    }
}

TEST(SoccerSweep, GoalCellsAreWallsForCarsNotForTheBall) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    a.Place(0, 0.0f, 2000.0f, 0.0f, 0.0f, 1400.0f);
    for (int i = 0; i < 10; ++i) a.c.Step();
    EXPECT_LT(a.c.Car(0)->position[2], fixtures::ArenaLayout::kHalfLength);
    EXPECT_EQ(a.c.scene->Map()->GetCellAttribute(0.0f, 2200.0f), '3');
    KBall_Soccer* ball = a.Ball();
    a.SetBall({KBall_Soccer::kShotRolling, 255, 0.0f, -300.0f, 1900.0f, 0.0f, 1500.0f, 0.0f});
    for (int i = 0; i < 6; ++i) a.c.Step();
    EXPECT_GT(ball->position[2], fixtures::ArenaLayout::kHalfLength);
}

// The contact that stops a step: the first of wall and object, a tie to the
// wall; the ball never stops a car, also when it comes before a wall.
TEST(SoccerSweep, WhichContactStopsTheStep) {
    struct Case {
        float tW, tO, tB;
        u32 kind;
    } cases[] = {
        {0.5f, 0.3f, 1.0f, CGameScene::kObjectHit}, {0.3f, 0.5f, 1.0f, CGameScene::kWallHit},
        {0.4f, 0.4f, 1.0f, CGameScene::kWallHit},   {0.5f, 1.0f, 0.2f, CGameScene::kWallHit},
        {1.0f, 0.6f, 0.1f, CGameScene::kObjectHit}, {1.0f, 1.0f, 0.3f, CGameScene::kBallHit},
        {1.0f, 1.0f, 1.0f, CGameScene::kNoHit},
    };
    for (const Case& k : cases) EXPECT_EQ(CGameScene::ContactKind(k.tW, k.tO, k.tB), k.kind) << k.tW << k.tO << k.tB;
}

// Ruled: a wall (or a car) that the car reaches within the step stops it
// even when it touches the ball first; the take is still reported. A ball
// lying in a goal, a car driving after it: the car stops at the goal cells
// as it does without the ball, instead of driving into them.
TEST(SoccerSweep, ABallBeforeAWallStillLetsTheWallStopTheCar) {
    float stopped[2] = {};
    for (const bool ball : {false, true}) {
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
        a.Soccer(0)->SetSinceRelease(1.1f);
        a.Place(0, 0.0f, 2020.0f, 0.0f, 0.0f, 1400.0f);
        const float at = ball ? 2138.0f : -1500.0f;  // 10 units ahead of the car's reach, or far away
        a.SetBall({KBall_Soccer::kFree, 255, 0.0f, 0.0f, at, 0.0f, 0.0f, 0.0f});
        a.Ball()->position[2] = at;
        a.c.Step();
        stopped[ball] = a.c.Car(0)->position[2];
        EXPECT_EQ(a.BallReports().size(), ball ? 1u : 0u);
    }
    EXPECT_LT(stopped[0], 2020.0f + 50.0f);  // short of the step's 56 units
    EXPECT_EQ(stopped[1], stopped[0]);
}

TEST(Ball, AShotIsCappedAt2500AndItsPushLastsOneStep) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    KBall_Soccer* ball = a.Ball();
    ball->SetHolder(a.Soccer(0));
    a.Soccer(0)->SetHoldingBall(1);
    a.SetBall({KBall_Soccer::kShot, 0, 0.0f, -800.0f, -300.0f, 0.0f, 0.0f, 1.5707964f});
    a.c.Step();
    BallFrameState s = a.BallNow();
    EXPECT_EQ(s.state, KBall_Soccer::kShotRolling);
    EXPECT_EQ(+s.push, 4800.0f / 0.04f);
    EXPECT_FLOAT_EQ(std::sqrt(s.vx * s.vx + s.vz * s.vz), 2500.0f);
    EXPECT_EQ(a.Soccer(0)->HoldingBall(), 0);
    EXPECT_EQ(a.Soccer(0)->radius, 48.0f);
    EXPECT_EQ(ball->Holder(), a.Soccer(0));  // credited with a goal to come
    a.c.Step();
    s = a.BallNow();
    EXPECT_EQ(+s.push, 0.0f);
    EXPECT_FLOAT_EQ(std::sqrt(s.vx * s.vx + s.vz * s.vz), 2500.0f - 48.0f);
}

TEST(Ball, TakenThenHeldKnockedThenRollingToRest) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}, {2, 0}}, 0);
    KBall_Soccer* ball = a.Ball();
    a.Soccer(2)->SetHoldingBall(1);
    a.SetBall({KBall_Soccer::kTaken, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    a.c.Step();
    EXPECT_EQ(a.BallNow().state, KBall_Soccer::kHeld);
    EXPECT_EQ(ball->Holder(), a.Soccer(0));
    EXPECT_EQ(a.Soccer(0)->radius, 72.0f);
    EXPECT_EQ(a.Soccer(2)->HoldingBall(), 0);
    EXPECT_EQ(a.Soccer(2)->SinceRelease(), 0.0f);  // every other car's release restarts
    a.c.Step();
    EXPECT_EQ(+a.BallNow().x, a.c.Car(0)->position[0]);  // on its holder
    EXPECT_EQ(+a.BallNow().z, a.c.Car(0)->position[2]);

    // A taken event naming a car that is not in the race: the holder stays.
    a.SetBall({KBall_Soccer::kTaken, 6, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    a.c.Step();
    EXPECT_EQ(a.BallNow().state, KBall_Soccer::kHeld);
    EXPECT_EQ(ball->Holder(), a.Soccer(0));

    a.SetBall({KBall_Soccer::kKnocked, 0, 0.0f, 300.0f, 300.0f, 0.0f, 0.0f, 0.0f});
    a.c.Step();
    BallFrameState s = a.BallNow();
    EXPECT_EQ(s.state, KBall_Soccer::kLooseRolling);
    EXPECT_EQ(+s.push, 1800.0f / 0.04f);
    EXPECT_FLOAT_EQ(+s.vz, 1800.0f - 48.0f);
    EXPECT_EQ(a.Soccer(0)->HoldingBall(), 0);
    for (int i = 0; i < 40 && a.BallNow().state != KBall_Soccer::kFree; ++i) a.c.Step();
    EXPECT_EQ(a.BallNow().state, KBall_Soccer::kFree);
    EXPECT_EQ(+a.BallNow().vz, 0.0f);
}

// The ball enters goal '3' in step n; in step n + 1 the last holder's client
// reports side 0, once, also when a replay steps that frame again; the kick-off
// opens the next period.
TEST(Ball, AGoalIsReportedOnceAStepLaterByTheLastHoldersClient) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    Arena other(Mode::Soccer, {{0, 0}, {1, 1}}, 1);
    for (Arena* x : {&a, &other}) {
        x->Ball()->SetHolder(x->Soccer(0));
        x->SetBall({KBall_Soccer::kShotRolling, 0, 0.0f, 0.0f, 2050.0f, 0.0f, 2000.0f, 0.0f});
    }
    const u32 n = a.c.m.frameNumber;
    for (Arena* x : {&a, &other}) x->c.Step();  // step n: into the cell
    EXPECT_GT(+a.BallNow().z, 2100.0f);
    EXPECT_TRUE(a.GoalReports().empty());
    for (Arena* x : {&a, &other}) x->c.Step();  // step n + 1: the goal
    ASSERT_EQ(a.GoalReports().size(), 1u);
    EXPECT_EQ(a.GoalReports()[0], (std::vector<u8>{static_cast<u8>(n + 1), 0, 0, 0, 0, 0}));
    EXPECT_TRUE(other.GoalReports().empty());
    for (Arena* x : {&a, &other}) EXPECT_EQ(x->c.history->FindFrame(n + 2)->ball.state, KBall_Soccer::kGoal);

    // A relayed ball record for frame n replays the goal's frame.
    BallStateEvent again{KBall_Soccer::kShotRolling, n, 0, 0.0f, 0.0f, 2050.0f, 0.0f, 2000.0f, 0.0f};
    a.c.Deliver(GameMessage::BallStateRelay, BallRelay(again));
    for (int i = 0; i < 5; ++i) a.c.Step();
    EXPECT_EQ(a.GoalReports().size(), 1u);

    a.c.Deliver(GameMessage::KickOff, KickOff(a.c.m.frameNumber, 1));
    a.c.Step();
    a.Ball()->SetHolder(a.Soccer(0));
    a.SetBall({KBall_Soccer::kShotRolling, 0, 0.0f, 0.0f, 2050.0f, 0.0f, 2000.0f, 0.0f});
    for (int i = 0; i < 2; ++i) a.c.Step();
    EXPECT_EQ(a.GoalReports().size(), 2u);
}

TEST(Ball, AGoalWithoutAHolderSendsNothing) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    a.SetBall({KBall_Soccer::kLooseRolling, 255, 0.0f, 0.0f, -2050.0f, 0.0f, -2000.0f, 3.14159265f});
    for (int i = 0; i < 3; ++i) a.c.Step();
    EXPECT_EQ(a.BallNow().state, KBall_Soccer::kGoal);
    EXPECT_TRUE(a.GoalReports().empty());
}

// The kick-off puts every car on its spot and the ball on the kicker's, held
// by it; a kicker that names no car still sends the ball to that slot's spot;
// a slot without a spot leaves the ball where it is.
TEST(Ball, KickOffPlacesTheBallOnTheKickersSpot) {
    struct Case {
        u8 kicker;
        int spot;  // the start point the ball goes to, -1: it stays
    } cases[] = {{1, 4}, {3, -1}, {9, -1}};
    for (const Case& k : cases) {
        Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
        a.c.m.title->roomSlots[3].team = 1;  // a player who has left: no car, no spot
        const KMap* map = a.c.scene->Map();
        KBall_Soccer* ball = a.Ball();
        a.SetBall({KBall_Soccer::kFree, 255, 0.0f, 500.0f, 500.0f, 0.0f, 0.0f, 0.0f});
        a.c.Step();
        a.c.Deliver(GameMessage::KickOff, KickOff(a.c.m.frameNumber, k.kicker));
        const float x = k.spot < 0 ? 500.0f : map->startPoints[k.spot][0];
        const float z = k.spot < 0 ? 500.0f : map->startPoints[k.spot][2];
        EXPECT_FLOAT_EQ(ball->position[0], x) << int(k.kicker);
        EXPECT_FLOAT_EQ(ball->position[2], z) << int(k.kicker);
        EXPECT_EQ(a.BallNow().state, KBall_Soccer::kHeld);
        EXPECT_EQ(a.Soccer(1)->HoldingBall(), k.kicker == 1 ? 1 : 0);
        EXPECT_EQ(a.Soccer(1)->radius, 48.0f);  // until the ball's next step
    }
}

// The goal notice: the side's score, the log and the announcement, the banner,
// play stopped; a scorer that names no player still scores but is not logged
// or announced; the 21st goal is announced though the log is full.
TEST(Goals, TheNoticeScoresLogsAndAnnounces) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    a.c.m.strings->LoadText("SYSTEM_GOAL_IN\tgoal %s\nSYSTEM_SUICIDE_GOAL_IN\town goal %s\n");
    auto* ui = static_cast<KUI_Soccer*>(a.c.scene->Display());
    ASSERT_TRUE(ui && ui->IsKindOf(&KUI_Soccer::classRecord));
    a.c.Deliver(GameMessage::GoalNotice, {9, 0, 0, 0, 1, 0});
    EXPECT_EQ(a.c.scene->teamScore[1], 1);
    EXPECT_EQ(a.c.scene->scoringTeam, 1);
    EXPECT_EQ(a.c.scene->goalLog[0].side, 1u);  // p0 of team 0 scored for team 1: an own goal
    EXPECT_EQ(a.c.scene->goalLog[0].ownTeamGoal, 0);
    EXPECT_STREQ(a.LastLine(), "own goal p0");
    EXPECT_EQ(ui->goalBannerActive, 1);
    EXPECT_EQ(a.c.Car(1)->State(), 11);

    const int lines = a.c.scene->Display()->ChatLineCount();
    a.c.Deliver(GameMessage::GoalNotice, {10, 0, 0, 0, 0, 8});
    EXPECT_EQ(a.c.scene->teamScore[0], 1);
    EXPECT_EQ(a.c.scene->goalLog[1].car, 255u);
    EXPECT_EQ(a.c.scene->Display()->ChatLineCount(), lines);

    for (int g = 1; g < 21; ++g) a.c.Deliver(GameMessage::GoalNotice, {11, 0, 0, 0, 1, 1});
    EXPECT_EQ(a.c.scene->teamScore[1], 21);
    EXPECT_EQ(a.c.scene->goalLog[19].car, 1u);
    EXPECT_STREQ(a.LastLine(), "goal p1");
}

// The input controller: no item while the own car carries the ball; after a
// shot (the ball still names it as holder) items work again; the shot needs
// the car to carry the ball.
TEST(SoccerInput, ItemsAndTheShotFollowWhetherTheCarCarriesTheBall) {
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    KCar_Soccer* own = a.Soccer(0);
    own->Slots().SetItem(0, 2);
    a.c.m.room.itemSet[0][0] = 1;
    a.c.m.room.itemSet[0][1] = 2;
    a.Carry(0);
    u8 keys[256] = {};
    a.c.input->SetKeySource(keys);
    a.c.m.carStateReportOn = 1;
    for (int i = 0; i < 60; ++i) a.Poll();
    keys[CInputDevice::kA] = 1;
    a.Poll();
    EXPECT_EQ(a.c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 0u);
    keys[CInputDevice::kA] = 0;
    keys[CInputDevice::kC] = 1;
    a.Poll();
    std::vector<BallStateEvent> shots = a.BallReports();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].state, KBall_Soccer::kShot);
    keys[CInputDevice::kC] = 0;
    // The shot applied: the ball rolls, still naming its holder.
    BallFrameState rolling = a.BallNow();
    rolling.state = KBall_Soccer::kShotRolling;
    a.SetBall(rolling);
    own->SetHoldingBall(0);
    a.Poll();
    keys[CInputDevice::kA] = 1;
    a.Poll();
    EXPECT_EQ(a.c.GameSent(ToByte(GameRequest::ItemEventReport)).size(), 1u);
    keys[CInputDevice::kA] = 0;
    for (int i = 0; i < 60; ++i) a.Poll();
    keys[CInputDevice::kC] = 1;
    a.Poll();
    EXPECT_EQ(a.BallReports().size(), 1u);  // not carrying: no shot
}

// A tap of C shoots when the step that reads it finds the car carrying. A
// step reads the keys before it applies what the network brought, so a tap
// that comes with the take's relay, between the same two steps, is read at a
// free ball and shoots nothing; the next tap, the ball on the car, shoots.
// The throttle is held all along, through the platform keyboard and the
// engine's histories as the client reads them.
TEST(SoccerInput, ATapShootsOnlyOnceAStepHasAppliedTheTake) {
    plat::Input& keys = plat::GetInput();
    keys.Reset();
    KDirectInput keyboard;
    ASSERT_TRUE(keyboard.Init(nullptr, nullptr));
    Arena a(Mode::Soccer, {{0, 0}, {1, 1}}, 0);
    a.c.input->Init(&keyboard);
    a.c.m.carStateReportOn = 1;
    KCar_Soccer* own = a.Soccer(0);
    const auto shots = [&a] {
        std::vector<BallStateEvent> out;
        for (const BallStateEvent& e : a.BallReports())
            if (e.state == KBall_Soccer::kShot) out.push_back(e);
        return out;
    };
    keys.FeedKey(plat::dik::Up, true);
    for (int i = 0; i < 2; ++i) a.Poll();  // the shoot clock past 2.0 s
    ASSERT_EQ(keyboard.GetKeyState(plat::dik::Up), 3);

    a.c.Deliver(GameMessage::BallStateRelay, BallRelay({KBall_Soccer::kTaken, a.c.m.frameNumber, 0, 0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f, 0.0f}));
    keys.FeedKey(plat::dik::C, true);
    keys.FeedKey(plat::dik::C, false);
    a.Poll();
    EXPECT_TRUE(KCar_Soccer::Carries(own));
    EXPECT_EQ(shots().size(), 0u);

    a.Poll();  // C read as released
    keys.FeedKey(plat::dik::C, true);
    keys.FeedKey(plat::dik::C, false);
    const u32 frame = a.c.m.frameNumber;
    a.Poll();
    const std::vector<BallStateEvent> sent = shots();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(+sent[0].frame, frame);  // packed records: compare copies
    EXPECT_EQ(+sent[0].holder, 0);
    EXPECT_EQ(a.c.input->LastBits() & 0x01, 0x01);  // the throttle stayed on
    a.c.input->Init(nullptr);
    keys.Reset();
}

}  // namespace
