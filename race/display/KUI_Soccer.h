#pragma once
// The soccer match's display (id 130, "ui"): of the race display it keeps the
// spectator badge, the item panel, the emoticon panel, the minimap's cars
// and the chat; it drops the dashboard, laps, ranks, wrong-way warning and
// lap notices. It adds the kick-off countdown (cheer at second 2, whistle and
// music at second 8, the "soccer_kick_off" banner in seconds 7 and 8), the
// match clock and team score panel (KUI_Match), the ball and goal-post
// markers on the minimap, an arrow that points to the ball (to the goal to
// attack while the player carries it), the goal banner after each goal (in
// place of the panels until the kick-off), and at the end the soccer banner
// and the team result with the goal lists.
#include "race/display/KUI_Match.h"

class KUI_Soccer : public KUI_Match {
    K_DECLARE_CLASS(KUI_Soccer)

public:
    static KObject* CreateObject();

    KUI_Soccer() { Reset(); }
    void Reset() override;
    void Update(float dt) override;
    void SetMyCar(KCar* car) override;
    void UpdateStartSignal(float dt) override;
    void UpdateMinimapBlink(float dt) override;
    void DrawMinimap(IHudCanvas& c) override;
    void DrawSignal(IHudCanvas& c) override;
    // The goal notice turns the banner on after it has logged the goal.
    void SetGoalBannerActive(u8 active) { goalBannerActive = active; }
    void UpdateGoalBanner(float dt);
    void UpdateArrow(float dt);
    void DrawGoalBanner(IHudCanvas& c);
    void DrawArrow(IHudCanvas& c);
    // The arrow's frame (0..31, ten degrees a frame) of a heading relative to the camera's.
    static int ArrowFrame(float arrowAngle, float cameraHeading);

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

protected:
    void DrawPanels(IHudCanvas& c) override;
    void DrawResultSides(IHudCanvas& c) override;
    bool CountdownPictured() const override;

private:
    const char* GoalBanner() const;
    bool Carrying() const;
    bool ArrowHidden() const;
    // The goal point the own car's team attacks: team 0 the second, the others the first.
    bool GoalToAttack(float* x, float* z) const;
};
