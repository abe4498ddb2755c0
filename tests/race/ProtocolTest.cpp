// The game-server protocol as the client lives it: join, clock, time, relays,
// standings, and what a hostile server cannot do.
#include "engine/util/FormatTemp.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Trace.h"
#include "race/camera/KCamera.h"
#include "tests/race/RaceFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace racetest;

namespace {

TEST(Protocol, JoinBuildsTheWorldAndSendsReadyThenTheClockStartsIt) {
    Client c({0, 2, 5}, 2);
    c.Deliver(GameMessage::GameJoinResult, {0});
    EXPECT_EQ(c.m.state, ClientState::Game);
    EXPECT_EQ(c.m.waiting, 1);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::GameReady)).size(), 1u);
    ASSERT_NE(c.Car(2), nullptr);
    EXPECT_EQ(c.m.ownCar, c.Car(2)->Ref());
    EXPECT_EQ(c.scene->FindObject(raceid::kGround)->Id(), raceid::kGround);
    EXPECT_NE(c.scene->Camera(), nullptr);
    EXPECT_NE(c.scene->Display(), nullptr);
    // Objects in the list's order: backdrop, cars by slot, 32 items, 80 emoticons, display, camera.
    const auto& live = c.scene->Live();
    ASSERT_EQ(live.size(), 1u + 3u + 32u + 80u + 2u);
    EXPECT_EQ(live[1]->Id(), 0);
    EXPECT_EQ(live[2]->Id(), 2);
    EXPECT_EQ(live[4]->Id(), 8);
    EXPECT_EQ(live.back()->Id(), raceid::kCamera);
    c.Deliver(GameMessage::RaceClockStart, {});
    EXPECT_EQ(c.m.waiting, 0);
}

// Only the first GameJoinResult of a game link is acted on: a repeat would
// build a second world under the race and send GameReady again.
TEST(Protocol, ASecondJoinResultOfTheLinkChangesNothing) {
    for (u8 second : {u8{0}, u8{3}}) {
        Client c({0, 1, 2}, 1);
        c.Start();
        for (int i = 0; i < 10; ++i) c.Step();
        const std::vector<KObject*> live = c.scene->Live();
        const u32 frame = c.m.frameNumber;
        const KCar* own = c.Car(1);
        for (int i = 0; i < 3; ++i) c.Deliver(GameMessage::GameJoinResult, {second});
        c.Step();
        EXPECT_EQ(c.scene->Live(), live) << int(second);
        EXPECT_EQ(c.m.frameNumber, frame + 1);
        EXPECT_EQ(c.m.state, ClientState::Game);
        EXPECT_EQ(c.m.waiting, 0);
        EXPECT_EQ(c.Car(1), own);
        EXPECT_EQ(c.m.ownCar, own->Ref());
        EXPECT_EQ(c.GameSent(ToByte(GameRequest::GameReady)).size(), 1u);
    }
    // A refusal is the link's answer too: an acceptance after it builds nothing.
    Client c({0}, 0);
    c.Deliver(GameMessage::GameJoinResult, {3});
    c.Deliver(GameMessage::GameJoinResult, {0});
    EXPECT_TRUE(c.scene->Live().empty());
    EXPECT_NE(c.m.state, ClientState::Game);
    EXPECT_TRUE(c.GameSent(ToByte(GameRequest::GameReady)).empty());
    // Back in the lobby, the next race's link answers afresh.
    c.m.SetState(ClientState::Title);
    c.Deliver(GameMessage::GameJoinResult, {0});
    EXPECT_EQ(c.m.state, ClientState::Game);
    EXPECT_EQ(c.GameSent(ToByte(GameRequest::GameReady)).size(), 1u);
}

TEST(Protocol, AnObjectWhoseIdIsTakenIsRefused) {
    Client c({0, 1}, 0);
    c.Start();
    KCamera* camera = c.scene->Camera();
    const std::size_t count = c.scene->Live().size();
    auto* second = new KCamera();
    second->Create(FormatTemp("*name camera *id %d", raceid::kCamera));
    EXPECT_FALSE(c.scene->AddObject(second));  // and deleted
    c.scene->Commit();
    EXPECT_EQ(c.scene->Camera(), camera);
    EXPECT_EQ(c.scene->FindObject(raceid::kCamera), camera);
    EXPECT_EQ(c.scene->Live().size(), count);
}

TEST(Protocol, ARefusedJoinClosesTheLinkAndBuildsNothing) {
    Client c({0}, 0);
    c.Deliver(GameMessage::GameJoinResult, {3});
    EXPECT_EQ(c.m.waiting, 1);
    EXPECT_TRUE(c.scene->Live().empty());
    EXPECT_TRUE(c.GameSent(ToByte(GameRequest::GameReady)).empty());
}

TEST(Protocol, AnUnloadableTrackRefusesTheRace) {
    Client c({0}, 0, 7, "nosuchtrack");
    c.Deliver(GameMessage::GameJoinResult, {0});
    EXPECT_EQ(c.m.title->gameLinkLossReason, 1);
    EXPECT_TRUE(c.GameSent(ToByte(GameRequest::GameReady)).empty());
}

TEST(Protocol, TimeSyncSetsTheStep) {
    struct Case {
        u32 serverFrame;
        u32 latency;
        u32 stepMs;
    };
    for (const Case& k : {Case{100, 0, 40}, Case{99, 39, 42}, Case{99, 41, 38}}) {
        Client c({0}, 0);
        c.Start();
        c.m.frameNumber = 100;
        c.m.currentLatency = k.latency;
        c.Deliver(GameMessage::TimeSync, U32s({k.serverFrame, 0}));
        EXPECT_EQ(c.m.StepMs(), k.stepMs) << k.serverFrame << " " << k.latency;
    }
}

TEST(Protocol, ADriftOverOnePointSixSecondsClosesTheLink) {
    plat::VirtualClock clock;
    plat::ScopedClock use(clock);
    for (const auto& [ms, lost] : {std::pair{1600u, false}, std::pair{1610u, true}}) {
        Client c({0}, 0);
        c.Start();
        clock.Advance(ms);
        c.Deliver(GameMessage::TimeSync, U32s({0, 0}));
        EXPECT_EQ(c.m.title->gameLinkLossReason, lost ? 2 : 0) << ms;
    }
}

TEST(Protocol, LatencyFromTheEchoAndFromTheOwnCarsStateOnly) {
    plat::VirtualClock clock;
    plat::ScopedClock use(clock);
    Client c({0, 1}, 0);
    c.Start();
    const u32 sent = plat::NowMs();
    clock.Advance(101);
    c.Deliver(GameMessage::TimeEcho, U32s({sent}));
    EXPECT_EQ(c.m.currentLatency, 50u);
    CarStateEvent other;
    other.car = 1;
    other.time = plat::NowMs() - 60;
    c.Deliver(GameMessage::CarStateUpdate, CarState(other));
    EXPECT_EQ(c.m.currentLatency, 50u);
    CarStateEvent own = other;
    own.car = 0;
    c.Deliver(GameMessage::CarStateUpdate, CarState(own));
    EXPECT_EQ(c.m.currentLatency, 30u);
}

TEST(Protocol, StandingsEndTheRaceAndKeepAtMostEightEntries) {
    Client c({0, 1}, 0);
    c.Start();
    c.m.carStateReportOn = 1;
    std::vector<u8> p = {10};
    for (int i = 0; i < 10; ++i) {
        const u8 car = static_cast<u8>(i < 2 ? i : 20 + i);
        const u32 frame = i == 0 ? 0 : 500;
        const u8 xp = i == 0 ? 1 : 0;
        for (u8 b : std::vector<u8>{car, 5, 0, static_cast<u8>(frame), static_cast<u8>(frame >> 8), 0, 0, 0, xp})
            p.push_back(b);
    }
    for (int i = 0; i < 7; ++i) p.push_back(0);
    c.Deliver(GameMessage::RaceStandings, p);
    EXPECT_EQ(c.scene->resultsReceived, 1);
    EXPECT_EQ(c.scene->resultCount, 8);
    EXPECT_EQ(c.scene->countedResults, 8);  // the first counts by its experience, the others by their frame
    EXPECT_EQ(c.Car(0)->State(), 12);       // over without finishing
    EXPECT_EQ(c.Car(1)->State(), 11);
    EXPECT_EQ(c.m.carStateReportOn, 0u);
}

// Each client stops its cars at the frame it reads the standings, so the
// `car` lines two clients must agree on end there: frame 300 is traced at
// frame 500, after standings read at frame 420, and frame 550 is not.
TEST(Protocol, CarLinesEndAtTheFrameTheStandingsCame) {
    const std::string path = ::testing::TempDir() + "protocol-car-lines.txt";
    std::remove(path.c_str());
    setenv("PDROME_TRACE", path.c_str(), 1);
    plat::env::Reload();
    {
        Client c({0, 1}, 0);
        c.Start();
        while (c.m.frameNumber < 420) c.Step();
        std::vector<u8> standings = {1, 1, 5, 0, 0, 0, 0, 0, 0, 0};  // one entry: car 1, unfinished
        standings.resize(standings.size() + 7, 0);
        c.Deliver(GameMessage::RaceStandings, standings);
        EXPECT_EQ(c.scene->resultsReceived, 1);  // an ASSERT would leave the trace set for later cases
        while (c.m.frameNumber <= 1000) c.Step();
    }
    plat::trace::Close();
    unsetenv("PDROME_TRACE");
    plat::env::Reload();
    std::ifstream in(path);
    std::set<std::string> frames;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind, frame;
        if (std::getline(fields, kind, '\t') && kind == "car" && std::getline(fields, frame, '\t'))
            frames.insert(frame);
    }
    EXPECT_EQ(frames, (std::set<std::string>{"50", "300"}));
}

// Every message cut short, made long, of an unknown type or naming ids of
// the wrong kind is consumed without effect and without a crash.
TEST(Protocol, HostileMessagesDoNothing) {
    Client c({0, 1}, 0);
    c.Start();
    c.Step();
    const std::vector<std::pair<u8, std::vector<u8>>> hostile = {
        {ToByte(GameMessage::InputRelay), {1, 0, 0}},                 // short
        {ToByte(GameMessage::InputRelay), InputRelay(9, 0, 1)},       // car 9
        {ToByte(GameMessage::CarStateUpdate), std::vector<u8>(29)},  // short
        {ToByte(GameMessage::ItemEventRelay), std::vector<u8>(21, 0)},  // item 0
        {ToByte(GameMessage::ItemHitRelay), {1, 8, 1, 121, 0, 0, 0, 0}},  // car 1 claiming car 0's item
        {ToByte(GameMessage::EmoticonRelay), {14, 8, 0}},              // short
        {ToByte(GameMessage::EmoticonRelay), std::vector<u8>{14, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // an item id
        {ToByte(GameMessage::KickOff), {1}},
        {ToByte(GameMessage::RaceStandings), {200}},
        {ToByte(GameMessage::TimeSync), {1, 2}},
        {200, std::vector<u8>(100, 0xEE)},
    };
    for (const auto& [type, payload] : hostile) EXPECT_TRUE(c.scene->OnPacket(type, payload.data(), static_cast<u32>(payload.size())));
    c.Step();
    EXPECT_EQ(c.history->PendingInputs(), 0u);
    EXPECT_EQ(c.scene->resultsReceived, 0);
    EXPECT_EQ(c.Car(0)->Slots().item[0], 255);
    EXPECT_EQ(c.m.title->gameLinkLossReason, 0);
}

TEST(Protocol, ALaunchRelayEmptiesTheOwnersSlot) {
    Client c({0, 2}, 0);
    c.Start();
    c.Car(2)->Slots().SetItem(1, 2);
    std::vector<u8> p(21, 0);
    p[1] = 19;
    p[6] = 17;
    c.Deliver(GameMessage::ItemEventRelay, p);
    EXPECT_EQ(c.Car(2)->Slots().item[1], 2);
    p[1] = 14;
    c.Deliver(GameMessage::ItemEventRelay, p);
    EXPECT_EQ(c.Car(2)->Slots().item[1], 255);
}

TEST(Protocol, AScenesResetForgetsEveryLinkIntoTheOldWorld) {
    Client c({0, 1}, 0);
    c.Start();
    ASSERT_NE(c.m.ownCar, nullptr);
    c.scene->Reset();
    EXPECT_EQ(c.m.ownCar, nullptr);
    EXPECT_EQ(c.input->OwnCar(), nullptr);
    EXPECT_EQ(c.scene->Ground(), nullptr);
    EXPECT_EQ(c.scene->Camera(), nullptr);
    EXPECT_FALSE(c.scene->HasDisplay());
    EXPECT_EQ(c.scene->goalFrame, CGameScene::kNoGoal);
    EXPECT_EQ(c.scene->goalLog[19].side, 2u);
}

}  // namespace
