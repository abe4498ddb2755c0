#pragma once
// The soccer ball (id 120): what the race core needs of it (the holder, the
// kick-off placement, the replay of its history entry). The base the soccer
// ball builds on: its states, mover and goal test replace SyncFromFrame,
// Update and Render.
#include "race/world/KC3DObject.h"

class KCar;

class KBall_Soccer : public KC3DObject {
    K_DECLARE_CLASS(KBall_Soccer)

public:
    static KObject* CreateObject();

    bool Create(const char* params) override;
    void Update(float dt) override;
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }
    virtual void SyncFromFrame(u32 frame, u8 step, float dt);

    void SetHolder(KCar* car) { holder_ = car; }
    KCar* Holder() const { return holder_; }
    void SetHolderSlot(u8 slot) { holderSlot_ = slot; }
    u8 HolderSlot() const { return holderSlot_; }
    virtual void PlaceForKickOff();

protected:
    KCar* holder_ = nullptr;
    u8 holderSlot_ = 255;
    float spot_[3] = {};
};
