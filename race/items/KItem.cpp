/*
 * Steps one race item through its type's state machine, frame by frame. Update hands the current
 * frame to StepFrame, which loads the item's history record, lets ApplyFrame pick the machine for
 * the type, and stores the result as the next frame's record. The machines share the timers,
 * animation and armed flag, which live outside the history, so Keep saves them before each step
 * and BeginReplay puts them back. Launches, contacts and locks arrive as state values in the
 * record; a machine that has reported something parks in state 0 until such a value replaces it.
 * Create must run first, and Reset makes the item idle while its effects play on.
 */
#include "race/items/KItem.h"

#include "client/manager/CClientManager.h"
#include "client/title/TitleText.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/util/FormatTemp.h"
#include "engine/util/ScanKey.h"
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"
#include "race/math/KVector2.h"
#include "race/protocol/GameRecords.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KItem, KC3DObject, &KItem::CreateObject);

namespace {

constexpr float kPi = 3.14159265358979f;

struct TypeLook {
    u8 type;
    const char* name;
    const char* firstAnimation;
};
// Create searches this table by type for the object's name and its first animation. A type without
// a row, such as idle, is named "item_unknown" and gets no SetSprite call, so it keeps the sprite
// it had.
constexpr TypeLook kLooks[] = {
    {KItem::kBomb, "item_bomb", "bomb_drop"},          {KItem::kMissile, "item_msl", "msl"},
    {KItem::kFirstMissile, "item_1stMSL", "1st_msl_launch"}, {KItem::kHomingMissile, "homing_msl", "msl"},
    {KItem::kDung, "item_dong", "dung_drop"},          {KItem::kBooster, "item_booster", "booster"},
    {KItem::kShield, "item_shield", "shield"},
};

}  // namespace

KObject* KItem::CreateObject() { return new (std::nothrow) KItem(); }

bool KItem::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    // Stays idle when the parameters carry no *type.
    int type = kIdle;
    const char* p = params;
    ScanKey(&p, "*type", "%d", &type);
    type_ = static_cast<u8>(type);
    // Four consecutive ids belong to each car, starting at 8: id 17 gives (17 - 8) / 4 = 2, so car
    // slot 2 owns it.
    owner_ = static_cast<u8>((static_cast<int>(id_) - 8) / 4);
    // Must be set before the SetSprite call below, which looks the animation up in this archive.
    sprites_ = scene_ ? scene_->Manager().itemArchive : nullptr;
    for (KEffect* e : {static_cast<KEffect*>(&events_[0]), static_cast<KEffect*>(&events_[1]),
                       static_cast<KEffect*>(&speech_)})
        e->SetScene(scene_);
    events_[0].Create("*name item_eventeffect");
    events_[1].Create("*name item_eventeffect");
    speech_.Create("*name item_speecheffect");
    radius = arena_ && (type_ == kBomb || type_ == kDung) ? kGiantRadius : kContactRadius;
    state_ = 1;
    const TypeLook* look = nullptr;
    for (const TypeLook& l : kLooks)
        if (l.type == type_) look = &l;
    std::strncpy(name_, look ? look->name : "item_unknown", kNameSize - 1);
    name_[kNameSize - 1] = 0;
    if (look) SetSprite(look->firstAnimation);
    // A fresh item may report again, and the creation frame lets BeginReplay refuse frames that
    // belong to the item formerly in this slot.
    armed = 0;
    reported_ = 0;
    createdFrame_ = scene_ ? scene_->Manager().frameNumber : 0;
    return ok;
}

// Only the type, timers and armed flag are cleared. The sprite frame, the sent reports and the
// effects stay, which is why callers can start an explosion after calling this. The history record
// is the caller's to finish, through its state value.
void KItem::Reset() {
    type_ = kIdle;
    spriteTimer_ = 0.0f;
    itemTimer_ = 0.0f;
    armed = 0;
}

// Restarts the animation at frame 0, even when the same name is set again; the lying and shield
// animations loop that way. Without an archive the animation is null, and AnimationStep then
// reports no end and moves no timer.
void KItem::SetSprite(const char* name) {
    std::strncpy(spriteName_, name, sizeof spriteName_ - 1);
    spriteName_[sizeof spriteName_ - 1] = 0;
    spriteTimer_ = 0.0f;
    spriteFrame_ = 0;
    animation_ = sprites_ ? sprites_->FindAnimation(spriteName_) : nullptr;
}

// Loads the record of the frame into work_, steps it, and writes it to frame + 1 if the history
// has that frame. With apply 0 only work_ changes. Position, heading and state_ are copied from
// the stepped record, so the object shows the result of the step.
void KItem::StepFrame(u32 frame, u8 apply, float dt) {
    if (!scene_) return;
    CHistoryBuffer* h = scene_->Ctx().history;
    // An id below 8 wraps to a huge unsigned number, so the single range check below rejects it
    // too.
    const u32 slot = static_cast<u32>(id_) - 8u;
    if (!h || slot >= FrameRecord::kItems) return;
    if (type_ == kIdle) {
        // Once a replay has ended the item, the later frames are as new:
        // nothing steps an idle item.
        if (apply && replaying_)
            if (FrameRecord* next = h->FindFrame(frame + 1)) next->item[slot] = ItemFrameState{};
        return;
    }
    const FrameRecord* cur = h->FindFrame(frame);
    if (!cur) return;
    work_ = cur->item[slot];
    if (!apply) return;
    // Has to come before ApplyFrame, which changes the very values being kept.
    Keep(frame);
    ApplyFrame(dt, work_);
    if (FrameRecord* next = h->FindFrame(frame + 1)) next->item[slot] = work_;
    position[0] = work_.x;
    position[1] = 0.0f;
    position[2] = work_.z;
    rotation[1] = work_.heading;
    state_ = work_.itemState;
}

// The ring slot is the frame modulo the history length, so a newer frame overwrites the one a full
// length earlier. The frame number is stored along so that BeginReplay can tell the two apart.
void KItem::Keep(u32 frame) {
    Kept& k = kept_[frame % CHistoryBuffer::kFrames];
    k.frame = frame;
    k.type = type_;
    k.armed = armed;
    k.itemTimer = itemTimer_;
    k.spriteTimer = spriteTimer_;
    k.spriteFrame = spriteFrame_;
    k.animation = animation_;
    std::memcpy(k.spriteName, spriteName_, sizeof k.spriteName);
}

void KItem::BeginReplay(u32 frame) {
    const Kept& k = kept_[frame % CHistoryBuffer::kFrames];
    // Nothing is restored when the ring slot now holds another frame, when the item was created
    // after that frame, or when it was idle then. The present values stay and replaying_ is not
    // set.
    if (k.frame != frame || createdFrame_ > frame || k.type == kIdle) return;
    type_ = k.type;
    armed = k.armed;
    itemTimer_ = k.itemTimer;
    spriteTimer_ = k.spriteTimer;
    spriteFrame_ = k.spriteFrame;
    animation_ = k.animation;
    std::memcpy(spriteName_, k.spriteName, sizeof spriteName_);
    replaying_ = true;
}

void KItem::Update(float dt) {
    if (!scene_) return;
    const CClientManager& m = scene_->Manager();
    // A frame is 0.04 s of race on every client (as for the cars).
    StepFrame(m.frameNumber, 1, CGameScene::kFrameSeconds);
    const FrameRecord* cur = scene_->Ctx().history ? scene_->Ctx().history->FindFrame(m.frameNumber) : nullptr;
    if (events_[1].Active()) {
        // The explosion on a hit car rides on that car.
        if (cur && FindCar(work_.target)) {
            const CarFrameState& cs = cur->car[work_.target];
            const float at[3] = {cs.x, 0.0f, cs.z};
            events_[1].Follow(at, 0, cs.heading);
        }
    } else {
        // The missile's trail gets the current direction frame here, so it turns with the missile.
        events_[0].Follow(position, spriteFrame_, 0.0f);
    }
    events_[0].Update(dt);
    events_[1].Update(dt);
    if (type_ == kBomb || type_ == kDung) {
        // The bubble of a dropped item stays with the car that dropped it.
        float at[3];
        if (OwnerPointBehind(0.1f, at)) speech_.Follow(at);
    } else {
        speech_.Follow(position);
    }
    speech_.Update(dt);
}

// ---- the machines ----

void KItem::ApplyFrame(float dt, ItemFrameState& st) {
    switch (type_) {
    case kBomb: StepBomb(dt, st); break;
    case kDung: StepDung(dt, st); break;
    case kMissile: StepMissile(dt, st, false); break;
    case kHomingMissile: StepMissile(dt, st, true); break;
    case kFirstMissile:
        if (!arena_) StepFirstMissile(dt, st);  // the arena has none
        break;
    case kBooster: StepBooster(dt, st); break;
    case kShield: StepShield(dt, st); break;
    default: break;  // unknown types do nothing
    }
}

// Only the arena rules use this clock. The drop step sets itemTimer_ to dt, and AnimationStep is
// told to leave that timer alone there, otherwise each frame would count twice.
void KItem::StepGiantLife(float dt, ItemFrameState& st) {
    itemTimer_ += dt;
    if (itemTimer_ >= kGiantLife) {
        // Every client steps every item and removes it alike: nothing is sent.
        st.itemState = 4;
        Reset();
    }
}

void KItem::StepBomb(float dt, ItemFrameState& st) {
    // The drop animation plays once and gives way to the lying one, which is set again at each end
    // and so loops.
    if (AnimationStep(dt, !arena_)) SetSprite(arena_ ? "giant_bomb" : "bomb");
    switch (st.itemState) {
    case 14:
        if (arena_) itemTimer_ = dt;
        armed = 1;
        StartEffect(speech_, 5, st);
        Play("bomb_drop_%d", id_, "Bomb_Drop.wav", OwnerVolume());
        st.itemState = 17;
        break;
    case 17:
        if (arena_) StepGiantLife(dt, st);
        break;
    // Reached only when a contact was written into the record. Collide tells the car first, then
    // the explosion starts on events_[1], which Update keeps on the target car.
    case 19:
        st.itemState = 4;
        if (KCar* car = FindCar(st.target)) {
            Collide(car);
            StartEffect(events_[1], 7, st);
            Play("bomb_exp_%d", id_, "bomb_exp.wav", TargetVolume(st.target));
        }
        // Reset also when the car has left: the contact is used up either way.
        Reset();
        break;
    default: break;
    }
}

void KItem::StepDung(float dt, ItemFrameState& st) {
    if (AnimationStep(dt, !arena_)) SetSprite(arena_ ? "giant_dung" : "dung");
    switch (st.itemState) {
    case 14:
        if (arena_) itemTimer_ = dt;
        armed = 1;
        // The state stays 14 while the owner's car can't be found, so the speech, the sound and
        // the move to 17 wait, though the dung is already armed.
        if (!FindCar(owner_)) break;  // tried again next frame
        StartEffect(speech_, 4, st);
        Play("dung_drop_%d", id_, "dung_drop.wav", OwnerVolume());
        st.itemState = 17;
        break;
    case 17:
        if (arena_) StepGiantLife(dt, st);
        break;
    case 19: {
        st.itemState = 4;
        KCar* car = FindCar(st.target);
        if (car) Collide(car);
        // Reset also when the car has left: the contact is used up either way.
        Reset();
        if (!car) break;
        StartEffect(events_[1], 8, st);
        Play("dung_exp_%d", id_, "dung_exp.wav", TargetVolume(st.target));
        if (scene_->HasDisplay()) {
            const std::string line = FormatChecked(scene_->Ctx().Text("SYSTEM_DUNG_EXPLODE"), {car->Name()});
            scene_->PostChatLine(line.c_str());
        }
        break;
    }
    default: break;
    }
}

void KItem::ExplodeInFlight(const ItemFrameState& st) {
    // Reset leaves the effects alone, so the explosion (type 7) can still replace the flight's
    // trail (type 14) on the same effect.
    Reset();
    Play("bomb_m_%d", id_, "bomb_exp.wav", 0.7f);
    StartEffect(events_[0], 7, st);
}

// With the car present the item goes idle at once. Without it the type is kept, and state 20 makes
// StepMissile reset the item on its next step.
void KItem::MissileHit(ItemFrameState& st) {
    st.itemState = 20;
    // The trail ends with the flight, also when the hit car has left.
    events_[0].Activate(false);
    if (KCar* car = FindCar(st.target)) {
        Collide(car);
        Play("bomb_m_%d", id_, "bomb_exp.wav", TargetVolume(st.target));
        Reset();
        StartEffect(events_[1], 7, st);
    }
}

void KItem::StepMissile(float dt, ItemFrameState& st, bool homing) {
    switch (st.itemState) {
    case 14:
        itemTimer_ = dt;
        Play("missile_%d", id_, "missile.wav", OwnerVolume());
        st.itemState = 17;
        StartEffect(speech_, 6, st);
        StartEffect(events_[0], 14, st);
        break;
    case 17: {
        itemTimer_ += dt;
        // The launch step already counted one dt, so the lifetime runs from the launch, not from
        // the first move.
        if (itemTimer_ >= (homing ? 30.0f : 2.0f)) {
            st.itemState = 20;
            ExplodeInFlight(st);
            break;
        }
        float v[2];
        if (homing) {
            if (SteerHoming(dt, st, v)) break;
        } else {
            // At 0.04 s a frame this is 240 units, so the whole path of the step is tested for
            // cars, not just its end point.
            const float S = dt * 6000.0f;
            v[0] = S * std::sin(st.heading);
            v[1] = S * std::cos(st.heading);
            if (OnOwnersClient()) {
                const float q[2] = {st.x, st.z};
                if (KCar* car = scene_->FindCarOnPath(this, q, v)) {
                    // Parks the missile where it is: state 0 has no case, so it neither moves nor
                    // ages until a new state arrives. The state is cleared even when SendReport
                    // refuses a repeat, so a replayed step ends the same way.
                    if (SendReport(kHitReport, 19, car->Id(), st.x, st.z, st.heading)) OnHitReported(car->Id());
                    st.itemState = 0;
                    break;
                }
            }
        }
        st.x += v[0];
        st.z += v[1];
        UpdateDirectionFrame(st.heading);
        break;
    }
    case 19: MissileHit(st); break;
    case 20: Reset(); break;
    default: break;
    }
}

// Turns the heading towards the target by a limited angle and returns the step vector in v. The
// caller moves the missile only on false; on true the hit is reported and the missile waits in
// state 0.
bool KItem::SteerHoming(float dt, ItemFrameState& st, float v[2]) {
    const float S = dt * 3000.0f;
    KCar* target = FindCar(st.target);
    if (!target) {
        // Its target has left: straight on to the end of its time.
        v[0] = S * std::sin(st.heading);
        v[1] = S * std::cos(st.heading);
        return false;
    }
    const float tx = target->position[0], tz = target->position[2];
    float ux = tx - st.x, uz = tz - st.z;
    Normalize2D(ux, uz);
    float fx = S * std::sin(st.heading), fz = S * std::cos(st.heading);
    Normalize2D(fx, fz);
    float c = ux * fx + uz * fz;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    float turn = std::acos(c);
    // acos gives only the size of the angle; the cross product gives the side. With heading 0 the
    // missile faces +z, and a target towards +x yields 1 * 1 - 0 = 1, so the turn stays positive
    // and the heading grows towards +x.
    if (fz * ux - uz * fx <= 0.0f) turn = -turn;
    // Half a turn per second, which is 7.2 degrees in a 0.04 s frame; a target at a right angle
    // takes 13 frames to face if it stays in that direction.
    const float limit = kPi * dt;
    if (turn > limit) turn = limit;
    if (turn < -limit) turn = -limit;
    st.heading += turn;
    v[0] = S * std::sin(st.heading);
    v[1] = S * std::cos(st.heading);
    if (!OnOwnersClient()) return false;
    // Only a step whose path crosses the edge of the target's circle hits.
    float entry[2];
    // The test runs in coordinates centred on the target, so the target's position is added back
    // to the entry point below.
    if (!SegmentCircleEntry(st.x - tx, st.z - tz, v[0], v[1], target->radius + kContactRadius, entry)) return false;
    const float ex = entry[0] + tx - st.x, ez = entry[1] + tz - st.z;
    const float D = std::sqrt(ex * ex + ez * ez);
    const float vl = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // The share of the step flown before contact. A step of 120 units that enters the circle after
    // 30 gives 0.25, so the report carries the point a quarter of the way along.
    const float k = vl != 0.0f ? D / vl : 0.0f;
    if (SendReport(kHitReport, 19, st.target, st.x + v[0] * k, st.z + v[1] * k, st.heading)) OnHitReported(st.target);
    st.itemState = 0;
    return true;
}

// Runs in two halves, each started by a relay. Launch goes 14, 15, 21 and ends in the lock report;
// the lock goes 23, 24, 22 and ends in the hit report; 19 and 20 then play the bang on the target.
void KItem::StepFirstMissile(float dt, ItemFrameState& st) {
    switch (st.itemState) {
    case 14:
        SetSprite("1st_msl_launch");
        Play("m_fire_%d", id_, "m_fire.wav", OwnerVolume());
        st.itemState = 15;
        break;
    case 15:
    case 17:
        if (AnimationStep(dt)) st.itemState = 21;
        break;
    case 21:
        itemTimer_ += dt;
        // AnimationStep also advances itemTimer_, so the launch animation counts towards these 3
        // seconds.
        if (itemTimer_ >= 3.0f) {
            // The leader at this moment, the owner's own car included.
            if (OnOwnersClient()) SendReport(kLockReport, 23, scene_->GetCarIdAtRank(1), 0.0f, 0.0f, 0.0f);
            // Every client parks here, and only the owner's has sent the lock report.
            st.itemState = 0;
        }
        break;
    case 23:
        itemTimer_ = 0.0f;
        st.itemState = 24;
        SetSprite("lockon");
        break;
    case 24:
        if (AnimationStep(dt)) st.itemState = 22;
        break;
    case 22:
        itemTimer_ += dt;
        // The 2 seconds run from state 23 and include the lock-on animation. Unlike in state 21,
        // the other clients stay in 22 until the hit arrives.
        if (OnOwnersClient() && itemTimer_ >= 2.0f) {
            SendReport(kHitReport, 19, st.target, 0.0f, 0.0f, 0.0f);
            st.itemState = 0;
        }
        break;
    case 19:
        SetSprite("1st_msl_bang");
        st.itemState = 20;
        if (KCar* car = FindCar(st.target)) {
            position[0] = car->position[0];
            position[2] = car->position[2];
            Collide(car);
            Play("bomb_exp_%d", id_, "bomb_exp.wav", 1.0f);
        }
        break;
    case 20:
        // If the car leaves during the bang, the record keeps its last point and the animation
        // plays out there.
        if (KCar* car = FindCar(st.target)) {
            // The bang rides on the car.
            st.x = car->position[0];
            st.z = car->position[2];
        }
        if (AnimationStep(dt)) {
            Reset();
            st.itemState = 4;
            StartEffect(events_[0], 15, st);
        }
        break;
    default: break;
    }
}

void KItem::StepBooster(float dt, ItemFrameState& st) {
    switch (st.itemState) {
    case 14:
        itemTimer_ = 0.0f;
        SetSprite("booster");
        st.itemState = 17;
        if (KCar* car = FindCar(owner_)) {
            car->SetState(8);
            Play("booster_%d", car->Id(), "car_booster.wav", OwnerVolume());
        }
        break;
    case 17:
        if (AnimationStep(dt)) st.itemState = 18;
        break;
    case 18:
        itemTimer_ += dt;
        // Five seconds from the launch, as the animation in state 17 has advanced the same timer.
        // The car returns to state 1 unless it is in state 11, which is left alone.
        if (itemTimer_ >= 5.0f) {
            KCar* car = FindCar(owner_);
            st.itemState = 4;
            if (car && car->State() != 11) car->SetState(1);
        }
        break;
    // The item keeps its type for one more step after finishing, and is reset here on the next
    // one.
    case 4: Reset(); break;
    default: break;
    }
}

void KItem::StepShield(float dt, ItemFrameState& st) {
    switch (st.itemState) {
    case 14:
        itemTimer_ = 0.0f;
        SetSprite("shield");
        st.itemState = 17;
        if (KCar* car = FindCar(owner_)) {
            // State 30 on the car is the shield itself: the second phase below ends as soon as the
            // car is found in another state.
            car->SetState(30);
            if (OnOwnersClient()) Play("shield_%d", car->Id(), "shield.wav", 1.0f);
        }
        break;
    case 17:
        if (AnimationStep(dt)) {
            st.itemState = 18;
            SetSprite("shield2");
        }
        break;
    case 18: {
        // Loops the second animation, and its steps also advance the 10 second limit checked
        // below, which therefore runs from the launch.
        if (AnimationStep(dt)) SetSprite("shield2");
        KCar* car = FindCar(owner_);
        if (!car) break;
        if (car->State() != 30) {
            // The shield absorbed a hit (or something else took the state).
            st.itemState = 4;
        } else if (itemTimer_ >= 10.0f) {
            st.itemState = 4;
            if (car->State() != 11) car->SetState(1);
        }
        break;
    }
    case 4: Reset(); break;
    default: break;
    }
}

// ---- helpers ----

bool KItem::AnimationStep(float dt, bool withItemTimer) {
    if (!animation_) return false;
    spriteTimer_ += dt;
    if (withItemTimer) itemTimer_ += dt;
    if (spriteFrame_ < 0 || spriteFrame_ >= static_cast<int>(animation_->frames.size())) return false;
    // Frame durations are in milliseconds, the timers in seconds.
    const float d = static_cast<float>(animation_->frames[static_cast<std::size_t>(spriteFrame_)].value) * 0.001f;
    if (!(spriteTimer_ - d > 0.0f)) return false;
    spriteTimer_ -= d;
    if (spriteFrame_ < animation_->frameCount - 1) {
        ++spriteFrame_;
        return false;
    }
    return true;
}

// Splits the circle into eight sectors of 45 degrees. A difference of a quarter turn gives 1.571 +
// 0.027 = 1.598, times 4 / pi is 2.03, so frame 2.
int KItem::DirectionFrame(float heading, float cameraHeading) {
    constexpr float kTwoPi = 6.28318530717958f;
    float a = heading - cameraHeading + 0.02741556756843273f;
    // A relayed heading no frame can show (NaN, or too large to reduce) shows frame 0.
    if (!(std::fabs(a) < 1.0e6f)) return 0;
    const int k = static_cast<int>(a * (1.0f / kTwoPi));
    if (a >= 0.0f)
        a -= kTwoPi * static_cast<float>(k);
    else
        a += kTwoPi * static_cast<float>(1 - k);
    const int frame = static_cast<int>(a * (4.0f / kPi));
    // A tiny negative angle can round up to exactly a full turn, which would give frame 8.
    return frame > 7 ? 7 : frame;
}

void KItem::UpdateDirectionFrame(float heading) {
    const KViewport* v = scene_ ? scene_->Ctx().Viewport() : nullptr;
    spriteFrame_ = DirectionFrame(heading, v ? v->heading : 0.0f);
}

// Needs a scene, as do the volume and sound helpers; StepFrame returns early without one, before a
// machine can call them.
bool KItem::OnOwnersClient() const {
    const CClientManager& m = scene_->Manager();
    return m.ownCar && m.ownCar->id == owner_;
}

float KItem::OwnerVolume() const { return OnOwnersClient() ? 1.0f : 0.7f; }

float KItem::TargetVolume(u8 target) const {
    const CClientManager& m = scene_->Manager();
    return m.ownCar && m.ownCar->id == target ? 1.0f : 0.7f;
}

void KItem::Play(const char* format, int number, const char* file, float volume) const {
    scene_->Ctx().PlayEffect(FormatTemp(format, number), file, 0, volume);
}

void KItem::StartEffect(KEffect& effect, int type, const ItemFrameState& st) {
    // Keeps a replayed step from restarting an effect that is still showing.
    if (effect.Active() && effect.Type() == type) return;
    const float at[3] = {st.x, 0.0f, st.z};
    if (&effect == &speech_)
        speech_.Start(FormatTemp("*type %d", type), at);
    else
        static_cast<KEventEffect&>(effect).Start(FormatTemp("*type %d *frm %d", type, static_cast<int>(spriteFrame_)), at);
    effect.Activate(true);
}

void KItem::Collide(KCar* car) const { car->OnEvent("collision", FormatTemp("*guid %d", static_cast<int>(id_))); }

KCar* KItem::FindCar(u8 id) const { return scene_ ? scene_->FindCar(id) : nullptr; }

bool KItem::SendReport(Report kind, u8 state, u8 target, float x, float z, float heading) {
    // A replay that runs the deciding step again must not report it again.
    if (reported_ & kind) return false;
    reported_ = static_cast<u8>(reported_ | kind);
    ItemEvent e;
    e.spare = 0;
    e.state = state;
    e.frame = scene_->Manager().frameNumber;
    e.item = id_;
    e.target = target;
    e.x = x;
    e.z = z;
    e.heading = heading;
    scene_->SendItemEventReport(e);
    return true;
}

// Reads the owner from the current history record, not from the car object, and returns false
// without touching out when the car, the history or the frame is missing. A car at x 100, z 200
// with heading 0 and back 5 gives (100, 0, 195).
bool KItem::OwnerPointBehind(float back, float out[3]) const {
    if (!FindCar(owner_) || !scene_->Ctx().history) return false;
    const FrameRecord* cur = scene_->Ctx().history->FindFrame(scene_->Manager().frameNumber);
    if (!cur) return false;
    const CarFrameState& cs = cur->car[owner_ & 7];
    out[0] = cs.x - back * std::sin(cs.heading);
    out[1] = 0.0f;
    out[2] = cs.z - back * std::cos(cs.heading);
    return true;
}
