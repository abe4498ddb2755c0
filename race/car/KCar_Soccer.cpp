#include "race/car/KCar_Soccer.h"

#include "engine/graphics/KSprite.h"
#include "engine/util/ScanKey.h"
#include "race/car/CCarPhysics.h"
#include "race/items/KBall_Soccer.h"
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
    ApplySidePalette();
    return ok;
}

void KCar_Soccer::Reset() {
    KCar::Reset();
    holdingBall_ = 0;
}

void KCar_Soccer::Update(float dt) {
    if (!holdingBall_) sinceRelease_ += dt;
    KCar::Update(dt);
}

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
    p = params;
    ScanKey(&p, "*check", "%d", &check);
    holdingBall_ = static_cast<u8>(check);
}

void KCar_Soccer::KickOffReset(u8 hasBall) {
    spriteFrame_ = IsOwnCar() ? GetSpriteFrame() : GetViewDirectionFrame();
    holdingBall_ = hasBall;
}

void KCar_Soccer::ApplyHolding(u8 holding) {
    holdingBall_ = holding;
    radius = holding ? kCarryRadius : kRadius;
}

void KCar_Soccer::SetHoldingBall(u8 holding) {
    if (!holding) sinceRelease_ = 0.0f;
    ApplyHolding(holding);
}

// Whether the car carried the ball in a frame is that frame's ball entry:
// held, or shot or knocked loose by it in that frame (the ball's step lets go
// after the cars'). A frame re-stepped after a late record so moves the car
// with the ball as on every other client, whatever the flag is at present;
// stepping the present frame leaves the flag as the ball's last step set it.
// A ball in the goal names its last holder whether it was carried in or shot,
// so there the flag stays as it is (until the kick-off sets it). The release
// timer is left alone: only a real release restarts it.
void KCar_Soccer::LoadFrame(const FrameRecord& f) {
    const BallFrameState& b = f.ball;
    if (b.state == KBall_Soccer::kGoal) return;
    const bool carried = b.holder == id_ && (b.state == KBall_Soccer::kHeld || b.state == KBall_Soccer::kShot ||
                                             b.state == KBall_Soccer::kKnocked);
    ApplyHolding(carried ? 1 : 0);
}
