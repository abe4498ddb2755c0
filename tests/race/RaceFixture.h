#pragma once
// A race client in a test: its own client manager with a recording network,
// a title manager whose room holds the players, and the race's parts made by
// the race factory; a generated track written once into a temporary data
// directory. Steps run as the client manager's GAME update runs them.
#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/resources/KResourceManager.h"
#include "engine/util/ByteBuffer.h"
#include "platform/Files.h"
#include "race/RaceFactory.h"
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"
#include "race/input/CInputDevice.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/VikWrite.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace racetest {

// The data directory holding "track01.vik" (the generated loop),
// "soccer01.vik" and "battle01.vik" (the generated arena).
inline const std::string& DataDir() {
    static const std::string dir = [] {
#ifdef PD_BINARY_DIR
        std::string d = std::string(PD_BINARY_DIR) + "/race-test-data-" + std::to_string(getpid());
#else
        std::string d = "/tmp/race-test-data-" + std::to_string(getpid());
#endif
        plat::MakeDirectories(d + "/local/austr/map");
        fixtures::WriteFile(d + "/local/austr/map/track01.vik", fixtures::VikFile(fixtures::GeneratedTrack()));
        fixtures::WriteFile(d + "/local/austr/map/soccer01.vik", fixtures::VikFile(fixtures::GeneratedArena(true)));
        fixtures::WriteFile(d + "/local/austr/map/battle01.vik", fixtures::VikFile(fixtures::GeneratedArena(false)));
        return d;
    }();
    // CTest runs every case in a process of its own, so each would leave its
    // directory behind: it goes when the process ends.
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remover;
    return dir;
}

struct Client {
    CClientManager m;
    RecordingNetwork* net = nullptr;
    CGameScene* scene = nullptr;
    CHistoryBuffer* history = nullptr;
    CInputDevice* input = nullptr;
    MapInfo maps[2];

    // Players in the given slots; own < 0: this client has no car.
    explicit Client(std::vector<int> slots, int own = -1, u32 seed = 7, const char* map = "track01") {
        auto owned = std::make_unique<RecordingNetwork>(m);
        net = owned.get();
        m.network = std::move(owned);
        m.resources = std::make_unique<KResourceManager>();
        m.resources->SetBaseDir(DataDir().c_str());
        m.title = std::make_unique<CTitleManager>();
        RaceFactory f = MakeRaceFactory();
        m.scene = f.makeScene(m);
        m.physics = f.makePhysics(m);
        m.input = f.makeInput(m);
        m.history = f.makeHistory(m);
        m.history->SetListener(m.scene.get());
        scene = static_cast<CGameScene*>(m.scene.get());
        history = static_cast<CHistoryBuffer*>(m.history.get());
        input = static_cast<CInputDevice*>(m.input.get());
        std::snprintf(maps[0].file, sizeof maps[0].file, "%s", map);
        maps[0].id = 1;
        CTitleManager& t = *m.title;
        t.mapTable = maps;
        t.mapCount = 1;
        t.selectedMapIndex = 0;
        t.currentRoom.players = static_cast<u8>(slots.size());
        for (int k : slots) {
            PlayerInfo& p = t.roomSlots[k];
            p.occupied = 1;
            p.number = static_cast<u16>(k);
            std::snprintf(p.nickname, sizeof p.nickname, "p%d", k);
            p.car.maxSpeed = 120000;
            p.car.weight = 1000;
            p.car.performance = 0x66;
            for (u8& i : p.items) i = 255;
            for (s16& e : p.emoticons) e = -1;
        }
        t.ownInfo = own >= 0 ? &t.roomSlots[own] : nullptr;
        m.raceSeed = seed;
        m.active = 1;
    }
    ~Client() {
        // The title manager does not own the test's map table.
        m.title->mapTable = nullptr;
        m.title->ownInfo = nullptr;
    }

    void Deliver(GameMessage type, const std::vector<u8>& payload) {
        scene->OnPacket(ToByte(type), payload.data(), static_cast<u32>(payload.size()));
    }
    // Join accepted and the clock started: frame 0, racing.
    void Start() {
        Deliver(GameMessage::GameJoinResult, {0});
        Deliver(GameMessage::RaceClockStart, {});
    }
    // One GAME step as the client manager runs it.
    void Step() { m.UpdateGame(0.04f); }
    KCar* Car(u8 id) { return scene->FindCar(id); }
    std::vector<SentFrame> GameSent(u8 type) const {
        std::vector<SentFrame> out;
        for (const SentFrame& f : net->sent)
            if (f.game && f.type == type) out.push_back(f);
        return out;
    }
};

inline std::vector<u8> InputRelay(u8 car, u32 frame, u8 bits) {
    return {car, static_cast<u8>(frame), static_cast<u8>(frame >> 8), static_cast<u8>(frame >> 16),
            static_cast<u8>(frame >> 24), bits};
}

inline std::vector<u8> U32s(std::initializer_list<u32> values) {
    std::vector<u8> out;
    for (u32 v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
    return out;
}

inline std::vector<u8> CarState(const CarStateEvent& e) {
    std::vector<u8> p(30);
    WriteCarStateEvent(ByteWriter(p.data(), p.size()), e);
    return p;
}

inline std::vector<u8> ItemRelay(u8 state, u32 frame, u8 item, u8 target, float x, float z, float heading) {
    ItemEvent e;
    e.state = state;
    e.frame = frame;
    e.item = item;
    e.target = target;
    e.x = x;
    e.z = z;
    e.heading = heading;
    std::vector<u8> p(21);
    WriteItemEvent(ByteWriter(p.data(), p.size()), e);
    return p;
}

}  // namespace racetest
