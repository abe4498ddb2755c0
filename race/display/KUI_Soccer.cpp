/*
 * Runs and draws the display of a soccer match for the player's own car. Update steps the
 * countdown, the finish, the minimap blink, the goal banner and the arrow, and stores the frames
 * and angles that the drawing methods read. Two values steer what is seen: kickOffPending, armed
 * by Reset and cleared in countdown second 9, governs the kick-off picture and hides the early
 * arrow, while the scene's scoringTeam, -1 when no goal is shown, swaps the panels for the banner.
 */
#include "race/display/KUI_Soccer.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KMap.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/sound/KSoundManager.h"
#include "race/car/KCar_Soccer.h"
#include "race/display/HudCanvas.h"
#include "race/history/CHistoryBuffer.h"
#include "race/items/KBall_Soccer.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KUI_Soccer, KUI, &KUI_Soccer::CreateObject);

KObject* KUI_Soccer::CreateObject() { return new (std::nothrow) KUI_Soccer(); }

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Also run by the constructor. The empty arrowName keeps DrawArrow from drawing until UpdateArrow
// has picked a sprite.
void KUI_Soccer::Reset() {
    KUI::Reset();
    goalBannerFrame = 0;
    goalBannerClock = 0.0f;
    goalBannerActive = 0;
    kickOffPending = 1;
    arrowName[0] = 0;
    arrowFrame = 0;
    arrowAngle = 0.0f;
    goalPostClock = 0.0f;
    goalPostFrame = 0;
    // The goal post that SetMyCar chose stays.
}

void KUI_Soccer::SetMyCar(KCar* car) {
    KUI::SetMyCar(car);
    if (car)
        std::snprintf(goalPostName, sizeof goalPostName, "%s",
                      car->Player().team == 0 ? "minimap_goalpost_left" : "minimap_goalpost_right");
}

bool KUI_Soccer::Carrying() const { return KCar_Soccer::Carries(scene_->FindCar(car_->Id())); }

bool KUI_Soccer::GoalToAttack(float* x, float* z) const {
    const KMap* map = scene_->Map();
    if (!map) return false;
    const int goal = car_->Player().team == 0 ? 1 : 0;
    *x = map->soccerPoints[goal][0];
    *z = map->soccerPoints[goal][2];
    return true;
}

// ---- update ----

void KUI_Soccer::Update(float dt) {
    if (!car_) return;
    UpdateChatInput(dt);
    UpdateStartSignal(dt);
    UpdateFinish(dt);
    UpdateMinimapBlink(dt);
    UpdateGoalBanner(dt);
    UpdateArrow(dt);
}

void KUI_Soccer::UpdateStartSignal(float) {
    const CClientManager& m = *Manager();
    if (m.frameNumber >= 250 || !kickOffPending) return;
    const int second = CountdownSecond(m.frameNumber);
    // Many frames share a second, so acting only on a change plays each sound once. A second that
    // no update sees is passed over, its sound with it.
    if (second == signalSecond) return;
    signalSecond = second;
    const RaceContext& ctx = scene_->Ctx();
    switch (second) {
    case 2: ctx.PlayEffect("ui_start_cheer", "ui_start_cheer.mp3", 0, 1.0f); break;
    case 8:
        ctx.PlayEffect("ui_kickoff", "ui_kickoff.wav", 0, 1.0f);
        if (KSoundManager* s = ctx.Sound()) s->ResumeBgm(1);
        break;
    case 9: kickOffPending = 0; break;
    default: break;
    }
}

void KUI_Soccer::UpdateMinimapBlink(float dt) {
    KUI::UpdateMinimapBlink(dt);
    if (Carrying()) StepAnimation(uiSprites_, goalPostName, goalPostClock, goalPostFrame, dt, true);
}

const char* KUI_Soccer::GoalBanner() const {
    return static_cast<s8>(car_->Player().team) == scene_->scoringTeam ? "soccer_goal_win" : "soccer_goal_lose";
}

void KUI_Soccer::UpdateGoalBanner(float dt) {
    if (scene_->scoringTeam == -1 || !goalBannerActive) return;
    const char* banner = GoalBanner();
    // The frame's own sound, tried on every update while the frame shows (a
    // sound still playing is not restarted).
    if (KSpriteAnimation* a = uiSprites_ ? uiSprites_->FindAnimation(banner) : nullptr) {
        if (goalBannerFrame >= 0 && goalBannerFrame < static_cast<int>(a->frames.size())) {
            // The tail bytes need not end in a zero, so the buffer is one byte longer and
            // zero-filled, which makes the copy a proper string.
            char sound[sizeof a->frames[0].tail + 1] = {};
            std::memcpy(sound, a->frames[static_cast<std::size_t>(goalBannerFrame)].tail, sizeof a->frames[0].tail);
            if (sound[0]) scene_->Ctx().PlayEffect(sound, sound, 0, 1.0f);
        }
    }
    // Stepped after the sound, so that the first frame's sound is tried before the banner moves
    // on. Once off, the banner waits for SetGoalBannerActive.
    if (StepBanner(uiSprites_, banner, goalBannerClock, goalBannerFrame, dt) != Step::Running) {
        goalBannerFrame = 0;
        goalBannerClock = 0.0f;
        goalBannerActive = 0;
    }
}

bool KUI_Soccer::ArrowHidden() const { return kickOffPending && Manager()->frameNumber < 175; }

// Wraps the relative heading into one turn and counts it in steps of ten degrees (5.7296 is 180 /
// pi / 10). An angle of 1.5708 with the camera at 0 becomes 1.598 with the offset, times 5.7296 is
// 9.16, so frame 9. A turn has 36 steps, and those from 32 up show frame 31.
int KUI_Soccer::ArrowFrame(float arrowAngle, float cameraHeading) {
    const double rel = static_cast<double>(arrowAngle) - static_cast<double>(cameraHeading) + 0.02741556756843273;
    // A heading no frame can show (NaN, huge) shows frame 0.
    if (!(std::fabs(rel) < 1.0e6)) return 0;
    const double turn = 2.0 * kPi;
    const double n = std::trunc(rel / turn);
    // trunc rounds towards zero, so a negative value needs one turn more: -0.5 has n = 0 and
    // becomes 5.783, which is step 33, shown as frame 31.
    const double w = rel >= 0.0 ? rel - n * turn : rel + (1.0 - n) * turn;
    const int frame = static_cast<int>(w * 5.729577951308232);
    return frame > 31 ? 31 : (frame < 0 ? 0 : frame);
}

// Turns the arrow towards its target by at most half a turn per second, so a new target makes it
// swing instead of jump. An early return, for a missing ball say, keeps the last sprite and angle.
void KUI_Soccer::UpdateArrow(float dt) {
    if (ArrowHidden()) return;
    const KCar* car = scene_->FindCar(car_->Id());
    if (!car) return;
    float tx = 0.0f, tz = 0.0f;
    if (KCar_Soccer::Carries(car)) {
        if (!GoalToAttack(&tx, &tz)) return;
        std::snprintf(arrowName, sizeof arrowName, "%s",
                      car->Player().team == 0 ? "soccer_arrow_blue" : "soccer_arrow_red");
    } else {
        const KObject* b = scene_->FindObject(raceid::kBall);
        // The exact class match is what makes the casts below valid.
        if (!b || b->GetRuntimeClass() != &KBall_Soccer::classRecord) return;
        tx = static_cast<const KBall_Soccer*>(b)->position[0];
        tz = static_cast<const KBall_Soccer*>(b)->position[2];
        std::snprintf(arrowName, sizeof arrowName, "%s", "soccer_arrow");
    }
    float ux = tx - car->position[0], uz = tz - car->position[2];
    const float len = std::sqrt(ux * ux + uz * uz);
    if (len != 0.0f) {
        ux /= len;
        uz /= len;
    } else {
        ux = uz = 0.0f;
    }
    const float fx = std::sin(arrowAngle), fz = std::cos(arrowAngle);
    float dot = fx * ux + fz * uz;
    // Rounding can push the product just past 1, where acos gives NaN; added to arrowAngle, that
    // would stay until Reset.
    dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
    float delta = std::acos(dot);
    // acos gives only the size of the turn; the sign of the cross product gives its side. Facing
    // angle 0 with the target along +x, the product is 1 and delta stays +pi/2, which dt = 0.04
    // then cuts to 0.126.
    if (fz * ux - fx * uz <= 0.0f) delta = -delta;
    const float limit = static_cast<float>(kPi) * dt;
    if (delta > limit) delta = limit;
    if (delta < -limit) delta = -limit;
    arrowAngle += delta;
    const KViewport* v = scene_->Ctx().Viewport();
    arrowFrame = ArrowFrame(arrowAngle, v ? v->heading : 0.0f);
}

// ---- drawing ----

void KUI_Soccer::DrawPanels(IHudCanvas& c) {
    // Tests scoringTeam and not goalBannerActive, so the panels stay away even after the banner's
    // animation has run out, until scoringTeam is -1 again.
    if (scene_->scoringTeam != -1) {
        DrawGoalBanner(c);
        return;
    }
    DrawItemPanel(c);
    DrawClock(c);
    DrawMinimap(c);
    DrawSignal(c);
    DrawTeamScore(c);
    DrawArrow(c);
    DrawEmoticonPanel(c);
}

void KUI_Soccer::DrawGoalBanner(IHudCanvas& c) {
    c.Sprite(uiSprites_, GoalBanner(), goalBannerFrame, 0, 0, IHudCanvas::Way::Scaled);
}

void KUI_Soccer::DrawArrow(IHudCanvas& c) {
    if (ArrowHidden() || !arrowName[0]) return;
    c.Sprite(uiSprites_, arrowName, arrowFrame, 320, 140, IHudCanvas::Way::Plain);
}

void KUI_Soccer::DrawSignal(IHudCanvas& c) {
    // Second 9 clears kickOffPending, which ends the picture. CountdownPictured repeats this test,
    // so the two must change together.
    if (Manager()->frameNumber >= 275 || !kickOffPending || signalSecond <= 6) return;
    c.Sprite(uiSprites_, "soccer_kick_off", 0, 320, 220, IHudCanvas::Way::Scaled);
}

bool KUI_Soccer::CountdownPictured() const {
    return Manager()->frameNumber < 275 && kickOffPending && signalSecond > 6;
}

void KUI_Soccer::DrawMinimap(IHudCanvas& c) {
    KUI::DrawMinimap(c);
    const CClientManager& m = *Manager();
    const CHistoryBuffer* h = scene_->Ctx().history;
    const FrameRecord* r = h ? h->FindFrame(m.frameNumber) : nullptr;
    if (!r) return;
    // 2 is the marker's frame when no car carries the ball; the first carrier found replaces it
    // with its team number and ends the search.
    int holder = 2;
    for (u8 id = 0; id < 8 && holder == 2; ++id) {
        const KCar* car = scene_->FindCar(id);
        if (KCar_Soccer::Carries(car)) holder = car->Player().team;
    }
    bool anyCar = false;
    for (u8 present : m.carPresent) anyCar = anyCar || present;
    if (anyCar)
        c.Sprite(uiSprites_, "minimap_ball_pos", holder, 506 + MinimapX(r->ball.x), 116 + MinimapY(r->ball.z),
                 IHudCanvas::Way::Scaled);
    float gx = 0.0f, gz = 0.0f;
    if (Carrying() && GoalToAttack(&gx, &gz))
        c.Sprite(uiSprites_, goalPostName, goalPostFrame, 506 + MinimapX(gx), 116 + MinimapY(gz),
                 IHudCanvas::Way::Scaled);
}

void KUI_Soccer::DrawResultSides(IHudCanvas& c) {
    c.Sprite(uiSprites_, "team_panel", 1, 70, 275, IHudCanvas::Way::Scaled);
    c.Sprite(uiSprites_, "team_panel", 2, 570, 275, IHudCanvas::Way::Scaled);
    const int columnX[2] = {25, 525};
    int y[2] = {200, 200};
    for (const GoalLogEntry& g : scene_->goalLog) {
        if (g.car == 255 || g.side > 1) continue;
        const int side = static_cast<int>(g.side);
        // The scorer's own team's colour: an own goal shows the other side's.
        const bool red = side == 0 ? g.ownTeamGoal == 1 : g.ownTeamGoal == 0;
        const u32 colour = red ? kRed : kBlue;
        DrawOutlinedText(c, columnX[side], y[side], g.name, colour);
        y[side] += 20;
        // An own goal takes a second line: logged first on a side, it puts the name at 200 and the
        // notice at 220, and the next scorer goes to 240.
        if (!g.ownTeamGoal) {
            DrawOutlinedText(c, columnX[side], y[side], scene_->Ctx().Text("PD_SUICIDE_GOAL_IN"), colour);
            y[side] += 20;
        }
    }
}
