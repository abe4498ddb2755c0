/*
 * Fills a scene with one race: map and music, track, cars, items, emoticons, the extras of the
 * mode, and last the camera, speed limits and ranks. Run drives the steps and their order matters:
 * the loaded track's mode byte sets world_, whose makers CreateObjects and its helpers then call.
 * Each object gets its scene, then Create, then AddObject, which may refuse the id given to
 * Create. The cars precede the display and the camera because AddCar hands the own car to the
 * input device, where both find it.
 */
#include "race/setup/CRaceSetup.h"

#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KMap.h"
#include "engine/resources/KResourceManager.h"
#include "engine/sound/KSoundManager.h"
#include "engine/util/FormatTemp.h"
#include "platform/Cp949.h"
#include "platform/Files.h"
#include "race/camera/KCamera.h"
#include "race/car/CCarPhysics.h"
#include "race/car/KCar.h"
#include "race/display/KUI.h"
#include "race/input/CInputDevice.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KEmoticon.h"
#include "race/items/KItem.h"
#include "race/items/KItembox.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"
#include "race/setup/ModeRules.h"
#include "race/world/KGround.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Steps x, wrapping at 32 bits, and returns bits 16 to 30 of it, so 0 to 32767. From 0, x becomes
// 2531011 and the result is 38.
u32 Step(u32& x) {
    x = x * 214013u + 2531011u;
    return (x >> 16) & 0x7FFF;
}

bool SameName(const char* a, const char* b) { return plat::Cp949CaseEqual(a, b); }

}  // namespace

// The permutation depends on seed and n alike, so clients agree only if both match. n is held
// within 0 to 8, the size of order_. With n = 3 there are 300 swaps among entries 0 to 2, and 3 to
// 7 stay in place.
StartOrder::StartOrder(u32 seed, int n) : state_(seed), n_(n < 0 ? 0 : (n > 8 ? 8 : n)) {
    if (n_ == 0) return;
    for (int i = 0; i < 100 * n_; ++i) {
        const int a = static_cast<int>(Next() % static_cast<u32>(n_));
        const int b = static_cast<int>(Next() % static_cast<u32>(n_));
        std::swap(order_[a], order_[b]);
    }
}

u32 StartOrder::Next() { return Step(state_); }

// m must not be negative. Entries from n_ on were never swapped, so returning m there cannot
// repeat a permuted point: with n_ = 3, At(4) is 4, while At(8) and beyond give 7.
int StartOrder::At(int m) const {
    // More cars than players counted: the car takes start point m itself.
    if (m < n_) return order_[m];
    return m < 8 ? m : 7;
}

int CRaceSetup::CountRaceBgm() const {
    KResourceManager* res = scene_.Ctx().Resources();
    if (!res) return 0;
    int n = 0;
    // The folder is a backslash path of the data tree: resolve it first.
    for (const std::string& name : plat::ListDirectory(plat::ResolvePath(res->GetBgmDir()))) {
        // Prefix and suffix take four characters each; the check also keeps size() - 4 below from
        // wrapping on very short names.
        if (name.size() < 8) continue;
        if (!plat::Cp949CaseEqual(name.substr(0, 4).c_str(), "bgm_")) continue;
        if (!plat::Cp949CaseEqual(name.substr(name.size() - 4).c_str(), ".mp3")) continue;
        ++n;
    }
    return n;
}

// A selector of 0 or more is a table index. A negative one is a map id, accepted only if the
// room's mode has randomMaps, and compared in 16 bits: -12 finds the entry with id 12. If no entry
// has it, 12 itself is tried as the index. Out of range gives null, and Run stops.
const MapInfo* CRaceSetup::SelectMap() const {
    CTitleManager* title = scene_.Ctx().Title();
    if (!title || !title->mapTable || title->mapCount <= 0) return nullptr;
    const s32 sel = title->selectedMapIndex;
    s32 index = sel;
    if (sel < 0) {
        if (!ModeRules::Of(scene_.Manager().room.gameMode).randomMaps) return nullptr;
        const u16 id = static_cast<u16>(-sel);
        index = -sel;
        for (s32 i = 0; i < title->mapCount; ++i) {
            if (static_cast<u16>(title->mapTable[i].id) == id) {
                index = i;
                break;
            }
        }
    }
    return index >= 0 && index < title->mapCount ? &title->mapTable[index] : nullptr;
}

void CRaceSetup::ChooseMusic(const MapInfo& map) {
    CClientManager& m = scene_.Manager();
    // Drawn before the files are counted, so randomState advances alike whatever the music folder
    // holds.
    const u32 value = Step(m.randomState);
    const int count = CountRaceBgm();
    // With 5 files a draw of 38 gives 38 % 5 = 3 and so bgm_3.mp3, which needs the files numbered
    // from 0 without gaps.
    m.raceMusic = count > 0 ? static_cast<s8>(value % static_cast<u32>(count)) : -1;
    const char* file = nullptr;
    for (const char* pair : {"soccer", "winter"}) {
        char a[16], b[16];
        std::snprintf(a, sizeof a, "%s_1", pair);
        std::snprintf(b, sizeof b, "%s_2", pair);
        if (SameName(map.file, a) || SameName(map.file, b)) {
            // Bit 16 of the stepped state is the lowest bit of the result dropped here: 0 picks
            // the _1 file, 1 the _2 file.
            Step(m.randomState);
            file = FormatTemp("%s_%d.mp3", pair, static_cast<int>(((m.randomState >> 16) & 1) + 1));
        }
    }
    // Without any race music files nothing plays.
    if (!file && count > 0) file = FormatTemp("bgm_%d.mp3", static_cast<int>(m.raceMusic));
    if (file) {
        if (KSoundManager* s = scene_.Ctx().Sound()) s->PlayBgm(file);
    }
}

bool CRaceSetup::Run() {
    CClientManager& m = scene_.Manager();
    StartOrder order(m.raceSeed, 0);
    const MapInfo* map = SelectMap();
    if (!map) return false;
    ChooseMusic(*map);

    KGround* ground = new (std::nothrow) KGround();
    if (!ground) return false;
    ground->SetScene(&scene_);
    ground->Create(FormatTemp("*name backdrop *id %d *map %s.vik", raceid::kGround, map->file));
    // A refused object is deleted: one whose id is taken has no place here.
    if (!scene_.AddObject(ground)) return false;
    KMap* track = ground->Map();
    if (!track) return false;

    // The byte is taken as signed: 0xFF becomes -1, goes into raceMapMode as 0xFFFFFFFF and
    // selects the record of no mode.
    const s8 mapMode = static_cast<s8>(track->gameMode);
    m.raceMapMode = static_cast<u32>(static_cast<s32>(mapMode));
    world_ = &ModeRules::Of(mapMode);
    scene_.SetRules(ModeRules::Of(m.room.gameMode), *world_);
    CTitleManager* title = scene_.Ctx().Title();
    const int players = title ? title->currentRoom.players : 0;
    StartOrder start(m.raceSeed, players);
    // A mode byte of no mode builds no mode objects.
    if (world_->makeCar) CreateObjects(start);

    KCamera* camera = new (std::nothrow) KCamera();
    if (camera) {
        camera->SetScene(&scene_);
        camera->Create(FormatTemp("*name camera *id %d", raceid::kCamera));
        if (!scene_.AddObject(camera)) camera = nullptr;
    }
    if (camera) {
        KCar* own = scene_.Ctx().input ? scene_.Ctx().input->OwnCar() : nullptr;
        camera->SetTarget(own);
    }
    scene_.Commit();
    float fastest = 0.0f;
    for (u8 id = 0; id < raceid::kCars; ++id)
        if (const KCar* car = scene_.FindCar(id)) fastest = std::max(fastest, CCarPhysics::TopSpeed(&car->CarRecord()));
    scene_.SetWorldLimits(WorldLimits::ForTopSpeed(fastest));
    scene_.ComputeRanks();
    // The ranks must be computed by now, as an observer starts on the car of rank 1; 255 stands
    // for no such car.
    if (m.observer) {
        const u8 id = scene_.GetCarIdAtRank(1);
        if (id == 255) {
            m.watchedCar = 255;
        } else {
            scene_.Watch(scene_.FindCar(id));
        }
    } else {
        m.watchedCar = 254;
    }
    return true;
}

void CRaceSetup::AddCar(int slot, const float pos[3], float heading, u32 startIndex) {
    const PlayerInfo* rec = scene_.Ctx().SlotRecord(slot);
    if (!rec) return;
    // The start index goes into a copy, so the slot's own record keeps its value.
    PlayerInfo copy = *rec;
    copy.startIndex = startIndex;
    KCar* car = world_->makeCar();
    if (!car) return;
    car->SetScene(&scene_);
    car->SetPlayerData(&copy);
    car->Create(FormatTemp("*name %s *id %d *pos %f %f %f *rot %f %f %f", rec->nickname, slot,
                           static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), 0.0,
                           static_cast<double>(heading), 0.0));
    if (!scene_.AddObject(car)) return;
    CClientManager& m = scene_.Manager();
    if (slot < 8) m.carPresent[slot] = 1;
    if (slot < 8) scene_.startIndex[slot] = startIndex;
    const PlayerInfo* own = scene_.Ctx().OwnRecord();
    if (own && own->number == rec->number) {
        m.ownCar = car->Ref();
        if (CInputDevice* in = scene_.Ctx().input) in->SetOwnCar(car);
    }
}

void CRaceSetup::CreateObjects(StartOrder& order) {
    const ModeRules& world = *world_;
    CClientManager& m = scene_.Manager();
    KMap* map = scene_.Map();
    const bool observerRoom = m.observer || m.observerPresent;
    // Counts the race cars placed, not the slots, so empty slots leave no gap: cars in slots 0, 2
    // and 5 take entries 0, 1 and 2 of the start order.
    int placed = 0;
    int next[2] = {0, 4};
    int teamCars[2] = {0, 0};
    for (int k = 0; k < 8; ++k) {
        const PlayerInfo* rec = scene_.Ctx().SlotRecord(k);
        if (!rec || !rec->occupied) continue;
        // The observer's car is left out of placed and teamCars, so it uses up no start point and
        // adds no team energy.
        if (observerRoom && k == 7) {
            // The observer's car stands out of the track, with no start spot
            // in a match: the kick-off leaves it out there.
            const float out[3] = {40000.0f, 0.0f, 40000.0f};
            AddCar(k, out, map->lineAngles[0], world.teamStarts ? 8 : 0);
            continue;
        }
        if (!world.teamStarts) {
            AddCar(k, map->startPoints[order.At(placed++)], map->lineAngles[0], 0);
            continue;
        }
        // Any team but 0 counts as 1. Its cars get points 4, 5, 6 and 7; next[1] is then 8, over
        // the limit of 7, so a fifth car gets 7 again.
        const int team = rec->team == 0 ? 0 : 1;
        ++teamCars[team];
        // A fifth car of a team shares the team's last start point.
        const int s = next[team] <= (team == 0 ? 3 : 7) ? next[team]++ : (team == 0 ? 3 : 7);
        AddCar(k, map->startPoints[s], map->lineAngles[team], static_cast<u32>(s));
    }
    scene_.Commit();
    if (world.teamEnergy) {
        // Three for each car: teams of 2 and 1 cars start with 6 and 3.
        scene_.teamScore[0] = 3 * teamCars[0];
        scene_.teamScore[1] = 3 * teamCars[1];
    }
    AddItemsAndEmoticons();
    if (world.itemBoxes) {
        scene_.Commit();
        if (map->modeValue) AddItemBoxes();
    }
    if (world.ball) AddBall();
    AddDisplay();
}

void CRaceSetup::AddItemBoxes() {
    const CClientManager& m = scene_.Manager();
    const KMap* map = scene_.Map();
    for (int i = 0; i < 8; ++i) {
        KItembox* box = new (std::nothrow) KItembox();
        if (!box) continue;
        box->SetScene(&scene_);
        const float* p = map->secondStartPoints[i];
        box->Create(FormatTemp("*id %d *type %d *pos %f %f %f *gamemode %d", raceid::kFirstBox + i, 255,
                               static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                               static_cast<int>(ToInt(m.room.gameMode))));
        scene_.AddObject(box);
    }
}

void CRaceSetup::AddBall() {
    const KMap* map = scene_.Map();
    if (KBall_Soccer* ball = new (std::nothrow) KBall_Soccer()) {
        ball->SetScene(&scene_);
        ball->Create(FormatTemp("*id %d *pos %f %f %f", raceid::kBall, static_cast<double>(map->centre[0]),
                                static_cast<double>(map->centre[1]), static_cast<double>(map->centre[2])));
        scene_.AddObject(ball);
    }
}

// A slot without a car gets its 4 items and 10 emoticons too, of type 255 and -1, so the ids do
// not depend on who is present.
void CRaceSetup::AddItemsAndEmoticons() {
    for (int k = 0; k < 8; ++k) {
        KCar* car = scene_.FindCar(static_cast<u8>(k));
        for (int j = 0; j < 4; ++j) {
            KItem* item = world_->makeItem();
            if (!item) continue;
            item->SetScene(&scene_);
            item->Create(FormatTemp("*id %d *type %d", raceid::ItemId(k, j), car ? car->Slots().item[j] : 255));
            scene_.AddObject(item);
        }
    }
    for (int k = 0; k < 8; ++k) {
        KCar* car = scene_.FindCar(static_cast<u8>(k));
        for (int j = 0; j < 10; ++j) {
            KEmoticon* e = new (std::nothrow) KEmoticon();
            if (!e) continue;
            e->SetScene(&scene_);
            // The cast to s16 turns a stored 0xFFFF into -1, the same type an absent car gives.
            const int id = car ? static_cast<s16>(car->Slots().emoticon[j]) : -1;
            e->Create(FormatTemp("*id %d *type %d", raceid::EmoticonId(k, j), id));
            scene_.AddObject(e);
        }
    }
}

void CRaceSetup::AddDisplay() {
    KUI* ui = world_->makeDisplay();
    if (!ui) return;
    ui->SetScene(&scene_);
    ui->Create(FormatTemp("*name ui *id %d", raceid::kDisplay));
    ui->SetMyCar(scene_.Ctx().input ? scene_.Ctx().input->OwnCar() : nullptr);
    scene_.AddObject(ui);
}
