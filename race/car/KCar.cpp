/*
 * Drives one race car from its input bits to its place on the track. Update steps the car from its
 * entry in the current frame's history record to the entry of the next frame, so the history
 * carries the motion and the object's position and heading are copies of it. DriveStep turns the
 * input into thrust, turn rate and brake, has the physics move the car and sweeps the move against
 * obstacles. Laps, speed zones and hits are worked out after that and leave their outcome in
 * state_, which the following step writes into the history.
 */
#include "race/car/KCar.h"

#include "client/manager/CClientManager.h"
#include "client/title/TitleText.h"
#include "engine/graphics/KMap.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "engine/sound/KSoundManager.h"
#include "engine/util/FormatTemp.h"
#include "engine/util/ScanKey.h"
#include "race/camera/KCamera.h"
#include "race/car/CCarPhysics.h"
#include "race/display/KUI.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KItem.h"
#include "race/math/KVector2.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KCar, KC3DObject, &KCar::CreateObject);

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTurnLimit = 0.17453292f;
// The arena cars' hold on the turn rate: 3 degrees per step.
constexpr float kArenaTurn = 0.05235988f;

// Handling (degrees) and acceleration bonus by grade 1..15; grade 0 gives 0.
constexpr float kHandling[16] = {0.0f, -1.25f, -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f,
                                 0.5f, 0.75f,  1.0f,  1.25f,  1.5f,  1.75f,  1.9f, 2.15f};
constexpr float kAccel[16] = {0.0f,   -0.025f, -0.02f, -0.015f, -0.01f, -0.005f, 0.0f,  0.005f,
                              0.01f,  0.015f,  0.02f,  0.025f,  0.03f,  0.035f,  0.04f, 0.045f};

bool InBoost(u8 s) { return s >= 25 && s <= 29; }

}  // namespace

KObject* KCar::CreateObject() { return new (std::nothrow) KCar(); }

KCar::KCar() {
    player_.Zero();
    player_.car.classColour = 15;
    player_.car.saleSound = 16;
}

KCar::~KCar() { delete carSprite_; }

// The low four bits pick the handling grade and the high four the acceleration grade, so no index
// can leave the 16 entries. 0x83 gives handling grade 3, -0.75, and acceleration grade 8, 0.01.
void KCar::BonusFromStats(u8 stats, float* handling, float* accel) {
    *handling = kHandling[stats & 0x0F];
    *accel = kAccel[stats >> 4];
}

// Call this before Create, which takes the name, sprite, items, emoticons and grades from the
// record. After a later call DriveStep sees the new car data at once, but both bonuses stay as
// they were until the next Create.
void KCar::SetPlayerData(const PlayerInfo* record) {
    if (record) player_ = *record;
}

bool KCar::IsOwnCar() const { return scene_ && scene_->Manager().ownCar == &ref_; }

// The id in the name keeps the cars' sounds apart: car 3 turns car_spin_%d into car_spin_3.
const char* KCar::Sound(const char* format) const { return FormatTemp(format, static_cast<int>(id_)); }

bool KCar::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    radius = kRadius;
    // The whole nickname field is copied and the zero put behind it, so a nickname that fills its
    // field still ends properly; name_ has to be one byte longer.
    std::memcpy(name_, player_.nickname, sizeof player_.nickname);
    name_[sizeof player_.nickname] = 0;
    ref_.id = id_;
    std::snprintf(brakeSound_, sizeof brakeSound_, "car_brake_%d", static_cast<int>(id_));
    std::snprintf(hitSound_, sizeof hitSound_, "car_hit_%d", static_cast<int>(id_));
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    displaySprites_ = scene_ ? scene_->Ctx().UiSprites() : nullptr;
    delete carSprite_;
    carSprite_ = res && player_.car.spriteFile[0] ? res->LoadSprite(player_.car.spriteFile, 0) : nullptr;
    if (carSprite_) carSprite_->ChangePalette(static_cast<s8>(player_.car.classColour & 0x0F), res, 1);
    state_ = 1;
    for (int i = 0; i < 4; ++i)
        if (player_.items[i] != KItemSlots::kEmpty) slots_.SetItem(i, player_.items[i]);
    // 0xFFFF (-1 in the record) means no emoticon; every other id, 255
    // included, is a real one.
    for (int i = 0; i < 10; ++i)
        if (static_cast<u16>(player_.emoticons[i]) != KItemSlots::kNoEmoticon)
            slots_.SetEmoticon(i, static_cast<u16>(player_.emoticons[i]));
    slots_.owner = this;
    BonusFromStats(player_.car.performance, &handlingBonus_, &accelBonus_);

    // WriteStartEntry returns the state even when no history record could take it, so work_ is
    // filled either way.
    CopyDriveState(work_, WriteStartEntry());
    work_.input = 0;
    for (int i = 0; i < 3; ++i) lastPosition_[i] = position[i];
    for (KEffect* e : {static_cast<KEffect*>(&carEffect_), static_cast<KEffect*>(&speechEffect_),
                       static_cast<KEffect*>(&eventEffect_)})
        e->SetScene(scene_);
    carEffect_.Create("*name basiceffect");
    speechEffect_.Create("*name speecheffect");
    eventEffect_.Create("*name eventeffect");
    return ok;
}

// Puts the car back on its start point, chosen by the low three bits of its id. The position has
// to be set before the effects start and before WriteStartEntry, which both take it from there;
// without a map the car stays where it is.
void KCar::Reset() {
    bouncePhase_ = 0;
    spriteFrame_ = 0;
    lapsCounted_ = 0;
    crossings_ = 0;
    finishTime_ = kNotFinished;
    spinTicks_ = 0;
    bounceTimer_ = 0.0f;
    wrongWay_ = 0;
    state_ = 1;
    if (KMap* map = scene_ ? scene_->Map() : nullptr) {
        const int k = id_ & 7;
        position[0] = map->startPoints[k][0];
        position[1] = map->startPoints[k][1];
        position[2] = map->startPoints[k][2];
        rotation[1] = map->lineAngles[0];
    }
    eventEffect_.Start("*type 0", position);
    speechEffect_.Start("*type 0", position);
    carEffect_.Start("*type 0", position);
    WriteStartEntry();
}

CarFrameState KCar::WriteStartEntry() {
    CarFrameState start;
    start.x = position[0];
    start.z = position[2];
    start.heading = rotation[1];
    start.state = 1;
    // The entry is the car id's, never the lobby's u16 room slot.
    if (CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr; h && id_ < 8) {
        if (FrameRecord* f0 = h->FindFrame(0)) CopyDriveState(f0->car[id_], start);
    }
    return start;
}

// StepFrame reads the input from the frame's record, not from work_, so the bits must be stored
// before Update steps that frame to count in it.
void KCar::SetOwnInput(u8 bits) {
    work_.input = bits;
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    if (!h || id_ >= 8) return;
    if (FrameRecord* f = h->FindFrame(scene_->Manager().frameNumber)) f->car[id_].input = bits;
}

// ---- frame stepping ----

void KCar::StepFrame(u32 frame, u8 copyInput, float dt) {
    // The next entry is computed when its source is 0 or the current one's source is 2; otherwise
    // it stands as recorded and the scene is told so. In both cases the object then takes its
    // place from that entry.
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    if (!h || id_ >= 8) return;
    FrameRecord* fc = h->FindFrame(frame);
    FrameRecord* fn = h->FindFrame(frame + 1);
    if (!fc || !fn) return;
    CarFrameState& cur = fc->car[id_];
    CarFrameState& next = fn->car[id_];
    if (next.source == 0 || cur.source == 2) {
        scene_->BeforeCarStep(id_, frame);
        CopyDriveState(work_, cur);
        DriveStep(&work_, cur.input, &player_.car, frame, dt);
        CopyDriveState(next, work_);
        // A collision during the step changes state_ but not work_, so the state is written
        // separately, after the copy.
        next.state = state_;
    } else {
        scene_->CarStandsAt(id_, frame);
    }
    // Carrying the input forward keeps a key held until new bits overwrite it.
    if (copyInput) next.input = cur.input;
    position[0] = next.x;
    position[2] = next.z;
    rotation[1] = next.heading;
}

void KCar::StepFrameFromState(u32 frame, float dt) {
    // Differs from StepFrame in two ways: any source other than 0 in the next entry is kept,
    // whatever the current one says, and the input stored there is left alone, so stepping through
    // recorded frames does not overwrite their inputs.
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    if (!h || id_ >= 8) return;
    FrameRecord* fc = h->FindFrame(frame);
    FrameRecord* fn = h->FindFrame(frame + 1);
    if (!fc || !fn) return;
    CarFrameState& cur = fc->car[id_];
    CarFrameState& next = fn->car[id_];
    if (next.source == 0) {
        scene_->BeforeCarStep(id_, frame);
        CopyDriveState(work_, cur);
        DriveStep(&work_, cur.input, &player_.car, frame, dt);
        CopyDriveState(next, work_);
        next.state = state_;
    } else {
        scene_->CarStandsAt(id_, frame);
    }
    position[0] = next.x;
    position[2] = next.z;
    rotation[1] = next.heading;
}

void KCar::PlaceAt(u32 frame) {
    // Moves only the object; work_, state_ and the history stay as they are.
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    if (!h || id_ >= 8) return;
    const FrameRecord* f = h->FindFrame(frame);
    if (!f) return;
    const CarFrameState& s = f->car[id_];
    position[0] = s.x;
    position[2] = s.z;
    rotation[1] = s.heading;
}

// ---- driving ----

void KCar::Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) {
    if (CCarPhysics* p = scene_ ? scene_->Ctx().physics : nullptr)
        p->MoveCar(s, car, dt, ground);
    else
        CCarPhysics().MoveCar(s, car, dt, ground);
}

void KCar::DriveStep(CarFrameState* s, u8 input, const KCarInfo* car, u32 frame, float dt) {
    const float speed = std::sqrt(s->vx * s->vx + s->vz * s->vz);
    // The share of the top speed in use: a maxSpeed of 60000 means 1000 units per second, so a
    // speed of 500 gives 0.5.
    const float r = speed / (static_cast<float>(car->maxSpeed) / 60.0f);
    KMap* map = scene_ ? scene_->Map() : nullptr;
    // Looked up at the place where the step begins and kept for SpeedZone. Without a map the -1
    // becomes 0xFF, which lies outside the rough range and so drives like normal ground.
    groundCode_ = map ? map->GetCellAttribute(s->x, s->z) : static_cast<s8>(-1);
    const u8 ground = static_cast<u8>(groundCode_);
    const bool rough = CCarPhysics::IsRough(ground);
    // The mover multiplies thrust by dt again, so full throttle adds 24 units of speed per step
    // whatever dt is; the best grade, 0.045, makes it 26.7.
    const float baseThrust = (24.0f + 60.0f * accelBonus_) / dt;

    // 1. throttle
    if (input & 0x01) {
        s->flags = static_cast<u8>(s->flags & ~1);
        s->thrust = rough ? baseThrust * 0.7f : baseThrust;
    } else {
        s->thrust = 0.0f;
    }
    // 2. steering (left first, then right); reversing turns the other way
    const bool left = (input & 0x08) != 0, right = (input & 0x04) != 0;
    if (speed > 0.0f) {
        // With no handling bonus the turn rate changes by nearly 3 degrees per second at a crawl
        // and by 2 at top speed, where both factors of the product reach zero: 0.08 degrees in a
        // 0.04 s step.
        float steer = dt * (kPi / 180.0f) *
                      ((1.0f - std::sin(r * kPi / 2.0f)) * (1.0f - r) + 2.0f + handlingBonus_);
        const bool reversing = (s->flags & 1) != 0;
        // The arena cars hold the turn rate after each change: a decrease
        // stops at -3 degrees, an increase at +3 degrees.
        auto lower = [&](float by) {
            s->turnRate -= by;
            if (arena_ && s->turnRate < -kArenaTurn) s->turnRate = -kArenaTurn;
        };
        auto raise = [&](float by) {
            s->turnRate += by;
            if (arena_ && s->turnRate > kArenaTurn) s->turnRate = kArenaTurn;
        };
        if (left) {
            if (!reversing) {
                // Steering against the present turn works faster. The factor goes with the
                // direction of change, not the key: 3 when a positive rate falls, 4 when a
                // negative one rises, in reverse too.
                if (s->turnRate > 0.0f) steer = steer * 3.0f;
                lower(steer);
            } else {
                if (s->turnRate < 0.0f) steer = steer * 4.0f;
                raise(steer);
            }
        }
        // Sees the rate that left has already changed. With both keys held from a straight course,
        // left takes off one steer and right then adds four, leaving three to the right.
        if (right) {
            if (!reversing) {
                if (s->turnRate < 0.0f) steer = steer * 4.0f;
                raise(steer);
            } else {
                if (s->turnRate > 0.0f) steer = steer * 3.0f;
                lower(steer);
            }
        }
        // Outside the arena the threshold is 1.5 degrees times dt, 0.06 degrees in a 0.04 s step,
        // so even a slight turn costs speed.
        const bool cornering = arena_ ? s->turnRate >= kArenaTurn || s->turnRate <= -kArenaTurn
                                      : std::fabs(s->turnRate) > 0.02617994f * dt;
        if (!reversing && cornering) {
            float vx = s->vx, vz = s->vz;
            const float len = std::sqrt(vx * vx + vz * vz);
            const float k = std::max(0.0f, speed - CornerDrag() * dt);
            if (len != 0.0f) {
                vx = vx / len * k;
                vz = vz / len * k;
            }
            s->vx = vx;
            s->vz = vz;
        }
    } else {
        s->turnRate = 0.0f;
    }
    if (!left && !right) {
        // Without a steering key the turn rate falls by 8 degrees per second, 0.32 in a 0.04 s
        // step. The limits at 0 stop it from swinging over to the other side.
        const float decay = 0.13962634f * dt;
        if (s->turnRate > 0.0f)
            s->turnRate = std::max(0.0f, s->turnRate - decay);
        else if (s->turnRate < 0.0f)
            s->turnRate = std::min(0.0f, s->turnRate + decay);
    }
    // 3. brake and reverse
    const bool brakeKey = (input & 0x02) != 0;
    // Braking to a halt does not start reversing by itself: brake is still above 0 while the key
    // is held. Releasing the key clears it, and the next press at a standstill sets the reverse
    // flag, which the throttle clears again.
    if (brakeKey && speed == 0.0f && s->brake <= 0.0f) s->flags = static_cast<u8>(s->flags | 1);
    if ((s->flags & 1) == 0) {
        // The brake builds up while the key is held: at 0.04 s the steps take 4, 8 and 12 units,
        // 24 after three steps.
        s->brake = brakeKey ? s->brake + 100.0f * dt : 0.0f;
        if (speed > 0.0f && brakeKey && IsOwnCar())
            scene_->Ctx().PlayEffect(brakeSound_, "car_brake.wav", 0, 1.0f);
        else if (s->brake == 0.0f && scene_)
            scene_->Ctx().StopEffect(brakeSound_);
    } else if (brakeKey) {
        // In reverse the brake key is the throttle: the mover subtracts the thrust, and a brake
        // above 0 would cancel it.
        s->brake = 0.0f;
        s->thrust = rough ? baseThrust * 0.7f : baseThrust;
    }
    // 4. what the state demands
    if (s->state == 11) {
        s->turnRate = 0.0f;
        s->thrust = 0.0f;
        // Going forward without the brake key, brake was just set to 0, so each 0.04 s step takes
        // 120 units of speed after the last lap and 400 before it.
        s->brake += dt * (lapsCounted_ > 3 ? 3000.0f : 10000.0f);
    }
    // States 6 and 13 stop the car dead, while 7 keeps its velocity and lets it slide on without
    // steering. In state 8 the thrust adds 1200 units in one step, which takes most of the run-up
    // out of reaching the speed limit.
    switch (s->state) {
    case 8: s->thrust = 1200.0f / dt; break;
    case 6:
    case 13:
        s->turnRate = 0.0f;
        s->thrust = 0.0f;
        s->vx = s->vz = 0.0f;
        break;
    case 7:
        s->turnRate = 0.0f;
        s->thrust = 0.0f;
        break;
    case 5:
        s->turnRate = 0.0f;
        s->thrust = s->thrust * 0.5f;
        break;
    default:
        if (state_ >= 26 && state_ <= 28) s->thrust = 1200.0f / dt;
        break;
    }
    // The turn rate is an angle per step, since the mover adds it to the heading without dt; the
    // limit is 10 degrees.
    if (s->turnRate > kTurnLimit) s->turnRate = kTurnLimit;
    if (s->turnRate < -kTurnLimit) s->turnRate = -kTurnLimit;
    // 5. move, then sweep the displacement
    const float old[2] = {s->x, s->z};
    // The mover replaces the position in x and z with the distance moved, which is why old is
    // saved first and the sweep puts the two together again.
    Mover(s, car, dt, ground);
    float out[2];
    MoveWithCollision(out, old, s, frame, 0, dt);
    s->x = out[0];
    s->z = out[1];
}

void KCar::MoveWithCollision(float out[2], const float old[2], CarFrameState* s, u32 frame, u32, float dt) {
    const float p[3] = {old[0], 0.0f, old[1]};
    const float d[3] = {s->x, 0.0f, s->z};
    if (scene_ && (scene_->Manager().debugFlags & 2)) {
        for (int i = 0; i < 3; ++i) {
            debugLine_[0][i] = p[i];
            debugLine_[1][i] = p[i] + d[i];
        }
    }
    float slide[2] = {0.0f, 0.0f};
    u32 hit = CGameScene::kNoHit;
    float t = 1.0f;
    if (scene_)
        t = arena_ ? scene_->SweepArenaCar(this, p, s, d, radius, frame, slide, dt, &hit)
                   : scene_->SweepCar(this, p, s, d, radius, frame, slide, dt, &hit);
    if (t < 1.0f) {
        // The strength is the distance of this step, so a hit is hard above 10 units, or 250 units
        // per second at 0.04 s.
        const float strength = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        const bool hard = strength > 10.0f;
        const bool own = IsOwnCar();
        int type = 0;
        float volume = 0.0f;
        if (hit == CGameScene::kWallHit) {
            type = hard ? 9 : 10;
        } else {
            type = hard ? 11 : 12;
        }
        volume = hard ? (own ? 1.0f : 0.7f) : (own ? 0.5f : 0.25f);
        scene_->Ctx().PlayEffect(hitSound_, "car_hit.wav", 0, volume);
        StartEvent(type);
        // A hit ends a boost or a slide, but not a spin, a finish or a shield: those states run to
        // their own end.
        if (state_ != 6 && state_ != 11 && state_ != 12 && state_ != 13 && state_ != 30) {
            state_ = 1;
            boostTimer_ = 0.0f;
            spinTimer_ = 0.0f;
            spinTicks_ = 0;
        }
    }
    // t is the part of the way that is free: a move of 20 units with t = 0.25 advances 5.
    out[0] = old[0] + t * d[0];
    out[1] = old[1] + t * d[2];
}

void KCar::StartEvent(int type) {
    const float at[3] = {position[0], 0.0f, position[2]};
    eventEffect_.StartType(type, at);
    eventEffect_.Activate(true);
}

// ---- the step's own work ----

void KCar::Update(float dt) {
    if (!scene_) return;
    // A frame is 0.04 s of race on every client, whatever the pace of the
    // local clock: the time sync's 38 and 42 ms steps change how often frames
    // come, never what a frame does, or clients would drift apart for the
    // same inputs.
    StepFrame(scene_->Manager().frameNumber, 1, CGameScene::kFrameSeconds);
    const float speed = std::sqrt(work_.vx * work_.vx + work_.vz * work_.vz);
    UpdateSounds(speed, dt);
    UpdateEffects(speed, dt);
    if (arena_) {
        // No laps in the arena: only the last position is kept.
        for (int i = 0; i < 3; ++i) lastPosition_[i] = position[i];
    } else if (position[0] != lastPosition_[0] || position[2] != lastPosition_[2]) {
        TrackProgress();
    }
    SpeedZone(dt);
    UpdateBounce(dt);
    HitReaction(dt);
}

void KCar::TrackProgress() {
    KMap* map = scene_->Map();
    if (map) {
        float mx = position[0] - lastPosition_[0], mz = position[2] - lastPosition_[2];
        Normalize2D(mx, mz);
        const float dot = mx * std::sin(rotation[1]) + mz * std::cos(rotation[1]);
        // The dot product has to show the car moving within about 37 degrees of where it points,
        // so one that rolls backwards is not flagged.
        wrongWay_ = map->IsPointLeftOf(lastPosition_, position) && dot > 0.8f ? 1 : 0;
        const int cross = map->CrossFinishLine(lastPosition_, position);
        // Crossing back takes a crossing away but no lap. With both counters at 2, going back and
        // forth over the line gives 1 and then 2 crossings while the laps stay at 2; the next
        // crossing makes both 3.
        if (cross == 2) {
            --crossings_;
        } else if (cross == 1) {
            if (lapsCounted_ > crossings_) {
                ++crossings_;
            } else {
                ++crossings_;
                ++lapsCounted_;
                CClientManager& m = scene_->Manager();
                // The flag belongs to the scene, so the first car to count 3 changes the music,
                // whichever car it is, and the others do not repeat it.
                if (lapsCounted_ == 3 && !scene_->finalLapPlayed && m.settings.musicOn) {
                    if (KSoundManager* s = scene_->Ctx().Sound()) s->SetBgmRate(52920);
                    scene_->Ctx().PlayEffect("ui_soundchange", "ui_soundchange.wav", 0, 1.0f);
                    scene_->finalLapPlayed = 1;
                }
                if ((lapsCounted_ == 2 || lapsCounted_ == 3) && IsOwnCar()) {
                    scene_->Ctx().PlayEffect(Sound("ui_check_%d"), "ui_check.wav", 0, 1.0f);
                    if (KUI* ui = scene_->Display()) ui->ShowLapNotice(1, crossings_);
                }
                // The first crossing already counts 1, so the race ends at the fourth.
                if (lapsCounted_ > 3 && state_ != 11) Finish();
            }
        }
    }
    for (int i = 0; i < 3; ++i) lastPosition_[i] = position[i];
}

void KCar::Finish() {
    CClientManager& m = scene_->Manager();
    state_ = 11;
    // Each client works this out for all its cars, but only the own car goes on to report a finish
    // below.
    finishTime_ = static_cast<s32>(static_cast<s64>(m.LastStepTime() - m.StartTime()) - 9000);
    if (!IsOwnCar()) return;
    // Any uniform value 0..2 serves the server; drawn from the frame so the
    // race's shared generators are not disturbed.
    const u32 frame = m.frameNumber;
    // Frame 1 gives 2745024, which shifts down to 41 and leaves 2.
    const u8 random = static_cast<u8>((((frame * 214013u + 2531011u) >> 16) & 0x7FFF) % 3);
    scene_->SendCarFinished(frame, random);
    if (KCamera* cam = scene_->Camera()) cam->SetMode(5);
    m.carStateReportOn = 0;
}

void KCar::SpeedZone(float dt) {
    const u8 s = state_;
    // The ground code is the one the last DriveStep found. A car already in a boost is passed
    // over, so standing on the zone does not restart the timer until the boost has run out.
    if (static_cast<u8>(groundCode_) == 0x46 && s != 6 && s != 7 && s != 8 && s != 12 && s != 13 && s != 30 &&
        !InBoost(s)) {
        const s32 rank = scene_->GetRankOfCar(id_);
        // The further back, the stronger the boost: the mover raises the top speed by 5 % for the
        // leader, 12 % in between and 20 % for the last. Rank 1 is tested first, so a lone car
        // gets the leader's.
        state_ = rank == 1 ? 26 : (rank == scene_->rankedCount ? 28 : 27);
        if (!(eventEffect_.Type() == 17 && eventEffect_.Active())) {
            const float at[3] = {work_.x, 0.0f, work_.z};
            eventEffect_.Start("*type 17", at);
            eventEffect_.Activate(true);
            scene_->Ctx().PlayEffect(Sound("map_speedzone_%d"), "map_speedzone.wav", 0, Volume());
        }
    }
    if (state_ >= 26 && state_ <= 28) {
        boostTimer_ += dt;
        if (boostTimer_ >= 3.0f) {
            if (state_ != 11 && state_ != 12 && state_ != 13) state_ = 1;
            boostTimer_ = 0.0f;
        }
    }
}

void KCar::HitReaction(float dt) {
    const u8 s = state_;
    // The spin advances at most one tick per call and carries the rest of the time over. Its 32
    // ticks of two pictures each make two full turns, and the tick after them ends it, about 1.65
    // s in all. State 13 then goes to 11, the others to 1.
    if (s == 6 || s == 7 || s == 13) {
        spinTimer_ += dt;
        if (spinTimer_ > 0.05f) {
            spinTimer_ -= 0.05f;
            if (spinTicks_ == 32) {
                spinTimer_ = 0.0f;
                spinTicks_ = 0;
                state_ = s == 13 ? 11 : 1;
            } else {
                ++spinTicks_;
                spriteFrame_ = (spriteFrame_ + 2) % 32;
            }
        }
        return;
    }
    // State 12 lasts until this call: it starts the effect and passes to 13, which spins and ends
    // in 11, where DriveStep brakes the car.
    if (s == 12) {
        const float at[3] = {work_.x, 0.0f, work_.z};
        eventEffect_.Start("*type 16", at);
        eventEffect_.Activate(true);
        if (IsOwnCar()) {
            scene_->Ctx().PlayEffect(Sound("car_spin_%d"), "car_spin.wav", 0, 1.0f);
            scene_->Ctx().PlayEffect(Sound("lightning_exp_%d"), "lightning_exp.wav", 0, 1.0f);
        }
        state_ = 13;
        return;
    }
    const CClientManager& m = scene_->Manager();
    // Reached only outside a spin, since the returns above keep this from overwriting the spin's
    // pictures.
    const bool viewed = IsOwnCar() || (m.observer && m.watchedCar == id_);
    spriteFrame_ = viewed ? GetSpriteFrame() : GetViewDirectionFrame();
}

void KCar::OnEvent(const char* name, const char* params) {
    if (!name || std::strcmp(name, "collision") != 0 || !scene_) return;
    int guid = -1;
    const char* p = params;
    // The range is checked on the int before it is narrowed to u8; otherwise 300 would pass for
    // 44.
    if (!ScanKey(&p, "*guid", "%d", &guid) || guid < raceid::kFirstItem || guid > raceid::kLastItem) return;
    KObject* obj = scene_->FindObject(static_cast<u8>(guid));
    if (!obj || !obj->IsKindOf(&KItem::classRecord)) return;
    if (state_ == 11 || state_ == 12 || state_ == 13) return;
    const KItem* item = static_cast<const KItem*>(obj);
    const u8 type = item->ItemType();
    if (!ItemActs(type)) return;
    const bool shielded = state_ == 30;
    const char* text = nullptr;
    const char* first = nullptr;
    const char* firstFile = nullptr;
    const char* second = nullptr;
    const char* secondFile = nullptr;
    bool allLoud = false;
    // The shield takes the hit in place of the car: OnItemHit is not called, and the state returns
    // to 1 unless effect 13 is already running.
    auto shieldBreak = [&](const char* key) {
        if (!(eventEffect_.Type() == 13 && eventEffect_.Active())) {
            StartEvent(13);
            state_ = 1;
        }
        text = key;
        first = "zero_defense_%d";
        firstFile = "zero_defense.wav";
        second = "shield_smile_%d";
        secondFile = "shield_smile.wav";
    };
    switch (type) {
    case 1:
    case 2:
    case 5:
    case 4: {
        static const char* const shieldKeys[] = {nullptr, "SYSTEM_BOMB_SHIELD", "SYSTEM_MSL_SHIELD", nullptr,
                                                 "SYSTEM_1ST_MSL_SHIELD", "SYSTEM_HOMING_MSL_SHIELD"};
        static const char* const hitKeys[] = {nullptr, "SYSTEM_BOMB_EXPLODE", "SYSTEM_MSL_EXPLODE", nullptr,
                                              "SYSTEM_1ST_MSL_EXPLODE", "SYSTEM_HOMING_MSL_EXPLODE"};
        if (shielded) {
            shieldBreak(shieldKeys[type]);
        } else {
            OnItemHit(*item);
            // Type 4 is heard at full volume by everyone, whoever was hit.
            if (type == 4) {
                SetState(6);
                allLoud = true;
            } else {
                state_ = 6;
            }
            text = hitKeys[type];
            first = "car_spin_%d";
            firstFile = "car_spin.wav";
            second = type == 1 ? "exp_smile_%d" : "m_smile_%d";
            secondFile = type == 1 ? "exp_smile.wav" : "m_smile.wav";
        }
        break;
    }
    // There is no shield test here, so a shielded car slides too, and text stays null, so no chat
    // line is posted.
    case 128:
        OnItemHit(*item);
        state_ = 7;
        if (!(eventEffect_.Type() == 8 && eventEffect_.Active())) StartEvent(8);
        first = "car_sliding_%d";
        firstFile = "car_sliding.wav";
        second = "exp_smile_%d";
        secondFile = "exp_smile.wav";
        break;
    default:
        return;
    }
    const bool own = IsOwnCar();
    const KCar* ownCar = nullptr;
    for (u8 i = 0; i < 8 && !ownCar; ++i)
        if (KCar* c = scene_->FindCar(i); c && c->IsOwnCar()) ownCar = c;
    // The player whose item struck hears the second sound in full: with own car 2 and car 5 hit by
    // its bomb, the first plays at 0.7 and the second at 1.0.
    const bool ownItem = ownCar && item->OwnerSlot() == ownCar->Id();
    const float v1 = allLoud || own ? 1.0f : 0.7f;
    const float v2 = allLoud || own || ownItem ? 1.0f : 0.7f;
    scene_->Ctx().PlayEffect(Sound(first), firstFile, 0, v1);
    scene_->Ctx().PlayEffect(Sound(second), secondFile, 0, v2);
    if (text) {
        const std::string line = FormatChecked(scene_->Ctx().Text(text), {Name()});
        scene_->PostChatLine(line.c_str());
    }
}
