#pragma once
// The soccer item (ids 8..39): the item under the arena rules (KItem.h) whose
// missile, when its owner's client reports a hit on the car that holds the
// ball, also knocks the ball loose: at rest (radius + 36) units ahead of that
// car, in the same frame as the hit report. A carrier that touches a giant
// bomb or dung loses the ball through the arena sweep's report instead.
#include "race/items/KItem.h"

class KItem_Soccer : public KItem {
    K_DECLARE_CLASS(KItem_Soccer)

public:
    static KObject* CreateObject();
    KItem_Soccer() { arena_ = true; }

protected:
    void OnHitReported(u8 car) override;
};
