#pragma once
// The battle car (game mode 2, ids 0..7): a race car under the arena rules
// (KCar.h) that fights with items. It starts with 3 energy; every bomb or
// missile hit it takes without a shield, and every dung hit, costs one energy
// and one point of its team's score and credits a hit to the item's owner;
// the hit car's own client reports it (BattleHitReport). At 0 energy the car
// is out (state 11, "SYSTEM_BATTLE_GAMEOVER"; the own car's controls stop).
// Every client applies the relayed hits to every car, so energy, hits and
// team scores agree everywhere. There is no first-place missile.
//
// Over every car but the own and the watched one it draws that car's energy
// bar in its side's colour and the hits it has scored ("battle.nri"). It is
// drawn in its side's colours and moves with the battle mover (70 % of its
// top speed).
#include "race/car/KCar.h"

class KCar_Battle : public KCar {
    K_DECLARE_CLASS(KCar_Battle)

public:
    static constexpr s32 kEnergy = 3;
    static KObject* CreateObject();

    KCar_Battle();

    bool Create(const char* params) override;
    void OnEvent(const char* name, const char* params) override;

    s32 Energy() const override { return energy_; }
    s32 HitsScored() const { return hitsScored_; }
    void AddHit() { ++hitsScored_; }

protected:
    void Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) override;
    float CornerDrag() const override { return 700.0f; }
    void DrawMarkers(KViewport* target) override;
    bool ItemActs(u8 type) const override { return type != 4; }
    void OnItemHit(const KItem& item) override;

    s32 energy_ = kEnergy;
    s32 hitsScored_ = 0;
};
