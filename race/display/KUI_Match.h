#pragma once
// What the soccer and battle displays share (KUI_Soccer, KUI_Battle; their
// class records name KUI as their base): the three-minute match clock at the
// bottom right, the team score panel at the top, the end of the match (the
// "soccer_finish" sound and the time-out or game-over banner, then the team
// result sliding in, LeaveRace after the mode's delay, ModeRules.h) and the
// pictures of a match for PDROME_SHOTS.
#include "race/display/KUI.h"

class KUI_Match : public KUI {
public:
    static constexpr float kMatchSeconds = 180.0f;
    // Team colours of the soccer goal lists.
    static constexpr u32 kRed = 0xE72C4A, kBlue = 0x006DF7;

    // The match clock (slot 17): the time left, red in the last minute.
    void DrawClock(IHudCanvas& c) override;
    void DrawTeamScore(IHudCanvas& c);
    // Slot 10: the banner, then the result phase and LeaveRace.
    void UpdateFinish(float dt) override;
    // Slot 14: the banner, then the team result (soccer adds its sides).
    void DrawResult(IHudCanvas& c) override;
    // The moments of a match, once each: "kickoff", "play" (from frame 300,
    // with no goal being shown), "goal" (the first), "banner", "results".
    const char* TakeShotTag() override;

    // The time left on the match clock now.
    float SecondsLeft() const;

protected:
    const char* EndBanner() const;
    // Drawn once the result panel has arrived (soccer: its side panels and goal lists).
    virtual void DrawResultSides(IHudCanvas& c) {}
    // The countdown's own moment: the kick-off or the ready picture.
    virtual bool CountdownPictured() const = 0;
};
