// The car's sounds, effects, box colour phase, sprite frame and drawing:
// nothing here feeds back into the simulation.
#include "race/car/KCar.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/sound/KSoundManager.h"
#include "engine/util/FormatTemp.h"
#include "engine/util/Saturate.h"
#include "race/camera/KCamera.h"
#include "race/car/CCarPhysics.h"
#include "race/history/CHistoryBuffer.h"
#include "race/scene/CGameScene.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// The sprite turns in 32 frames of 11.25 degrees each, so an angle divided by this gives a frame
// number.
constexpr float kFrameAngle = kTwoPi / 32.0f;
const char* const kGroundSounds[4] = {"map_lawn_%d", "map_sand_%d", "map_bumpy_%d", "map_water_%d"};
const char* const kGroundFiles[4] = {"map_lawn.wav", "map_sand.wav", "map_bumpy.wav", "map_water.wav"};
const char* const kEngines[3] = {"car_engine1_%d", "car_engine2_%d", "car_engine3_%d"};
const char* const kEngineFiles[3] = {"car_engine1.wav", "car_engine2.wav", "car_engine3.wav"};

}  // namespace

// A car in state 11, own or remote, only has its sounds stopped. Past that point only the own car
// goes on, so a remote car starts no engine or ground sound here.
void KCar::UpdateSounds(float speed, float) {
    const RaceContext& ctx = scene_->Ctx();
    if (state_ == 11) {
        for (const char* g : kGroundSounds) ctx.StopEffect(Sound(g));
        for (const char* e : kEngines) ctx.StopEffect(Sound(e));
        return;
    }
    if (!IsOwnCar()) return;
    // The mask leaves 0..3 but there are three engine sounds; the kind < 3 tests below keep the
    // index inside the arrays.
    const int kind = player_.car.saleSound & 3;
    if (speed > 0.0f) {
        const float r = speed / (static_cast<float>(player_.car.maxSpeed) / 60.0f);
        // r is the share of top speed. At r = 1 the rate is 55000, at 0.5 it is 36500 * 0.707,
        // about 25800, and at 0.2 about 7850, which the floor below lifts to 18000.
        float rate = (r * 37000.0f + 18000.0f) * std::sin(r * kPi / 2.0f);
        if (rate < 18000.0f) rate = 18000.0f;
        if (kind < 3) {
            if (KSoundManager* s = ctx.Sound()) s->SetEffectRate(Sound(kEngines[kind]), SaturatedInt(rate));
            ctx.PlayEffect(Sound(kEngines[kind]), kEngineFiles[kind], 1, 1.0f);
        }
        const u8 g = static_cast<u8>(groundCode_);
        // The offset from 0x3C picks the sound, so 0x3E gives map_bumpy, and the other three are
        // stopped before it plays. 0xFF stops all four; any other code leaves them as they are.
        if (g >= 0x3C && g <= 0x3F) {
            const int k = g - 0x3C;
            for (int i = 0; i < 4; ++i)
                if (i != k) ctx.StopEffect(Sound(kGroundSounds[i]));
            ctx.PlayEffect(Sound(kGroundSounds[k]), kGroundFiles[k], 1, 1.0f);
        } else if (g == 0xFF) {
            for (const char* s : kGroundSounds) ctx.StopEffect(Sound(s));
        }
    } else {
        if (kind < 3) {
            ctx.StopEffect(Sound(kEngines[kind]));
            ctx.PlayEffect(Sound("car_engine_on_%d"), "car_engine_on.wav", 1, 1.0f);
        }
        for (const char* s : kGroundSounds) ctx.StopEffect(Sound(s));
    }
}

// The ground effect (type 1) and the drift effect (type 2) share carEffect_, so the order matters:
// the ground is handled first, and a drift does not start while the type is 1.
void KCar::UpdateEffects(float speed, float dt) {
    const float at[3] = {work_.x, 0.0f, work_.z};
    if (speed <= CCarPhysics::kRestSpeed || state_ == 11) {
        carEffect_.Activate(false);
    } else {
        const u8 g = static_cast<u8>(groundCode_);
        if (g >= 0x3C && g <= 0x3F) {
            if (!(carEffect_.Type() == 1 && carEffect_.Active())) {
                carEffect_.Start(FormatTemp("*type %d *attr %d *frm %d", 1, static_cast<int>(g), spriteFrame_), at);
                carEffect_.Activate(true);
            }
        } else if (carEffect_.Type() == 1) {
            carEffect_.Activate(false);
        }
        // In states 25..29 a drift effect is neither started nor ended here.
        if (state_ < 25 || state_ > 29) {
            // The limit is 1.5 degrees in radians. A turn rate of 1 degree ends a drift, and 2
            // degrees can start one, but only with flag bit 0 clear.
            if ((work_.flags & 1) || std::fabs(work_.turnRate) <= 0.02617994f) {
                if (carEffect_.Type() == 2) {
                    carEffect_.Activate(false);
                    scene_->Ctx().StopEffect(Sound("car_drift_%d"));
                }
            } else if (!(carEffect_.Type() == 1 || (carEffect_.Type() == 2 && carEffect_.Active()))) {
                carEffect_.Start(FormatTemp("*type %d *frm %d", 2, spriteFrame_), at);
                carEffect_.Activate(true);
                if (!speechEffect_.Active()) {
                    speechEffect_.Start("*type 3", at);
                    speechEffect_.Activate(true);
                }
                if (IsOwnCar()) scene_->Ctx().PlayEffect(Sound("car_drift_%d"), "car_drift.wav", 0, 1.0f);
            }
        }
    }
    carEffect_.Follow(position, spriteFrame_, rotation[1]);
    carEffect_.Update(dt);
    speechEffect_.Follow(position);
    speechEffect_.Update(dt);
    eventEffect_.Follow(position, -1, rotation[1]);
    eventEffect_.Update(dt);
}

// Steps bouncePhase_ up from 0 to 3 and back down. The tick that finds the phase at an end only
// reverses the direction, so 0 and 3 last two periods and a full cycle takes eight. At zero speed
// the phase stays where it is.
void KCar::UpdateBounce(float dt) {
    const float speed = std::sqrt(work_.vx * work_.vx + work_.vz * work_.vz);
    const float k = speed * 0.06f;
    if (k == 0.0f) return;
    // The period is in whole milliseconds and shrinks with speed: maxSpeed 1200 and speed 20 give
    // 20 + 1 - 1.2 = 19.8, cut to 19.
    const float period = std::trunc(static_cast<float>(20 + static_cast<int>(player_.car.maxSpeed / 1000)) - k);
    bounceTimer_ += dt;
    if (bounceTimer_ > period * 0.001f) {
        bounceTimer_ -= period * 0.001f;
        if (bounceRising_) {
            if (bouncePhase_ > 2) {
                bounceTimer_ = 0.0f;
                bounceRising_ = 0;
            } else {
                ++bouncePhase_;
            }
        } else {
            if (bouncePhase_ < 1) {
                bounceTimer_ = 0.0f;
                bounceRising_ = 1;
            } else {
                --bouncePhase_;
            }
        }
    }
}

int KCar::GetViewDirectionFrame() const {
    const KViewport* vp = scene_ ? scene_->Ctx().Viewport() : nullptr;
    const float camera = vp ? vp->heading : 0.0f;
    // Half a turn is added so that a car heading the same way as the camera lands on frame 16.
    float a = rotation[1] - camera + (kPi - 0.0017135f);
    // A heading no frame can show (a relayed NaN or a huge value) shows frame 0.
    if (!(std::fabs(a) < 1.0e6f)) return 0;
    const float k = std::trunc(a / kTwoPi);
    // Brings the angle into one positive turn; a negative one needs an extra turn, so -1 becomes
    // about 5.28 and, further on, frame 27.
    a = a >= 0.0f ? a - k * kTwoPi : a + (1.0f - k) * kTwoPi;
    int frame = static_cast<int>(std::floor(a / kFrameAngle + 0.5f));
    // Rounding to the nearest frame can reach 32 just short of a full turn (6.2 does), which is
    // frame 0 again.
    if (frame >= 32) frame = 0;
    if (frame < 0) frame = 0;
    return frame;
}

// Camera modes 0, 5, 6 and 7 show the car by its heading against the camera. The other modes show
// how hard it turns, as an offset from frame 16.
int KCar::GetSpriteFrame() const {
    const KCamera* cam = scene_ ? scene_->Camera() : nullptr;
    const s32 mode = cam ? cam->Mode() : 1;
    if (mode == 0 || mode == 5 || mode == 6 || mode == 7) return GetViewDirectionFrame();
    float t = work_.turnRate;
    // The current frame's history entry is preferred to work_, which serves when there is none.
    // The id test keeps the index within the eight car slots.
    if (CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr; h && id_ < 8) {
        if (const FrameRecord* f = h->FindFrame(scene_->Manager().frameNumber)) t = f->car[id_].turnRate;
    }
    if (std::fabs(t) < 0.00001f) return 16;
    // The turn is magnified ten times, and the added 1 moves even a slight turn off frame 16:
    // 0.001 gives 17, 0.04 gives 19 and -0.04 gives 13.
    const float u = t * 10.0f / kFrameAngle;
    return u >= 0.0f ? 16 + SaturatedInt(u + 1.0f) : 16 + SaturatedInt(u - 1.0f);
}

void KCar::Render(KViewport* target) {
    if (!scene_ || !target) return;
    float brake = work_.brake;
    if (CHistoryBuffer* h = scene_->Ctx().history; h && id_ < 8) {
        if (const FrameRecord* f = h->FindFrame(scene_->Manager().frameNumber)) brake = f->car[id_].brake;
    }
    u32 grey = 0x44;
    // Without brake the grey follows the bounce phase, with phases 2 and 3 both at 0x88; braking
    // holds it at 0x44.
    if (brake == 0.0f) grey = bouncePhase_ == 0 ? 0x44 : bouncePhase_ == 1 ? 0x66 : 0x88;
    const u32 colour = grey | (grey << 8) | (grey << 16);
    const CClientManager& m = scene_->Manager();
    // Debug bit 1 draws a cross as wide as the car's radius and the debug line, lifts the sprite
    // to height 50 to uncover them, and leaves out the markers.
    if (m.debugFlags & 2) {
        const float ax0[3] = {position[0] - radius, 0.0f, position[2]}, ax1[3] = {position[0] + radius, 0.0f, position[2]};
        const float az0[3] = {position[0], 0.0f, position[2] - radius}, az1[3] = {position[0], 0.0f, position[2] + radius};
        target->DrawLine3D(ax0, ax1, 0);
        target->DrawLine3D(az0, az1, 0);
        target->DrawLine3D(debugLine_[0], debugLine_[1], 0);
        const float above[3] = {position[0], 50.0f, position[2]};
        if (carSprite_) carSprite_->DrawInWorld(target, above, "0", spriteFrame_, 3, colour, &player_.car);
    } else {
        if (carSprite_)
            carSprite_->DrawInWorld(target, position, "0", spriteFrame_, brake > 0.0f ? 11 : 3, colour, &player_.car);
        DrawMarkers(target);
    }
    carEffect_.Render(target);
    speechEffect_.Render(target);
    eventEffect_.Render(target);
}

void KCar::DrawMarkers(KViewport* target) {
    if (arena_) return;
    // Badges over the cars near the viewed one, or team marks.
    const CClientManager& m = scene_->Manager();
    const u8 viewedId = m.observer ? m.watchedCar : (m.ownCar ? m.ownCar->id : 255);
    // Id 255 means there is no car to view from, and then nothing is drawn.
    const KCar* viewed = viewedId < 8 ? scene_->FindCar(viewedId) : nullptr;
    if (!displaySprites_ || !viewed) return;
    if (m.room.teamMode == 0) {
        // Only the viewed car draws the badges, for itself and its rivals at once, so they are not
        // repeated by each car's Render.
        if (viewed != this) return;
        const s32 r = scene_->GetRankOfCar(id_);
        // The two cars ahead and the one behind: rank 3 marks ranks 1, 2 and 4 with frames 0, 1
        // and 3, while rank 1 marks only rank 2.
        for (s32 other : {r - 2, r - 1, r + 1}) {
            if (r < 1 || other < 1 || other > 8) continue;
            if (KCar* c = scene_->GetCarAtRank(other))
                displaySprites_->DrawInWorld(target, c->position, "game_car_rank", other - 1, 0, 0, nullptr);
        }
    } else if (viewed->player_.team != player_.team) {
        // Here each car draws its own mark, and only when its team differs from the viewed car's.
        displaySprites_->DrawInWorld(target, position, "team_mark", player_.team == 0 ? 0 : 1, 0, 0, nullptr);
    }
}
