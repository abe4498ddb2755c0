#pragma once
// The soccer match's display (id 130, "ui"): the race display without the
// speed dashboard, laps, ranks and wrong-way warning, with the kick-off
// countdown, the team score panel, the three-minute match clock, the ball and
// goal-post markers on the minimap, the arrow to the ball (or to the goal to
// attack while carrying it), the goal banner after each goal, and at the end
// the soccer banner and the team result with the goal lists. The battle
// display (KUI_Battle) shares the match clock, the score panel and the end.
#include "race/display/KUI.h"

class KUI_Soccer : public KUI {
    K_DECLARE_CLASS(KUI_Soccer)

public:
    static KObject* CreateObject();

    KUI_Soccer() { Reset(); }
    void Reset() override;
    void SetMyCar(KCar* car) override;
    // The goal notice turns the banner on after it has logged the goal.
    void SetGoalBannerActive(u8 active) { goalBannerActive = active; }

    s32 goalBannerFrame = 0;
    float goalBannerClock = 0.0f;
    u8 goalBannerActive = 0;
    u8 kickOffPending = 1;
    char arrowName[32] = {};
    s32 arrowFrame = 0;
    float arrowAngle = 0.0f;
    float goalPostClock = 0.0f;
    char goalPostName[32] = {};
    s32 goalPostFrame = 0;
};
