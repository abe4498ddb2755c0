#include "race/items/KBall_Soccer.h"

#include "client/manager/CClientManager.h"
#include "race/history/CHistoryBuffer.h"
#include "race/scene/CGameScene.h"

#include <new>

K_IMPLEMENT_CLASS(KBall_Soccer, KC3DObject, &KBall_Soccer::CreateObject);

KObject* KBall_Soccer::CreateObject() { return new (std::nothrow) KBall_Soccer(); }

bool KBall_Soccer::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    for (int i = 0; i < 3; ++i) spot_[i] = position[i];
    return ok;
}

void KBall_Soccer::Update(float dt) {
    if (scene_) SyncFromFrame(scene_->Manager().frameNumber, 1, dt);
}

void KBall_Soccer::SyncFromFrame(u32 frame, u8 step, float) {
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    const FrameRecord* cur = h ? h->FindFrame(frame) : nullptr;
    if (!cur) return;
    if (step) {
        if (FrameRecord* next = h->FindFrame(frame + 1)) next->ball = cur->ball;
    }
    position[0] = cur->ball.x;
    position[2] = cur->ball.z;
    rotation[1] = cur->ball.heading;
}

void KBall_Soccer::PlaceForKickOff() {
    for (int i = 0; i < 3; ++i) position[i] = spot_[i];
}
