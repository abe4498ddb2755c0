#pragma once
// A car's item (ids 8..39: 8 + 4 x car + slot): what the race core and the
// car need of it. Create("*id %d *type %d") sets the type (255 idle), the
// owner slot (id - 8) / 4, radius 30 and state 1, and disarms it; the race
// set-up makes all 32 and an item-box grant re-creates one in place.
// StepFrame(v, apply, dt) carries the item's history entry from v to v + 1
// and sets its pose from it; with apply 0 it only reloads frame v.
//
// This is the base the items build on: the item state machine (launch, flight,
// explosions, dung, booster, shield), its sprites and effects and the soccer
// and battle items (KItem_Soccer, KItem_Battle) replace StepFrame and Render.
#include "race/world/KC3DObject.h"

class KItem : public KC3DObject {
    K_DECLARE_CLASS(KItem)

public:
    static constexpr u8 kIdle = 255;
    static KObject* CreateObject();

    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }
    virtual void StepFrame(u32 frame, u8 apply, float dt);
    virtual void RenderOverview(KViewport* v) {}

    u8 ItemType() const { return type_; }
    u8 OwnerSlot() const { return owner_; }
    u8 armed = 0;

protected:
    u8 type_ = 0;
    u8 owner_ = 0;
};
