// The item's pictures: in the world (depth-queued with the scene's sprites,
// the first-place missile's launch and lock-on on the screen of the clients
// they concern) and on the observer's top view. Both read the item's state
// in the current frame; an idle item draws only its effects.
#include "race/items/KItem.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"
#include "race/scene/CGameScene.h"

namespace {

bool StateIn(u8 s, std::initializer_list<u8> states) {
    for (u8 v : states)
        if (s == v) return true;
    return false;
}

// The item's state in the client's current frame; false without that frame.
bool CurrentState(const CGameScene* scene, u8 id, u8* state) {
    const CHistoryBuffer* h = scene ? scene->Ctx().history : nullptr;
    const FrameRecord* cur = h ? h->FindFrame(scene->Manager().frameNumber) : nullptr;
    if (!cur || id < 8 || id >= 8 + FrameRecord::kItems) return false;
    *state = cur->item[id - 8].itemState;
    return true;
}

}  // namespace

void KItem::Render(KViewport* v) {
    events_[0].Render(v);
    events_[1].Render(v);
    speech_.Render(v);
    u8 s = 0;
    if (type_ == kIdle || !v || !CurrentState(scene_, id_, &s)) return;
    const CClientManager& m = scene_->Manager();
    if (m.debugFlags & 2) {
        const float x = position[0], z = position[2], r = radius;
        const float a[3] = {x - r, 0.0f, z}, b[3] = {x + r, 0.0f, z};
        const float c[3] = {x, 0.0f, z - r}, d[3] = {x, 0.0f, z + r};
        v->DrawLine3D(a, b, 0);
        v->DrawLine3D(c, d, 0);
        return;
    }
    if (!sprites_) return;
    const bool ownersClient = OnOwnersClient();
    switch (type_) {
    case kBomb:
    case kDung: {
        if (!StateIn(s, {14, 15, 17})) break;
        sprites_->DrawInWorld(v, position, spriteName_, spriteFrame_, 0, 0, nullptr);
        if (s != 17) break;
        KCar* viewer = m.observer ? FindCar(m.watchedCar) : (m.ownCar ? FindCar(m.ownCar->id) : nullptr);
        if (arena_) {
            // Every lying item of the viewer's side, the own ones too, whatever the team mode.
            KCar* owner = FindCar(owner_);
            if (owner && viewer && owner->Player().team == viewer->Player().team)
                sprites_->DrawInWorld(v, position, "team_item", 1, 0, 0, nullptr);
        } else if (m.room.teamMode == 0) {
            if (viewer && viewer->Id() == owner_) sprites_->DrawInWorld(v, position, "myitem", 0, 0, 0, nullptr);
        } else {
            KCar* owner = FindCar(owner_);
            if (owner && viewer && owner->Player().team == viewer->Player().team)
                sprites_->DrawInWorld(v, position, "team_item", 0, 0, 0, nullptr);
        }
        break;
    }
    case kMissile:
    case kHomingMissile:
        if (StateIn(s, {14, 17})) sprites_->DrawInWorld(v, position, spriteName_, spriteFrame_, 0, 0, nullptr);
        break;
    case kFirstMissile:
        if (arena_) break;  // the arena has none
        if (s == 15) {
            if (ownersClient)
                sprites_->DrawScaled(v, spriteName_, spriteFrame_, 320, 400, 1.0f, 0, 0);
            else
                sprites_->DrawInWorld(v, position, spriteName_, spriteFrame_, 0, 0, nullptr);
        } else if (s == 24) {
            // Only the locked car's player sees the lock-on.
            if (m.ownCar && m.ownCar->id == work_.target)
                sprites_->DrawScaled(v, spriteName_, spriteFrame_, 320, 400, 1.0f, 0, 0);
        } else if (s == 20) {
            sprites_->DrawInWorld(v, position, spriteName_, spriteFrame_, 0, 0, nullptr);
        }
        break;
    case kBooster:
    case kShield: {
        const bool shown = type_ == kBooster ? s == 17 : (StateIn(s, {17, 18}) && (m.observer || ownersClient));
        float at[3];
        if (shown && OwnerPointBehind(5.0f, at)) sprites_->DrawInWorld(v, at, spriteName_, spriteFrame_, 0, 0, nullptr);
        break;
    }
    default: break;
    }
}

void KItem::RenderOverview(KViewport* v) {
    events_[0].Render(v);
    events_[1].Render(v);
    speech_.Render(v);
    u8 s = 0;
    if (type_ == kIdle || !v || !CurrentState(scene_, id_, &s)) return;
    const int x = CGameScene::TopViewX(position[0]), y = CGameScene::TopViewY(position[2]);
    switch (type_) {
    case kBomb:
    case kDung:
        if (sprites_ && StateIn(s, {14, 15, 17})) sprites_->DrawScaled(v, spriteName_, 0, x, y, 0.25f, 0, 0);
        break;
    case kMissile:
    case kHomingMissile:
        // The top view has no camera: the frame is the absolute direction.
        if (sprites_ && StateIn(s, {14, 17}))
            sprites_->DrawScaled(v, spriteName_, DirectionFrame(rotation[1], 0.0f), x, y, 0.25f, 0, 0);
        break;
    case kBooster:
    case kShield: {
        KSprite* ob = scene_->Ctx().ObserverSprites();
        KCar* owner = FindCar(owner_);
        const bool shown = type_ == kBooster ? s == 17 : StateIn(s, {14, 17, 18});
        if (ob && owner && shown)
            ob->DrawScaled(v, spriteName_, spriteFrame_, CGameScene::TopViewX(owner->position[0]),
                           CGameScene::TopViewY(owner->position[2]), 1.0f, 0, 0);
        break;
    }
    default: break;
    }
}
