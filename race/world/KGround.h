#pragma once
// The backdrop object (id 129, "backdrop"): owns the loaded track and draws
// it (sky layers, ground, placed sprites). Every map query of the race goes
// through its map. Create loads "*map" from the data's map folder with the
// scene's resource manager; a track that does not load leaves the ground with
// no map (the set-up refuses such a race), and Update and Render then do
// nothing.
#include "engine/objects/KObject.h"

class CGameScene;
class KMap;

class KGround : public KObject {
    K_DECLARE_CLASS(KGround)

public:
    static KObject* CreateObject();
    KGround() = default;
    ~KGround() override;

    void SetScene(CGameScene* scene) { scene_ = scene; }
    bool Create(const char* params) override;
    void Reset() override;
    void Update(float seconds) override;
    void Render(KViewport* target) override;
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    KMap* Map() const { return map_; }
    // Tests give the ground a map built in memory; the ground owns it.
    void SetMap(KMap* map);
    const char* MapName() const { return mapName_; }

private:
    CGameScene* scene_ = nullptr;
    KMap* map_ = nullptr;
    char mapName_[256] = {};
};
