/*
 * Runs the display of a battle match. Update moves the clocks and picture frames, and the drawing
 * methods only read what it left, so a picture never advances by being drawn. The countdown
 * picture and its sounds follow the frame number, while the markers take their positions from the
 * history record of that same frame. Drawing needs a car, whose team and energy choose the
 * pictures.
 */
#include "race/display/KUI_Battle.h"

#include "client/manager/CClientManager.h"
#include "engine/sound/KSoundManager.h"
#include "race/car/KCar_Battle.h"
#include "race/display/HudCanvas.h"
#include "race/history/CHistoryBuffer.h"
#include "race/input/CInputDevice.h"
#include "race/scene/CGameScene.h"

#include <new>

K_IMPLEMENT_CLASS(KUI_Battle, KUI, &KUI_Battle::CreateObject);

KObject* KUI_Battle::CreateObject() { return new (std::nothrow) KUI_Battle(); }

namespace {
constexpr u32 kWhite = 0xFFFFFF;

// The class test must come before the cast: a null car or one of another class counts as 0 hits.
s32 HitsOf(const KCar* car) {
    return car && car->IsKindOf(&KCar_Battle::classRecord) ? static_cast<const KCar_Battle*>(car)->HitsScored() : 0;
}
}  // namespace

void KUI_Battle::Reset() {
    KUI::Reset();
    readyFrame = 0;
    readyClock = 0.0f;
}

void KUI_Battle::Update(float dt) {
    // Without a car nothing advances, the chat input and the finish clock included.
    if (!car_) return;
    UpdateChatInput(dt);
    UpdateStartSignal(dt);
    UpdateFinish(dt);
    UpdateMinimapBlink(dt);
}

void KUI_Battle::UpdateStartSignal(float dt) {
    const CClientManager& m = *Manager();
    if (m.frameNumber >= 250) return;
    const int second = CountdownSecond(m.frameNumber);
    // This must stand before the test for a new second below, or the picture would be stepped once
    // a second instead of on every update. It runs from frame 201 to 249.
    if (second >= 8) {
        // Played once; the last frame stays.
        const int last = readyFrame;
        if (StepBanner(uiSprites_, "battle_ready", readyClock, readyFrame, dt) == Step::Ended) {
            readyFrame = last;
            readyClock = 0.0f;
        }
    }
    if (second == signalSecond) return;
    signalSecond = second;
    const RaceContext& ctx = scene_->Ctx();
    if (second == 2) ctx.PlayEffect("ui_start_cheer", "ui_start_cheer.mp3", 0, 1.0f);
    if (second == 8) {
        ctx.PlayEffect("ui_battle_ready", "ui_battle_ready.wav", 0, 1.0f);
        if (KSoundManager* s = ctx.Sound()) s->ResumeBgm(1);
    }
}

void KUI_Battle::DrawSignal(IHudCanvas& c) {
    const u32 frame = Manager()->frameNumber;
    // The stepping ends at frame 250, but the picture stays up 25 frames, one second, longer with
    // the frame it had reached.
    if (frame >= 275 || CountdownSecond(frame) < 8) return;
    c.Sprite(uiSprites_, "battle_ready", readyFrame, 320, 220, IHudCanvas::Way::Scaled);
}

// Uses the same window as DrawSignal, frames 201 to 274; change both together, or the kickoff shot
// may lack the picture.
bool KUI_Battle::CountdownPictured() const {
    const u32 frame = Manager()->frameNumber;
    return frame < 275 && CountdownSecond(frame) >= 8;
}

void KUI_Battle::DrawSpectatorBadge(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    if (m.watchedCar == 0xFE) return;
    const KCar* watched = scene_->FindCar(m.watchedCar);
    if (!watched) return;
    c.Sprite(m.objectArchive, "bg_player", watched->Player().team != 0 ? 1 : 0, 307, 297, IHudCanvas::Way::Plain);
    DrawOutlinedText(c, 318, 307, car_->Name(), kWhite);
}

void KUI_Battle::DrawPanels(IHudCanvas& c) {
    DrawItemPanel(c);
    DrawClock(c);
    DrawMinimap(c);
    DrawSignal(c);
    DrawTeamScore(c);
    DrawEmoticonPanel(c);
    DrawEnergy(c);
}

float KUI_Battle::ItemGauge() const {
    const CInputDevice* in = scene_->Ctx().input;
    // An item clock of 1 s fills three quarters, and 4 s or a missing input device gives 0, which
    // is not drawn.
    return (4.0f - (in ? in->ItemClock() : 4.0f)) * 0.25f;
}

void KUI_Battle::DrawEnergy(IHudCanvas& c) {
    // y 500 lies below the screen: the frames' parts place what shows.
    KSprite* battle = Manager()->battleArchive;
    c.Sprite(battle, car_->Player().team == 0 ? "energy_red" : "energy_blue", car_->Energy(), 60, 500,
             IHudCanvas::Way::Scaled);
    c.Sprite(battle, "font", HitsOf(car_), 60, 500, IHudCanvas::Way::Scaled);
}

void KUI_Battle::DrawMinimap(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    c.Minimap(scene_->Map(), 506, 116);
    const CHistoryBuffer* h = scene_->Ctx().history;
    const FrameRecord* r = h ? h->FindFrame(m.frameNumber) : nullptr;
    // Without a record of this frame the map stays, but no markers are drawn.
    if (!r) return;
    const int own = car_->Id() & 7;
    int ownX = 0, ownY = 0;
    for (int k = 0; k < 8; ++k) {
        if (!m.carPresent[k]) continue;
        const int x = 506 + MinimapX(r->car[k].x), y = 116 + MinimapY(r->car[k].z);
        if (k == own) {
            ownX = x;
            ownY = y;
            // The own marker is put off until after the loop, so that it lies over the others.
            continue;
        }
        const KCar* car = scene_->FindCar(static_cast<u8>(k));
        if (!car) continue;
        // Energy serves as the picture number of the marker.
        c.Sprite(uiSprites_, car->Player().team == 0 ? "minimap_battle_pos_a" : "minimap_battle_pos_b", car->Energy(), x,
                 y, IHudCanvas::Way::Scaled);
    }
    // An absent own car never had its position set, and its marker would land at 0, 0.
    if (!m.carPresent[own]) return;
    c.Sprite(uiSprites_, car_->Player().team == 0 ? "minimap_team_pos_a" : "minimap_team_pos_b", myPosFrame, ownX, ownY,
             IHudCanvas::Way::Scaled);
}
