/*
 * Holds one race world: a list of objects, direct links to its ground, display and camera, and
 * cached lists by kind. Update commits list changes, steps the objects, then closes the frame's
 * pushes; Render draws either the normal view or the observer's top view. The manager and the
 * input device also point at the own car, so tearing the world down or losing that car must clear
 * their links too. OnPlayerLeft does this for one car, corrects ball and score, and finds another
 * car to watch.
 */
#include "race/scene/CGameScene.h"

#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "race/camera/KCamera.h"
#include "race/car/KCar.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/KUI.h"
#include "race/history/CHistoryBuffer.h"
#include "race/input/CInputDevice.h"
#include "race/items/KBall_Soccer.h"
#include "race/items/KItem.h"
#include "race/math/KMatrix4.h"
#include "race/world/KGround.h"
#include "race/protocol/GameProtocol.h"
#include "engine/graphics/KMap.h"
#include "engine/util/Saturate.h"
#include "platform/Trace.h"
#include "client/title/TitleText.h"

#include <cstdio>
#include <cstring>

CGameScene::CGameScene(CClientManager& manager) : ctx_(manager) {
    ctx_.scene = this;
    // Room for the ids in use: 8 cars, 32 items (8..39), and a sweep list of 8 + 32 + 8 boxes =
    // 48, so rebuilding these lists each frame need not allocate.
    cars_.reserve(8);
    items_.reserve(32);
    sweep_.reserve(64);
    Reset();
}

CGameScene::~CGameScene() {
    // The client manager deletes the input controller before the scene.
    ctx_.input = nullptr;
    ClearLinks();
}

// Maps world x to a screen column: 15 units make one map cell, the origin is cell 1024, and
// 0.21484375 (440 / 2048) scales cells to pixels. For x = 0 this is 10 + 220 = 230.
int CGameScene::TopViewX(float x) {
    return 10 - SaturatedInt(static_cast<float>(SaturatedInt(x * (1.0f / 15.0f) + 1024.0f)) * -0.21484375f);
}

// Both signs are turned compared with a plain scale, so a larger z lies higher on the screen. For
// z = 0 this is 20 + 220 = 240.
int CGameScene::TopViewY(float z) {
    return 20 - SaturatedInt(static_cast<float>(SaturatedInt(z * (1.0f / 15.0f) - 1024.0f)) * 0.21484375f);
}

KMap* CGameScene::Map() const { return ground_ ? ground_->Map() : nullptr; }

bool CGameScene::AddObject(KObject* object) {
    // The links are set after the list has accepted the object, so a refused one is not linked. A
    // later ground, display or camera replaces the earlier link.
    if (!KObjectList::Add(object)) return false;
    const KRuntimeClass* c = object->GetRuntimeClass();
    if (c == &KGround::classRecord) ground_ = static_cast<KGround*>(object);
    if (c == &KUI::classRecord || c->IsDerivedFrom(&KUI::classRecord)) display_ = static_cast<KUI*>(object);
    if (c == &KCamera::classRecord) camera_ = static_cast<KCamera*>(object);
    return true;
}

KObject* CGameScene::FindObject(u8 id) const {
    for (KObject* o : live_)
        if (o->Id() == id) return o;
    return nullptr;
}

KCar* CGameScene::FindCar(u8 id) const {
    // Ids from 8 up belong to other kinds of object. The class check below protects the cast, and
    // callers must expect null for an empty slot.
    if (id >= 8) return nullptr;
    KObject* o = FindObject(id);
    return o && o->IsKindOf(&KCar::classRecord) ? static_cast<KCar*>(o) : nullptr;
}

void CGameScene::ClearLinks() {
    // Nothing may point into the old world once it is gone, nor mark a car
    // of it as present.
    ground_ = nullptr;
    display_ = nullptr;
    camera_ = nullptr;
    CClientManager& m = ctx_.manager;
    m.ownCar = nullptr;
    for (u8& present : m.carPresent) present = 0;
    if (ctx_.input) ctx_.input->SetOwnCar(nullptr);
}

void CGameScene::Reset() {
    // The links go before the objects they point to. Commit then carries out the clearing at once
    // instead of leaving it to the next Update.
    ClearLinks();
    Clear();
    Commit();
    resultsReceived = 0;
    finalLapPlayed = 0;
    matchEndKind = 0;
    for (ResultEntry& r : resultTable) r = ResultEntry{};
    for (GoalLogEntry& g : goalLog) g = GoalLogEntry{};
    scoringTeam = -1;
    teamScore[0] = teamScore[1] = 0;
    goalFrame = kNoGoal;
    for (u32& s : startIndex) s = 8;
    teamResult = TeamResult{};
    for (RankEntry& r : rankTable) r = RankEntry{};
    rankedCount = countedResults = resultCount = 0;
    limits_ = WorldLimits::ForTopSpeed(0.0f);
    joinAnswered_ = false;
    standingsFrame_ = kNoFrame;
    pushes_.Clear();
    SetRules(ModeRules::Of(GameMode::Race), ModeRules::Of(GameMode::Race));
}

void CGameScene::RefreshKinds() const {
    // The lists count as current while the live list has the same storage and size. That cannot
    // show an object replaced in place, which is why Update spoils the stored size.
    if (kindsOf_ == live_.data() && kindsSize_ == live_.size()) return;
    cars_.clear();
    items_.clear();
    sweep_.clear();
    ball_ = nullptr;
    for (KObject* o : live_) {
        const u8 id = o->Id();
        // A derived car or item counts as its base kind, but the ball must match its class
        // exactly.
        if (o->IsKindOf(&KCar::classRecord)) {
            cars_.push_back(static_cast<KCar*>(o));
        } else if (o->IsKindOf(&KItem::classRecord)) {
            items_.push_back(static_cast<KItem*>(o));
        } else if (o->GetRuntimeClass() == &KBall_Soccer::classRecord) {
            ball_ = static_cast<KBall_Soccer*>(o);
        }
        // What a car's sweep can touch: cars, items and boxes by id.
        if (id <= raceid::kLastItem || (id >= raceid::kFirstBox && id <= raceid::kLastBox)) sweep_.push_back(o);
    }
    kindsOf_ = live_.data();
    kindsSize_ = live_.size();
}

void CGameScene::Update(float dt) {
    // Additions and removals take effect here, before the loop, and also while the race is
    // waiting.
    Commit();
    kindsSize_ = static_cast<std::size_t>(-1);  // the list may have changed in place
    if (ctx_.manager.waiting) return;
    // The loop goes by index and reads the size each time, so it holds no iterator that a change
    // to the list during an Update could invalidate.
    for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->Update(dt);
    // The pushes are handed to the history once all objects have moved, so the whole frame's
    // contacts are together.
    if (ctx_.history) pushes_.EndFrame(*ctx_.history);
    TraceCars(ctx_.manager.frameNumber);
}

void CGameScene::TraceCars(u32 frame) const {
    if (frame < 250 || frame % 250 != 0 || !ctx_.history) return;
    // The trace looks 200 frames back, giving late events time to reach the history: frame 250
    // logs frame 50, and frame 500 logs frame 300.
    const u32 traced = frame - 200;
    if (traced >= standingsFrame_) return;
    const FrameRecord* r = ctx_.history->FindFrame(traced);
    if (!r) return;
    char f[16], id[8], x[32], z[32], h[32], vx[32], vz[32];
    std::snprintf(f, sizeof f, "%u", traced);
    for (u8 c = 0; c < 8; ++c) {
        if (!FindCar(c)) continue;
        const CarFrameState& s = r->car[c];
        std::snprintf(id, sizeof id, "%u", static_cast<unsigned>(c));
        // %a writes the float in hexadecimal without rounding, so traces of two clients can be
        // compared bit for bit.
        std::snprintf(x, sizeof x, "%a", static_cast<double>(s.x));
        std::snprintf(z, sizeof z, "%a", static_cast<double>(s.z));
        std::snprintf(h, sizeof h, "%a", static_cast<double>(s.heading));
        std::snprintf(vx, sizeof vx, "%a", static_cast<double>(s.vx));
        std::snprintf(vz, sizeof vz, "%a", static_cast<double>(s.vz));
        plat::trace::Event("car", {f, id, x, z, h, vx, vz});
    }
}

void CGameScene::Render(KViewport* viewport) {
    if (!rules_->played) return;
    const CClientManager& m = ctx_.manager;
    // 255 is the watched-car value of an observer who follows no car; as soon as Watch sets a car
    // id, the normal view returns.
    if (rules_->observerTopView && m.observer && m.watchedCar == 255)
        RenderTopView(viewport);
    else
        RenderNormal(viewport);
}

void CGameScene::RenderNormal(KViewport* viewport) {
    if (!viewport) return;
    if (ground_) ground_->Render(viewport);
    for (KObject* o : live_)
        if (o != ground_ && o != display_) o->Render(viewport);
    // World drawing still in the queue has to come out before the display is drawn, or it could
    // cover the display.
    viewport->FlushDrawQueue();
    if (display_) display_->Render(viewport);
}

void CGameScene::RenderTopView(KViewport* viewport) {
    const CClientManager& m = ctx_.manager;
    KSprite* ob = ctx_.ObserverSprites();
    CTitleManager* title = ctx_.Title();
    KSprite* lobby = title ? title->lobbySprite : nullptr;
    if (ob) ob->DrawScaled(viewport, "topview", 0, 0, 0, 1.0f, 0, 0);
    if (lobby) {
        if (m.room.teamMode == 0 || m.room.teamMode == 1) lobby->DrawScaled(viewport, "gamemode", m.room.teamMode ? 1 : 0, 505, 134, 1.0f, 0, 0);
        int frame = -1;
        if (m.room.itemKind == 1) {
            frame = 1;
        } else if (m.room.itemKind == 0) {
            // Sorts the room's item set into one of three pictures. Types 1 and 128 on with 2, 5,
            // 131 and 132 off is the plain set and gives frame 2. With 128 switched off as well,
            // off and some are both true, giving frame 0. With type 2 on and the other five off,
            // some stays false and the frame is 3.
            bool off = false, some = false;
            for (const auto& pair : m.room.itemSet) {
                const u8 on = pair[0], type = pair[1];
                if (((type == 1 || type == 128) && !on) || (type == 2 && on) ||
                    ((type == 5 || type == 131 || type == 132) && on))
                    off = true;
                if (((type == 1 || type == 5 || type == 128 || type == 131 || type == 132) && on) || (type == 2 && !on))
                    some = true;
            }
            frame = !off ? 2 : (some ? 0 : 3);
        }
        if (frame >= 0) lobby->DrawScaled(viewport, "gametype", frame, 585, 134, 1.0f, 0, 0);
    }
    for (KObject* o : live_) {
        const KRuntimeClass* c = o->GetRuntimeClass();
        // The class is compared exactly, so cars of derived classes are passed over. Id 7 is left
        // out here as NextRankedCar leaves it out for an observer.
        if (c == &KCar::classRecord && o->Id() != 7) {
            KCar* car = static_cast<KCar*>(o);
            // The same scale as TopViewX and TopViewY, with the margins of 10 and 20 added when
            // drawing. A car at z = 7680 is at cell 1024 - 512 = 512, so pz is 110 and it is drawn
            // at row 130.
            const int px = SaturatedInt(static_cast<float>(SaturatedInt(car->position[0] / 15.0f + 1024.0f)) * 0.21484375f);
            const int pz = SaturatedInt(static_cast<float>(SaturatedInt(1024.0f - car->position[2] / 15.0f)) * 0.21484375f);
            if (ob) {
                ob->DrawScaled(viewport, "top_player", m.room.teamMode ? car->Player().team : car->Id(), px + 10, pz + 20,
                               1.0f, 0, 0);
                // Ranks count from 1 and sprite frames from 0, so the leader gets frame 0.
                ob->DrawScaled(viewport, "font_S", GetRankOfCar(car->Id()) - 1, px + 10, pz + 20, 1.0f, 0, 0);
            }
            car->CarEffect().Render(viewport);
            car->SpeechEffect().Render(viewport);
            car->EventEffect().Render(viewport);
        } else if (c == &KItem::classRecord) {
            static_cast<KItem*>(o)->RenderOverview(viewport);
        }
    }
    if (display_) display_->DrawTopPlayers(viewport);
}

int CGameScene::DisplayLineCount() const { return display_ ? display_->ChatLineCount() : 0; }

const char* CGameScene::TakeShotTag() { return display_ ? display_->TakeShotTag() : nullptr; }

void CGameScene::AddChatLine(const ChatLine& line) {
    if (display_) display_->AddChatLine(line);
}

void CGameScene::PostChatLine(const char* text) { ::PostRaceLine(this, text ? text : "", RaceLineColour::System); }

void CGameScene::SetScoringTeam(s32 team) {
    scoringTeam = team;
    // Naming a team just records it; clearing it with -1 also returns the cars present to state 1.
    if (team != -1) return;
    for (u8 i = 0; i < 8; ++i)
        if (KCar* c = FindCar(i)) c->SetState(1);
}

bool CGameScene::InRoomWithObserver() const { return ctx_.manager.observer || ctx_.manager.observerPresent; }

void CGameScene::Watch(KCar* car) {
    // Without a car nothing changes, which keeps the watched id, the camera and the display on the
    // same car.
    if (!car) return;
    ctx_.manager.watchedCar = car->Id();
    if (camera_) camera_->SetTarget(car);
    if (display_) display_->SetMyCar(car);
}

KCar* CGameScene::NextRankedCar(s32* rank, bool skipSlot7) const {
    // rank is both input and output: the search starts at the rank after it, wraps from 8 to 1,
    // and leaves the rank of the car found. From rank 6 it tries 7, 8, 1 and so on. The starting
    // rank itself comes last, so a lone car can be returned again.
    for (int tries = 0; tries < 8; ++tries) {
        *rank = *rank >= 8 ? 1 : *rank + 1;
        KCar* car = GetCarAtRank(*rank);
        if (car && car->State() != 4 && !(skipSlot7 && car->Id() == 7)) return car;
    }
    return nullptr;
}

void CGameScene::OnPlayerLeft(u8 id, const char* format) {
    if (!rules_->played) return;
    CClientManager& m = ctx_.manager;
    KCar* car = FindCar(id);
    const bool own = m.ownCar && m.ownCar->id == id;
    // The own car's links are cleared before the test for a missing car object, so they go even
    // when the scene no longer has that car.
    if (own) {
        if (display_) display_->SetMyCar(nullptr);
        m.ownCar = nullptr;
        if (ctx_.input) ctx_.input->SetOwnCar(nullptr);
    }
    if (camera_ && camera_->Target() && camera_->Target()->Id() == id) camera_->SetTarget(nullptr);
    if (!car) return;
    if (rules_->ball) {
        KObject* b = FindObject(120);
        if (!b || b->GetRuntimeClass() != &KBall_Soccer::classRecord) return;
        KBall_Soccer* ball = static_cast<KBall_Soccer*>(b);
        // The ball must let go of the car before it is removed, or it would keep a pointer to a
        // deleted holder.
        if (ball->Holder() == car) ball->SetHolder(nullptr);
    }
    if (rules_->teamEnergy) {
        const u8 team = car->Player().team;
        // The team's score includes the energy of its cars, so the leaver's share is taken off:
        // 250 with a car at 100 becomes 150. The test keeps the index within the two teams.
        if (team < 2) teamScore[team] -= car->Energy();
    }
    const std::string text = FormatChecked(format ? format : "", {car->Name()});
    PostChatLine(text.c_str());
    m.carPresent[id] = 0;
    // State 4 makes NextRankedCar skip this car, which stays in the live list until the commit.
    car->SetState(4);
    Remove(car);
    // The car goes at the next commit. A spectator watching it (an observer,
    // or a battle player whose car is out) watches the car ranked next, as
    // the watching keys go; with none left, nothing: the observer's top
    // view, a display and a camera without a car.
    const bool watched = (display_ && display_->MyCar() == car) || m.watchedCar == id;
    if (own || !watched) return;
    // A leaver ranked 3 makes rank 4 the first choice. An unranked one starts from 8, which wraps
    // to the leader.
    s32 rank = GetRankOfCar(id);
    if (rank < 1) rank = 8;
    if (KCar* next = NextRankedCar(&rank, m.observer != 0)) {
        Watch(next);
        return;
    }
    // 255 sends an observer to the top view where the rules have one; 254 marks a player with no
    // car to watch and keeps the normal view.
    m.watchedCar = m.observer ? 255 : 254;
    if (display_) display_->SetMyCar(nullptr);
}
