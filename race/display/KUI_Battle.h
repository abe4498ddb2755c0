#pragma once
// The battle match's display (id 130, "ui"): the race display without the
// speed dashboard, laps, ranks, wrong-way warning and start lights, with the
// "battle_ready" countdown, the team score panel and the match clock of the
// soccer display, the own energy and hit count, minimap markers that show
// every car's energy, an item panel without covers and a 4-second cool-down,
// and the match end without the goal lists.
#include "race/display/KUI.h"

class KUI_Battle : public KUI {
    K_DECLARE_CLASS(KUI_Battle)

public:
    static KObject* CreateObject();

    KUI_Battle() { Reset(); }
    void Reset() override;

    s32 readyFrame = 0;
    float readyClock = 0.0f;
};
