#include "race/items/KItem.h"

#include "client/manager/CClientManager.h"
#include "engine/util/ScanKey.h"
#include "race/history/CHistoryBuffer.h"
#include "race/scene/CGameScene.h"

#include <new>

K_IMPLEMENT_CLASS(KItem, KC3DObject, &KItem::CreateObject);

KObject* KItem::CreateObject() { return new (std::nothrow) KItem(); }

bool KItem::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    int type = kIdle;
    const char* p = params;
    ScanKey(&p, "*type", "%d", &type);
    type_ = static_cast<u8>(type);
    owner_ = static_cast<u8>((id_ - 8) / 4);
    radius = 30.0f;
    state_ = 1;
    armed = 0;
    return ok;
}

void KItem::Reset() {
    type_ = kIdle;
    armed = 0;
}

void KItem::Update(float dt) {
    if (scene_) StepFrame(scene_->Manager().frameNumber, 1, CGameScene::kFrameSeconds);
}

void KItem::StepFrame(u32 frame, u8 apply, float) {
    CHistoryBuffer* h = scene_ ? scene_->Ctx().history : nullptr;
    const u32 slot = static_cast<u32>(id_) - 8u;
    if (!h || slot >= FrameRecord::kItems) return;
    const FrameRecord* cur = h->FindFrame(frame);
    if (!cur) return;
    const ItemFrameState& e = cur->item[slot];
    if (apply) {
        if (FrameRecord* next = h->FindFrame(frame + 1)) next->item[slot] = e;
    }
    position[0] = e.x;
    position[2] = e.z;
    rotation[1] = e.heading;
}
