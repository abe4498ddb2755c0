#pragma once
// A soccer or battle client in a test: the generated arena ("soccer01" or
// "battle01"), players in given slots and teams, the race started; helpers
// that put cars and the ball into the current frame and read what was sent.
#include "engine/text/KStringTable.h"
#include "race/car/KCar_Battle.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI.h"
#include "race/items/KBall_Soccer.h"
#include "tests/race/RaceFixture.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace racetest {

enum class Mode { Soccer, Battle };

inline std::vector<int> SlotsOf(const std::vector<std::pair<int, int>>& teams) {
    std::vector<int> out;
    for (const auto& [slot, team] : teams) out.push_back(slot);
    return out;
}

struct Arena {
    Client c;

    // (slot, team) of each player; own < 0: this client has no car. prepare
    // changes the room's records before the race is built.
    Arena(Mode mode, const std::vector<std::pair<int, int>>& teams, int own,
          const std::function<void(CTitleManager&)>& prepare = {})
        : c(SlotsOf(teams), own, 7, mode == Mode::Soccer ? "soccer01" : "battle01") {
        c.m.room.gameMode = mode == Mode::Soccer ? GameMode::Soccer : GameMode::Battle;
        c.m.room.teamMode = 1;
        c.maps[0].id = mode == Mode::Soccer ? 11 : 21;
        for (const auto& [slot, team] : teams) c.m.title->roomSlots[slot].team = static_cast<u8>(team);
        c.m.strings = std::make_unique<KStringTable>();
        if (prepare) prepare(*c.m.title);
        c.Start();
    }

    KCar_Soccer* Soccer(u8 id) {
        KCar* car = c.Car(id);
        return car && car->IsKindOf(&KCar_Soccer::classRecord) ? static_cast<KCar_Soccer*>(car) : nullptr;
    }
    KCar_Battle* Battle(u8 id) {
        KCar* car = c.Car(id);
        return car && car->IsKindOf(&KCar_Battle::classRecord) ? static_cast<KCar_Battle*>(car) : nullptr;
    }
    KBall_Soccer* Ball() {
        KObject* o = c.scene->FindObject(raceid::kBall);
        return o && o->GetRuntimeClass() == &KBall_Soccer::classRecord ? static_cast<KBall_Soccer*>(o) : nullptr;
    }
    // A car's entry of the current frame and its object, at rest or moving.
    void Place(u8 id, float x, float z, float heading, float vx, float vz) {
        CarFrameState& s = c.history->FindFrame(c.m.frameNumber)->car[id];
        s.x = x;
        s.z = z;
        s.heading = heading;
        s.vx = vx;
        s.vz = vz;
        s.turnRate = s.thrust = s.brake = 0.0f;
        s.state = 1;
        KCar* car = c.Car(id);
        car->position[0] = x;
        car->position[2] = z;
        car->rotation[1] = heading;
    }
    // One step with the own player's keys read first, as the client's tick runs it.
    void Poll() {
        c.input->Poll(40);
        c.Step();
    }
    void SetBall(const BallFrameState& b) { c.history->FindFrame(c.m.frameNumber)->ball = b; }
    // The car carries the ball from the current frame on, as a relayed take
    // leaves it: the frame's ball entry names it held (what the cars' steps
    // read) and the ball follows it.
    void Carry(u8 id) {
        KCar_Soccer* car = Soccer(id);
        Ball()->SetHolder(car);
        car->SetHoldingBall(1);
        BallFrameState b = BallNow();
        b.state = KBall_Soccer::kHeld;
        b.holder = id;
        b.x = car->position[0];
        b.z = car->position[2];
        SetBall(b);
    }
    BallFrameState BallNow() { return c.history->FindFrame(c.m.frameNumber)->ball; }
    std::vector<BallStateEvent> BallReports() const {
        std::vector<BallStateEvent> out;
        for (const SentFrame& f : c.GameSent(ToByte(GameRequest::BallStateReport))) {
            BallStateEvent e;
            ReadBallStateEvent(ByteReader(f.payload.data(), f.payload.size()), &e);
            out.push_back(e);
        }
        return out;
    }
    std::vector<std::vector<u8>> GoalReports() const {
        std::vector<std::vector<u8>> out;
        for (const SentFrame& f : c.GameSent(ToByte(GameRequest::GoalReport))) out.push_back(f.payload);
        return out;
    }
    // The chat line posted back-th from the newest (0 the newest).
    const char* LastLine(int back = 0) {
        const KUI* ui = c.scene->Display();
        const int i = ui ? ui->chatList.Count() - 1 - back : -1;
        return i >= 0 ? ui->chatList.Slot(i).text : "";
    }
};

inline std::vector<ItemEvent> ItemReports(const Client& c) {
    std::vector<ItemEvent> out;
    for (const SentFrame& f : c.GameSent(ToByte(GameRequest::ItemEventReport))) {
        ItemEvent e;
        ReadItemEvent(ByteReader(f.payload.data(), f.payload.size()), &e);
        out.push_back(e);
    }
    return out;
}

inline std::vector<u8> BallRelay(const BallStateEvent& e) {
    std::vector<u8> p(30);
    WriteBallStateEvent(ByteWriter(p.data(), p.size()), e);
    return p;
}

inline std::vector<u8> KickOff(u32 frame, u8 kicker) {
    std::vector<u8> p = U32s({frame});
    p.push_back(kicker);
    for (u8 b : U32s({0})) p.push_back(b);
    return p;
}

}  // namespace racetest
