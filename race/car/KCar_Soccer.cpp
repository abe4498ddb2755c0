/*
 * Keeps the car's hold on the ball in step with the frames being simulated. Each live Update files
 * the present hold under its frame number before the base step runs. A replay must call
 * BeginReplay first, ReplayFrame for each frame it steps again and EndReplay last, because the
 * first saves the hold that the last puts back.
 */
#include "race/car/KCar_Soccer.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/util/ScanKey.h"
#include "race/car/CCarPhysics.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KCar_Soccer, KCar, &KCar_Soccer::CreateObject);

KObject* KCar_Soccer::CreateObject() { return new (std::nothrow) KCar_Soccer(); }

KCar_Soccer::KCar_Soccer() { arena_ = true; }

void KCar_Soccer::ApplySidePalette() {
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    if (carSprite_) carSprite_->ChangePalette(player_.team == 0 ? 5 : 6, res, 1);
}

bool KCar_Soccer::Create(const char* params) {
    const bool ok = KCar::Create(params);
    // Called whether or not the base Create succeeded, so ApplySidePalette has to cope with a
    // missing sprite.
    ApplySidePalette();
    return ok;
}

void KCar_Soccer::Reset() {
    KCar::Reset();
    holdingBall_ = 0;
}

void KCar_Soccer::Update(float dt) {
    if (!holdingBall_) sinceRelease_ += dt;
    if (scene_) {
        const u32 frame = scene_->Manager().frameNumber;
        // Filed after the timer has advanced and before KCar::Update, so the slot holds what this
        // step starts from. The frame is stamped separately because Present leaves it at the none
        // value.
        kept_[frame % CHistoryBuffer::kFrames] = Present();
        kept_[frame % CHistoryBuffer::kFrames].frame = frame;
    }
    KCar::Update(dt);
}

KCar_Soccer::Hold KCar_Soccer::Present() const {
    Hold h;
    h.holding = holdingBall_;
    h.radius = radius;
    h.sinceRelease = sinceRelease_;
    return h;
}

void KCar_Soccer::Apply(const Hold& h) {
    holdingBall_ = h.holding;
    radius = h.radius;
    sinceRelease_ = h.sinceRelease;
}

void KCar_Soccer::BeginReplay() { present_ = Present(); }

// A frame no live step has reached yet (the present one) is stepped with the present.
void KCar_Soccer::ReplayFrame(u32 frame) {
    // The stamp is compared because the slot may still hold another frame with the same remainder.
    const Hold& h = kept_[frame % CHistoryBuffer::kFrames];
    Apply(h.frame == frame ? h : present_);
}

void KCar_Soccer::EndReplay() { Apply(present_); }

void KCar_Soccer::Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) {
    if (CCarPhysics* p = scene_ ? scene_->Ctx().physics : nullptr)
        p->MoveSoccerCar(s, car, dt, ground, holdingBall_);
    else
        CCarPhysics().MoveSoccerCar(s, car, dt, ground, holdingBall_);
}

void KCar_Soccer::OnEvent(const char* name, const char* params) {
    KCar::OnEvent(name, params);
    if (!name || std::strcmp(name, "collision") != 0) return;
    int guid = -1, check = 0;
    const char* p = params;
    if (!ScanKey(&p, "*guid", "%d", &guid) || guid != raceid::kBall) return;
    // Scanning starts again from the beginning, so the two keys may stand in either order. Without
    // a check value the flag becomes 0.
    p = params;
    ScanKey(&p, "*check", "%d", &check);
    holdingBall_ = static_cast<u8>(check);
}

void KCar_Soccer::KickOffReset(u8 hasBall) {
    spriteFrame_ = IsOwnCar() ? GetSpriteFrame() : GetViewDirectionFrame();
    holdingBall_ = hasBall;
}

void KCar_Soccer::SetHoldingBall(u8 holding) {
    if (holding) {
        radius = kCarryRadius;
        holdingBall_ = holding;
    } else {
        sinceRelease_ = 0.0f;
        radius = kRadius;
        holdingBall_ = 0;
    }
}
