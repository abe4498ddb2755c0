#pragma once
// An item box of the soccer and battle arenas (ids 121..128): claim radius 42,
// state 17 while it can be claimed, present while this client has not
// claimed it. The base the item boxes build on: their animation, explosion
// and respawn replace Update, Render and SetState.
#include "race/world/KC3DObject.h"

class KItembox : public KC3DObject {
    K_DECLARE_CLASS(KItembox)

public:
    static constexpr u8 kAvailable = 17;
    static KObject* CreateObject();

    bool Create(const char* params) override;
    void Update(float dt) override {}
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    u8 present = 1;
};
