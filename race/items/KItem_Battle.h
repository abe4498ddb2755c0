#pragma once
// The battle item (ids 8..39): the item under the arena rules (KItem.h). What
// a hit costs the car it reaches is the battle car's (KCar_Battle::OnEvent).
#include "race/items/KItem.h"

class KItem_Battle : public KItem {
    K_DECLARE_CLASS(KItem_Battle)

public:
    static KObject* CreateObject();
    KItem_Battle() { arena_ = true; }
};
