/*
 * Supplies the clock, score and ending of a timed team match. The remaining time is worked out
 * afresh from the manager's step times whenever it is needed, so no countdown has to be stored.
 * After the standings UpdateFinish plays one end banner, then DrawResult slides in the team panel
 * on the same finishClock, and LeaveRace follows.
 */
#include "race/display/KUI_Match.h"

#include "client/manager/CClientManager.h"
#include "race/display/HudCanvas.h"
#include "race/scene/CGameScene.h"

#include <cstdio>

float KUI_Match::SecondsLeft() const {
    const CClientManager& m = *Manager();
    // The times are in milliseconds and the match starts after 9 s: 69000 ms since the start
    // leaves kMatchSeconds less 60. Before that the full time stands. Past the end the result goes
    // below 0, which FormatClock shows as zeros.
    const float e = static_cast<float>(m.LastStepTime() - m.StartTime()) * 0.001f - 9.0f;
    return e < 0.0f ? kMatchSeconds : kMatchSeconds - e;
}

void KUI_Match::DrawClock(IHudCanvas& c) {
    c.Sprite(uiSprites_, "panel_time", 0, 465, 395, IHudCanvas::Way::Plain);
    const float r = SecondsLeft();
    char text[kClockText];
    FormatClock(text, r, 0);
    // The digits turn red at exactly 60 s left.
    DrawClockText(c, text, 480, 430, 14, 20, 16, false, r <= 60.0f ? "font_lap_red" : "font_lap");
}

void KUI_Match::DrawTeamScore(IHudCanvas& c) {
    c.Sprite(uiSprites_, "soccer_team_panel", 0, 60, 50, IHudCanvas::Way::Plain);
    c.Sprite(uiSprites_, "soccer_vs", 0, 320, 50, IHudCanvas::Way::Plain);
    c.Sprite(uiSprites_, "soccer_team_panel", 1, 570, 50, IHudCanvas::Way::Plain);
    const int x[2][2] = {{180, 235}, {410, 465}};
    for (int team = 0; team < 2; ++team) {
        // The first two characters of the score, two digits at least; a
        // minus sign shows as a 0: 7 as 0 7, 123 as 1 2, -5 as 0 5, -12 as 0 1.
        char text[16];
        const int score = static_cast<int>(scene_->teamScore[team]);
        std::snprintf(text, sizeof text, score >= 0 ? "%02d" : "%d", score);
        // Both formats give at least two characters, so text[1] is never the terminator.
        for (int i = 0; i < 2; ++i) {
            const int digit = text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
            c.Sprite(uiSprites_, "team_result_font", digit, x[team][i], 50, IHudCanvas::Way::Plain);
        }
    }
}

// Both the stepping and the drawing ask here, so bannerFrame is used with the banner it was
// stepped for.
const char* KUI_Match::EndBanner() const { return scene_->matchEndKind ? "soccer_timeout" : "soccer_gameover"; }

void KUI_Match::UpdateFinish(float dt) {
    if (!scene_->resultsReceived) return;
    finishClock += dt;
    if (!resultShown) {
        if (bannerFrame == 0) scene_->Ctx().PlayEffect("soccer_finish", "soccer_finish.wav", 0, 1.0f);
        StepEndBanner(EndBanner(), dt);
        return;
    }
    LeaveOnceAfter(scene_->World().LeaveAfter(Manager()->room.teamMode));
}

void KUI_Match::DrawResult(IHudCanvas& c) {
    if (!scene_->resultsReceived) return;
    if (!resultShown) {
        c.Sprite(uiSprites_, EndBanner(), bannerFrame, 310, 200, IHudCanvas::Way::Plain);
        return;
    }
    const float t = finishClock - 2.0f;
    // The panel enters 2.5 s after the standings and rests at 3 s; at 2.75 s it is at 570.
    if (t <= 0.5f) return;
    const float u = t - 0.5f;
    const int x = u < 0.5f ? static_cast<int>(820.0f - 2.0f * u * 500.0f) : 320;
    c.Sprite(uiSprites_, "team_panel", 0, x, 275, IHudCanvas::Way::Scaled);
    // The sides wait until the panel has reached its resting place.
    if (x == 320) DrawResultSides(c);
    const int scores[2] = {static_cast<int>(scene_->teamScore[0]), static_cast<int>(scene_->teamScore[1])};
    DrawTeamOutcome(c, x, scores, true);
}

const char* KUI_Match::TakeShotTag() {
    const CClientManager* m = Manager();
    // Must come first, since the table below reads the scene and CountdownPictured reads the
    // manager.
    if (!m || !car_) return nullptr;
    const bool playing = !scene_->resultsReceived;
    // The waits leave time for a full picture: results needs 3.5 s, half a second after the panel
    // has come to rest. The count passed to TakeShot must match the rows.
    const ShotMoment moments[] = {
        {"kickoff", playing && CountdownPictured()},
        {"play", playing && scene_->scoringTeam == -1 && m->frameNumber >= 300},
        {"goal", playing && scene_->scoringTeam != -1},
        {"banner", scene_->resultsReceived && !resultShown && finishClock > 0.3f},
        {"results", scene_->resultsReceived && resultShown && finishClock > 3.5f},
    };
    return TakeShot(moments, 5);
}
