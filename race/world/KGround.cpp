/*
 * Loads, updates, draws and frees the one track of a race; the map pointer is the state these
 * steps share.
 */
#include "race/world/KGround.h"

#include "engine/graphics/KMap.h"
#include "engine/resources/KResourceManager.h"
#include "engine/util/ScanKey.h"
#include "race/scene/CGameScene.h"

#include <new>

K_IMPLEMENT_CLASS(KGround, KObject, &KGround::CreateObject);

KObject* KGround::CreateObject() { return new (std::nothrow) KGround(); }

KGround::~KGround() { delete map_; }

bool KGround::Create(const char* params) {
    const char* p = params;
    ScanKey(&p, "*map", "%s", mapName_);
    // SetScene must come first: without a scene no map is loaded.
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    if (res && mapName_[0]) SetMap(res->LoadMap(mapName_, 1));
    // The result says nothing of the map; the caller checks Map().
    return KObject::Create(params);
}

void KGround::SetMap(KMap* map) {
    // The old map dies here, and with it the pointers Map() gave out.
    delete map_;
    map_ = map;
}

void KGround::Reset() {
    delete map_;
    map_ = nullptr;
}

void KGround::Update(float seconds) {
    if (map_) map_->AnimateSprites(seconds);
}

void KGround::Render(KViewport* target) {
    if (!map_ || !target) return;
    map_->DrawBackdropAndGround(target);
    map_->DrawSprites(target);
}
