/*
 * Steps, places and draws the soccer ball from the per-frame history. Update loads the entry of
 * the present frame into work_, Step changes that copy and SyncFromFrame stores it into the next
 * frame, so an older frame can be stepped again with the same code. The holder, the goal flag and
 * the roll animation live in the object instead, and a replay does not rewind them.
 * PlaceForKickOff writes a fresh held entry into the present frame, from which the next step
 * continues.
 */
#include "race/items/KBall_Soccer.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KMap.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/resources/KResourceManager.h"
#include "engine/util/Saturate.h"
#include "race/car/CCarPhysics.h"
#include "race/car/KCar_Soccer.h"
#include "race/history/CHistoryBuffer.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <new>

K_IMPLEMENT_CLASS(KBall_Soccer, KC3DObject, &KBall_Soccer::CreateObject);

KObject* KBall_Soccer::CreateObject() { return new (std::nothrow) KBall_Soccer(); }

KBall_Soccer::KBall_Soccer() { Reset(); }

// The ball owns its sprite; Create deletes the previous one before loading again for the same
// reason.
KBall_Soccer::~KBall_Soccer() { delete sprite_; }

bool KBall_Soccer::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    kickOffSlot_ = 0;
    goalReported_ = 0;
    delete sprite_;
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    sprite_ = res ? res->LoadSprite("soccer_ball.nri", 0) : nullptr;
    radius = kRadius;
    state_ = kFree;
    work_ = BallFrameState{};
    work_.state = kFree;
    work_.holder = 255;
    work_.x = position[0];
    work_.z = position[2];
    // The start position is written into frame 0 because stepping reads the history and not the
    // object. Otherwise the first step would load whatever that entry held and move the ball
    // there.
    if (CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr) {
        if (FrameRecord* f0 = h->FindFrame(0)) f0->ball = work_;
    }
    return ok;
}

// Clears the holder and the roll only. The kick-off slot, the goal flag and the working entry keep
// their values.
void KBall_Soccer::Reset() {
    holder_ = nullptr;
    rollTime_ = 0.0f;
    rollFrame_ = 0;
}

// Also makes the car's slot the kick-off slot. A null car stores 255, which PlaceForKickOff takes
// as no slot. The car's own holding flag is not touched here.
void KBall_Soccer::SetHolder(KCar_Soccer* car) {
    holder_ = car;
    kickOffSlot_ = car ? car->Id() : 255;
}

void KBall_Soccer::Update(float dt) {
    if (!scene_) return;
    // One frame is 0.04 s of race on every client (as for the cars).
    SyncFromFrame(scene_->Manager().frameNumber, 1, CGameScene::kFrameSeconds);
    AnimateRoll(dt);
}

void KBall_Soccer::SyncFromFrame(u32 frame, u8 step, float dt) {
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    const FrameRecord* cur = h ? h->FindFrame(frame) : nullptr;
    FrameRecord* next = h ? h->FindFrame(frame + 1) : nullptr;
    if (!cur) return;
    // Works on a copy, so the entry of this frame stays as it was. When step is 0 or the next
    // frame is not in the history, only work_ changes and the object stays put.
    work_ = cur->ball;
    if (!step || !next) return;
    Step(dt, work_);
    next->ball = work_;
    position[0] = work_.x;
    position[1] = 0.0f;
    position[2] = work_.z;
    rotation[1] = work_.heading;
    state_ = work_.state;
}

bool KBall_Soccer::OwnSideHolds() const {
    const CClientManager& m = scene_->Manager();
    const KCar* own = m.ownCar ? scene_->FindCar(m.ownCar->id) : nullptr;
    return own && holder_ && own->Player().team == holder_->Player().team;
}

// Sets the holding flag on the named car and clears it on every other soccer car. holder_ changes
// only if the named car is found; with id 255 all cars let go and holder_ keeps its old value.
void KBall_Soccer::SetAllCarsHolding(u8 holderId) {
    for (u8 id = 0; id < 8; ++id) {
        KCar* c = scene_->FindCar(id);
        if (!c || !c->IsKindOf(&KCar_Soccer::classRecord)) continue;
        KCar_Soccer* car = static_cast<KCar_Soccer*>(c);
        if (id == holderId) {
            holder_ = car;
            car->SetHoldingBall(1);
        } else {
            car->SetHoldingBall(0);
        }
    }
}

void KBall_Soccer::Step(float dt, BallFrameState& s) {
    KMap* map = scene_->Map();
    ground_ = map ? map->GetCellAttribute(s.x, s.z) : static_cast<s8>(-1);
    // Saved first, because MoveBall leaves a displacement in s.x and s.z and CollideSlide needs
    // the old position to add it to.
    const float start[2] = {s.x, s.z};
    const CClientManager& m = scene_->Manager();
    switch (s.state) {
    // A take becomes kHeld within this step, so the mover below is skipped. The ball keeps its
    // recorded position now and jumps to the holder in the next step.
    case kTaken:
        SetAllCarsHolding(s.holder);
        // A holder that is not in the race leaves the ball with the previous one.
        if (holder_) {
            s.state = kHeld;
            if (OwnSideHolds()) scene_->Ctx().PlayEffect("soccer_get", "soccer_get.wav", 0, 1.0f);
        } else {
            s.state = kFree;
        }
        break;
    case kHeld: {
        if (!holder_) {
            s.state = kFree;
            break;
        }
        // The holder's present entry, also when an older frame is re-stepped.
        const FrameRecord* now = scene_->Ctx().history->FindFrame(m.frameNumber);
        if (now) {
            const CarFrameState& cs = now->car[holder_->Id() & 7];
            s.push = cs.thrust;
            s.vx = cs.vx;
            s.vz = cs.vz;
            s.heading = cs.heading;
        }
        s.x = holder_->position[0];
        s.z = holder_->position[2];
        break;
    }
    case kShot:
        if (holder_) holder_->SetHoldingBall(0);
        s.state = kShotRolling;
        // Dividing by dt makes push times the step length 4800 whatever the step is: at 0.04 s the
        // push is 120000. The rolling states set it back to 0 in the next step, so the kick acts
        // once. dt must not be 0.
        s.push = 4800.0f / dt;
        scene_->Ctx().PlayEffect("soccer_shoot", "soccer_shoot.wav", 0, 1.0f);
        break;
    case kKnocked:
        if (!holder_) break;
        s.state = kLooseRolling;
        s.push = 1800.0f / dt;
        holder_->SetHoldingBall(0);
        if (OwnSideHolds()) scene_->Ctx().PlayEffect("soccer_crush", "soccer_crush.wav", 0, 1.0f);
        break;
    case kShotRolling:
    case kLooseRolling:
    case kGoal: s.push = 0.0f; break;
    default: break;
    }
    // Tests the state left by the switch, so a shot already moves in the step that handles it,
    // while a held ball takes its holder's position with no wall test.
    if (s.state != kHeld) {
        if (CCarPhysics* p = scene_->Ctx().physics)
            p->MoveBall(&s, dt, static_cast<u8>(ground_));
        else
            CCarPhysics().MoveBall(&s, dt, static_cast<u8>(ground_));
        float to[2];
        CollideSlide(to, start, s, 0, dt);
        s.x = to[0];
        s.z = to[1];
    }
    const u8 code = static_cast<u8>(ground_);
    // ground_ was read at the start position, so a ball that rolls into the goal during this step
    // counts in the next one. A held ball counts too. Without a map the code is 255 and matches
    // neither cell.
    if (s.state != kGoal && (code == '2' || code == '3')) {
        // One report per kick-off period: a replay that steps the goal's
        // frame again must not score it twice.
        if (holder_ && m.ownCar && m.ownCar->id == holder_->Id() && !goalReported_) {
            goalReported_ = 1;
            scene_->SendGoalReport(m.frameNumber, code == '2' ? 1 : 0, holder_->Id());
        }
        s.state = kGoal;
    }
}

void KBall_Soccer::CollideSlide(float result[2], const float start[2], BallFrameState& s, u32, float) {
    const float from[3] = {start[0], 0.0f, start[1]};
    const float d[3] = {s.x, 0.0f, s.z};
    float slide[2] = {0.0f, 0.0f};
    u32 hit = CGameScene::kNoHit;
    // t scales the displacement: from x = 100 with d = 50 and t = 0.5 the ball ends at 125. The
    // slide vector and the hit id are required outputs that are not used here.
    const float t = scene_->WallSlide(from, &s, d, radius, slide, &hit);
    result[0] = start[0] + t * d[0];
    result[1] = start[1] + t * d[2];
}

// Call SetHolder first: the entry takes its holder id from holder_. If that is null, the entry
// says held by 255 and the next step turns the ball free.
void KBall_Soccer::PlaceForKickOff() {
    rollTime_ = 0.0f;
    goalReported_ = 0;
    KMap* map = scene_ ? scene_->Map() : nullptr;
    if (map && kickOffSlot_ < 8) {
        const u32 spot = scene_->startIndex[kickOffSlot_];
        const PlayerInfo* rec = scene_->Ctx().SlotRecord(kickOffSlot_);
        // A slot that had no start spot leaves the ball where it is.
        if (spot < 8 && rec) {
            position[0] = map->startPoints[spot][0];
            position[1] = map->startPoints[spot][1];
            position[2] = map->startPoints[spot][2];
            // The ball faces along the line angle of the kicking slot's team: entry 0 for team 0,
            // entry 1 for any other.
            rotation[1] = map->lineAngles[rec->team == 0 ? 0 : 1];
        }
    }
    // A new entry also drops the old velocity and push, so nothing of the previous play carries
    // over.
    work_ = BallFrameState{};
    work_.state = kHeld;
    work_.holder = holder_ ? holder_->Id() : 255;
    work_.x = position[0];
    work_.z = position[2];
    state_ = kHeld;
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    if (FrameRecord* f = h ? h->FindFrame(scene_->Manager().frameNumber) : nullptr) f->ball = work_;
}

// Faster balls change pictures sooner. A speed of 1000 gives 60 after scaling and a period of 160
// - 60 = 100 ms; 2500 gives 150 and 10 ms. At most one picture is advanced per call, and a resting
// ball keeps its present one.
void KBall_Soccer::AnimateRoll(float dt) {
    const float speed = std::sqrt(work_.vx * work_.vx + work_.vz * work_.vz) * 0.06f;
    if (speed == 0.0f) return;
    rollTime_ += dt;
    const float period = static_cast<float>(SaturatedInt(160.0f - speed)) * 0.001f;
    if (!(rollTime_ - period > 0.0f)) return;
    rollTime_ -= period;
    KSpriteAnimation* a = sprite_ ? sprite_->FindAnimation("0") : nullptr;
    if (!a) return;
    // On the last picture the animation wraps to 0 and drops the leftover time; between pictures
    // the leftover is carried on.
    if (rollFrame_ >= a->frameCount - 1) {
        rollFrame_ = 0;
        rollTime_ = 0.0f;
    } else {
        ++rollFrame_;
    }
}

void KBall_Soccer::Render(KViewport* v) {
    if (!v || !scene_) return;
    const CClientManager& m = scene_->Manager();
    // This debug bit draws a cross as wide as the collision circle in place of the sprite.
    if (m.debugFlags & 2) {
        const float a[3] = {position[0] - radius, 0.0f, position[2]}, b[3] = {position[0] + radius, 0.0f, position[2]};
        const float c[3] = {position[0], 0.0f, position[2] - radius}, d[3] = {position[0], 0.0f, position[2] + radius};
        v->DrawLine3D(a, b, 0);
        v->DrawLine3D(c, d, 0);
        return;
    }
    const CHistoryBuffer* h = scene_->Ctx().history;
    const FrameRecord* cur = h ? h->FindFrame(m.frameNumber) : nullptr;
    if (!cur || !sprite_) return;
    const char* anim = "0";
    // holder_ survives a shot, so the state must be tested too, or a rolling ball would keep the
    // team colour.
    if (holder_ && cur->ball.state == kHeld) anim = holder_->Player().team == 0 ? "red" : "blue";
    sprite_->DrawInWorld(v, position, anim, rollFrame_, 0, 0, nullptr);
}
