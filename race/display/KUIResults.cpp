// The display's time-driven parts: the ten-second countdown (sounds and start
// lights), and after the standings the finish banner by place, the sliding
// result table, the team result and the one LeaveRace.
#include "race/display/KUI.h"

#include "client/manager/CClientManager.h"
#include "client/title/TitleRecords.h"
#include "engine/graphics/KSprite.h"
#include "engine/sound/KSoundManager.h"
#include "race/car/KCar.h"
#include "race/display/HudCanvas.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 kWhite = 0xFFFFFF;
constexpr int kTableLeft = 81;
const char* const kBanners[] = {"goal_1st", "goal_2nd", "goal_3rd", "goal_4th", "goal_5th", "goal_6th"};

// Turns a place into its banner's name. A place past the counted ones fails first, so place 3 with
// two counted gives goal_failed. The range test keeps the index inside the six names: place 1
// reads entry 0, place 6 entry 5.
const char* BannerOf(s32 place, s32 counted) {
    if (place > counted || place < 1 || place > 6) return "goal_failed";
    return kBanners[place - 1];
}

// A player record that shows a row: the room slot's, when someone holds it.
const PlayerInfo* RowPlayer(const RaceContext& ctx, u8 car) {
    // A missing record and an empty slot both come back as null, so callers need only one test.
    const PlayerInfo* p = ctx.SlotRecord(car);
    return p && p->occupied ? p : nullptr;
}

}  // namespace

// ---- countdown ----

void KUI::UpdateStartSignal(float) {
    // Sounds are tied to the change of second, not to frames: many updates fall in one second, and
    // signalSecond lets just the first through. A second that no update falls in loses its sound.
    // Frame 226 opens second 9, and from frame 250 on nothing happens here.
    const CClientManager& m = *Manager();
    if (m.frameNumber >= 250) return;
    const int second = CountdownSecond(m.frameNumber);
    if (second == signalSecond) return;
    // Stored even for seconds without a sound, because DrawSignal picks its picture from it.
    signalSecond = second;
    const RaceContext& ctx = scene_->Ctx();
    switch (second) {
    case 1: ctx.PlayEffect("ui_start_cheer", "ui_start_cheer.mp3", 0, 1.0f); break;
    case 7:
    case 8: ctx.PlayEffect("ui_ding", "ui_ding.wav", 0, 1.0f); break;
    case 9:
        ctx.PlayEffect("ui_dong", "ui_dong.wav", 0, 1.0f);
        // The music comes back with the last signal, at second 9, the moment from which
        // DrawResultRow counts finish times.
        if (KSoundManager* s = ctx.Sound()) s->ResumeBgm(1);
        break;
    default: break;
    }
}

void KUI::DrawSignal(IHudCanvas& c) {
    // Seconds 5 to 9 map to pictures 0 to 4. The lower bound keeps the picture number from going
    // negative.
    if (Manager()->frameNumber >= 250 || signalSecond < 5) return;
    c.Sprite(uiSprites_, "panel_signal", signalSecond - 5, 480, 100, IHudCanvas::Way::Scaled);
}

// ---- the finish ----

void KUI::StepEndBanner(const char* banner, float dt) {
    // The step may already have changed bannerFrame when it reports the end, so the frame before
    // it is kept to be put back.
    const int last = bannerFrame;
    switch (StepBanner(uiSprites_, banner, bannerClock, bannerFrame, dt)) {
    case Step::Running: break;
    case Step::Ended:
        bannerFrame = last;
        bannerClock = 0.0f;
        resultShown = 1;
        break;
    case Step::Missing:
        bannerClock = 0.0f;
        // Without this, UpdateFinish would return early on every update and never reach
        // LeaveOnceAfter.
        resultShown = 1;
        break;
    }
}

void KUI::LeaveOnceAfter(float seconds) {
    // The delay counts from the arrival of the standings, not from the end of the banner.
    // leaveSent holds back a second request, since the clock stays past the limit.
    if (finishClock > seconds && !leaveSent) {
        scene_->Ctx().SendToGame(ToByte(GameRequest::LeaveRace), nullptr, 0);
        leaveSent = 1;
    }
}

void KUI::UpdateFinish(float dt) {
    // finishClock stays still until the standings arrive. Every time in the result drawing is
    // measured on it, so it must advance on each update after that, during the banner too.
    if (!scene_->resultsReceived) return;
    finishClock += dt;
    const CClientManager& m = *Manager();
    if (!resultShown) {
        const s32 place = scene_->GetResultPlaceOfCar(car_->Id());
        const bool counted = place <= scene_->countedResults;
        if (bannerFrame == 0) {
            if (counted)
                scene_->Ctx().PlayEffect("ui_cheer", "ui_cheer.wav", 0, 1.0f);
            else
                scene_->Ctx().PlayEffect("ui_fail", "ui_fail.wav", 0, 1.0f);
        }
        // The return below holds back LeaveRace while the banner runs, however late the clock is.
        StepEndBanner(BannerOf(place, scene_->countedResults), dt);
        return;
    }
    LeaveOnceAfter(scene_->World().LeaveAfter(m.room.teamMode));
}

void KUI::DrawResult(IHudCanvas& c) {
    if (!scene_->resultsReceived) return;
    if (resultShown) {
        DrawResultTable(c);
        return;
    }
    const s32 place = scene_->GetResultPlaceOfCar(car_->Id());
    // The failure test comes first, in the same order as in BannerOf, so the frame stepped in
    // UpdateFinish belongs to the picture drawn here.
    if (place > scene_->countedResults)
        c.Sprite(uiSprites_, "goal_failed", bannerFrame, 310, 200, IHudCanvas::Way::Plain);
    else if (place == 1)
        c.Sprite(uiSprites_, "goal_1st", bannerFrame, 0, 0, IHudCanvas::Way::Scaled);
    else if (place >= 2 && place <= 6)
        c.Sprite(uiSprites_, kBanners[place - 1], bannerFrame, 310, 200, IHudCanvas::Way::Plain);
}

// row is the number of rows already drawn and serves as the rank picture. The caller must raise
// row and y only on true, or an entry without a player leaves a gap.
bool KUI::DrawResultRow(IHudCanvas& c, const ResultEntry& e, int row, int x, int y, bool leaving) {
    const CClientManager& m = *Manager();
    const RaceContext& ctx = scene_->Ctx();
    const PlayerInfo* p = RowPlayer(ctx, e.car);
    if (!p) return false;
    const bool team = m.room.teamMode != 0;
    c.Sprite(uiSprites_, "game_result_panel", (team || leaving) && p->team == 0 ? 0 : 1, x, y - 12,
             IHudCanvas::Way::Scaled);
    // The rank digit is for counted places; later ones get the failure mark, though their time is
    // still drawn.
    if (scene_->GetResultPlaceOfCar(e.car) <= scene_->countedResults)
        c.Sprite(uiSprites_, "font_rank", row, x + 18, y, IHudCanvas::Way::Scaled);
    else
        c.Sprite(uiSprites_, "game_failed", 0, x + 16, y + 12, IHudCanvas::Way::Scaled);
    // The room's picture of the car; without one, the race's own.
    KSprite* carPicture = ctx.room ? ctx.room->SlotCarSprite(e.car) : nullptr;
    if (!carPicture)
        if (const KCar* car = scene_->FindCar(e.car)) carPicture = car->CarSprite();
    c.Sprite(carPicture, "0", 0, x + 70, y + 15, IHudCanvas::Way::Scaled, 0.6f);
    // The own row blinks once a second.
    const bool own = m.ownCar && m.ownCar->id == e.car;
    // The names are hidden in the first half of each second: at 13.3 s they are missing, at 13.7 s
    // they show. Only the texts blink; the panel and numbers stay.
    if (!own || finishClock - std::trunc(finishClock) > 0.5f) {
        DrawOutlinedText(c, x + 100, y - 1, p->nickname, kWhite);
        DrawOutlinedText(c, x + 100, y + 16, ctx.Text(p->car.nameKey), kWhite);
    }
    char time[kClockText];
    // Frames last 0.04 s and the race clock starts 9 s into them. Finish frame 2725 is 109 s, so
    // 100 s of race; with 3 hundredths the text is 01'40"03.
    FormatClock(time, static_cast<float>(e.finishFrame) * 0.04f - 9.0f, e.hundredths);
    DrawClockText(c, time, x + 170, y + 8, 14, 14, 14, true);
    // DrawNumber shows no sign, so the sign is a picture of its own: -7 is sign frame 1 followed
    // by 07. Zero takes frame 0.
    c.Sprite(uiSprites_, "game_two_operator", e.experience >= 0 ? 0 : 1, x + 315, y + 16, IHudCanvas::Way::Scaled);
    DrawNumber(c, e.experience, 2, "font_lap", 14, x + 324, y + 8, 1);
    // Team rows put the team name where the others show money.
    if (team || leaving) {
        c.Sprite(uiSprites_, "team_name", p->team != 0 ? 1 : 0, x + 435, y + 16, IHudCanvas::Way::Scaled);
    } else {
        c.Sprite(uiSprites_, "game_two_operator", e.money >= 0 ? 0 : 1, x + 363, y + 16, IHudCanvas::Way::Scaled);
        DrawNumber(c, e.money, 4, "font_lap", 15, x + 372, y + 8, 1);
        c.Sprite(uiSprites_, "game_pd", 0, x + 435, y + 13, IHudCanvas::Way::Scaled);
    }
    return true;
}

void KUI::DrawResultTable(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    const bool team = m.room.teamMode != 0;
    // The limit must match the 12 s that DrawTeamResult subtracts, or its exit slide would start
    // partway.
    if (team && finishClock > 12.0f) {
        DrawTeamResult(c);
        return;
    }
    // The table starts 3 s after the standings. If the banner lasts longer, the slides are already
    // under way when the table first shows.
    const float t = finishClock - 3.0f;
    if (t < 0.0f) return;
    // The header crosses from 700 to 318 in a tenth of a second; at t = 0.05 it is at 509.
    const int headerX = t > 0.1f ? 318 : static_cast<int>(700.0f - t * 10.0f * 382.0f);
    c.Sprite(uiSprites_, team ? "team_ranking" : "game_result", 0, headerX, 22, IHudCanvas::Way::Scaled);
    const bool spectators = SpectatorRoom();
    // x outlives the loop on purpose: afterwards it holds the position of the last entry handled,
    // or 700 if there was none.
    int row = 0, y = 52, x = 700, ownY = -1;
    for (int p = 1; p <= 8; ++p) {
        const int k = p - 1;
        const ResultEntry* e = scene_->GetResultEntry(p);
        if (!e || (spectators && e->car == 7)) continue;
        // Each place starts half a second after the one before. The delay follows the place, not
        // the drawn row, so a skipped entry still takes up its half second.
        const float d = t - 0.5f * static_cast<float>(k);
        // 619 is the way from 700 to kTableLeft, covered in half a second: d = 0.25 gives 390, and
        // from d = 0.5 the clamp holds the row at 81.
        x = d > 0.0f ? std::max(kTableLeft, static_cast<int>(700.0f - 2.0f * d * 619.0f)) : 700;
        if (m.ownCar && m.ownCar->id == e->car) ownY = y + 11;
        if (!DrawResultRow(c, *e, row, x, y, false)) continue;
        ++row;
        y += 53;
    }
    // The level mark waits until the last row has arrived. With eight entries that is t = 4, or 7
    // s after the standings.
    if (x <= kTableLeft && (levelChange == 0 || levelChange == 1) && ownY >= 0)
        c.Sprite(uiSprites_, "game_level_updown", levelChange, x + 239, ownY, IHudCanvas::Way::Scaled);
}

void KUI::DrawTeamResult(IHudCanvas& c) {
    const float t = finishClock - 12.0f;
    if (t <= 0.5f) {
        // The rows of the table leave together.
        const int x = std::max(-538, static_cast<int>(81.0f - 1910.0f * t));
        int row = 0, y = 52;
        for (int p = 1; p <= 8; ++p) {
            const ResultEntry* e = scene_->GetResultEntry(p);
            if (!e || !DrawResultRow(c, *e, row, x, y, true)) continue;
            ++row;
            y += 53;
        }
        return;
    }
    const float u = t - 0.5f;
    // The panel slides from 820 to 320 between 12.5 s and 13 s; u = 0.25 puts it at 570.
    const int x = u < 0.5f ? static_cast<int>(820.0f - 2.0f * u * 500.0f) : 320;
    int sums[2] = {0, 0};
    const bool spectators = SpectatorRoom();
    for (int p = 1; p <= 8; ++p) {
        const ResultEntry* e = scene_->GetResultEntry(p);
        if (!e || (spectators && e->car == 7)) continue;
        const PlayerInfo* player = RowPlayer(scene_->Ctx(), e->car);
        // Any team other than 0 is added to the second sum. Entries without a player add nothing.
        if (player) sums[player->team == 0 ? 0 : 1] += e->experience;
    }
    c.Sprite(uiSprites_, "team_panel", 0, x, 275, IHudCanvas::Way::Scaled);
    DrawTeamOutcome(c, x, sums, false);
}

// Positions hang on x, so the outcome slides in together with the panel its caller draws.
void KUI::DrawTeamOutcome(IHudCanvas& c, int x, const int numbers[2], bool draws) {
    const TeamResult& r = scene_->teamResult;
    const u8 ownTeam = car_->Player().team;
    if (ownTeam == 0 || ownTeam == 1) {
        const bool won = ownTeam == r.winner;
        // With draws false, everything but a win counts as a loss. With it true, a winner of 2
        // gives state 2 to both teams.
        const bool drawn = draws && !won && r.winner != 0 && r.winner != 1;
        // A draw shows the winning team's values to both sides.
        const int state = won ? 0 : (drawn ? 2 : 1);
        const int experience = won || drawn ? r.winExperience : r.loseExperience;
        const int money = won || drawn ? r.winMoney : r.loseMoney;
        c.Sprite(uiSprites_, "team_result_state", state, x, 121, IHudCanvas::Way::Scaled);
        c.Sprite(uiSprites_, "game_two_operator", experience >= 0 ? 0 : 1, x + 8, 336, IHudCanvas::Way::Scaled);
        DrawNumber(c, experience, 4, "font_dashboard", 15, x + 32, 327, 0);
        c.Sprite(uiSprites_, "game_two_operator", money >= 0 ? 0 : 1, x + 8, 366, IHudCanvas::Way::Scaled);
        DrawNumber(c, money, 5, "font_dashboard", 15, x + 16, 357, 0);
    }
    // The minus sign is separate because DrawNumber drops it, and sits 40 pixels left of its
    // number: at x = 320 the signs are at 170 and 346, the numbers at 210 and 386.
    const int minusX[2] = {x - 150, x + 26}, numberX[2] = {x - 110, x + 66};
    for (int team = 0; team < 2; ++team) {
        if (numbers[team] < 0) c.Sprite(uiSprites_, "team_result_minus", 0, minusX[team], 265, IHudCanvas::Way::Scaled);
        DrawNumber(c, numbers[team], 2, "team_result_font", 44, numberX[team], 265, 0);
    }
}
