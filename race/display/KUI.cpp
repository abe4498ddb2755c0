/*
 * Runs the in-race display for one car: chat input, animated notices and the panels drawn over the
 * race view. Update advances the clocks and frame numbers, and the drawing methods read them
 * without changing them. Render wraps the viewport in a canvas and hands it to Paint, which picks
 * the result view or the running panels. Update and Paint check for a car, and Paint for a manager
 * too, before calling helpers that use them unchecked, so those helpers should be entered through
 * these two.
 */
#include "race/display/KUI.h"

#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/util/Saturate.h"
#include "platform/Cp949.h"
#include "platform/Trace.h"
#include "race/car/KCar.h"
#include "race/display/HudCanvas.h"
#include "race/history/CHistoryBuffer.h"
#include "race/input/CInputDevice.h"
#include "race/items/KEmoticon.h"
#include "race/items/KItem.h"
#include "race/protocol/GameProtocol.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KUI, KObject, &KUI::CreateObject);

KObject* KUI::CreateObject() { return new (std::nothrow) KUI(); }

namespace {

constexpr u32 kWhite = 0xFFFFFF;

bool Boosting(u8 state) { return state == 26 || state == 27 || state == 28; }

}  // namespace

KUI::KUI() { Reset(); }

CClientManager* KUI::Manager() const { return scene_ ? &scene_->Manager() : nullptr; }

bool KUI::SpectatorRoom() const {
    const CClientManager* m = Manager();
    return m && (m->observer || m->observerPresent);
}

bool KUI::Create(const char* params) {
    // The scene must be set before Create, or the sprite archives are not fetched. The chat is
    // closed, emptied and released here so that no input left from before stays open.
    if (CClientManager* m = Manager()) {
        uiSprites_ = m->uiArchive;
        itemSprites_ = m->itemArchive;
        m->raceChatOpen = 0;
        scene_->Ctx().ClearChat();
        scene_->Ctx().ReleaseChat();
    }
    chatList.SetArea(15, 130, 300, 310);
    return KObject::Create(params);
}

void KUI::Reset() {
    resultShown = lapNoticeActive = leaveSent = 0;
    levelChange = -1;
    speedGaugeMax = 0;
    lapNoticeFrame = myPosFrame = reverseFrame = signalSecond = bannerFrame = 0;
    lapNoticeClock = finishClock = bannerClock = myPosClock = reverseClock = 0.0f;
    emoticonPanelShown = 0;
}

void KUI::SetMyCar(KCar* car) {
    car_ = car;
    // The top of the speed gauge comes from this car's record, so it has to be set again whenever
    // the car changes. A null car leaves the old value.
    if (car) speedGaugeMax = static_cast<s32>(static_cast<double>(car->CarRecord().maxSpeed) * 0.0012);
}

void KUI::ShowLapNotice(u8 show, int lap) {
    lapNoticeActive = show;
    // Only laps 2 and 3 choose an animation; another lap shows the name chosen before. Clock and
    // frame need no reset after a notice that played out, as StepAnimation leaves both at 0.
    if (!show) return;
    if (lap == 2) std::snprintf(lapNoticeName, sizeof lapNoticeName, "%s", "game_2left_lap");
    if (lap == 3) std::snprintf(lapNoticeName, sizeof lapNoticeName, "%s", "game_final_lap");
}

void KUI::AddChatLine(const ChatLine& posted) {
    ChatLine line = posted;
    // The text is terminated by force, since the comparison and the trace below both read up to
    // the zero.
    line.text[sizeof line.text - 1] = 0;
    const int n = chatList.Count();
    if (n >= 2 && plat::Cp949CaseEqual(line.text, chatList.Slot(n - 1).text)) return;
    chatList.AddLine(line, n);
    plat::trace::Line(line.text);
}

// ---- update ----

KUI::Step KUI::StepAnimation(KSprite* archive, const char* name, float& clock, int& frame, float dt, bool loop) {
    KSpriteAnimation* a = archive ? archive->FindAnimation(name) : nullptr;
    // With no archive, no such animation or no frames, clock and frame stay as they were.
    if (!a || a->frameCount <= 0 || a->frames.empty()) return Step::Missing;
    clock += dt;
    if (frame < 0 || frame >= static_cast<int>(a->frames.size())) frame = 0;
    // A frame's value is its duration in milliseconds. With 100 ms, a clock at 0.09 and a step of
    // 0.04, d is 0.03 and carries over into the next frame. One call moves on by one frame at
    // most, so a long step is caught up over later calls.
    const float d = clock - static_cast<float>(a->frames[static_cast<std::size_t>(frame)].value) * 0.001f;
    if (!(d > 0.0f)) return Step::Running;
    clock = d;
    if (frame >= a->frameCount - 1) {
        // The end clears clock and frame, ready for another run. Without loop the caller must stop
        // on Ended, or the next call starts the animation again.
        clock = 0.0f;
        frame = 0;
        return loop ? Step::Running : Step::Ended;
    }
    ++frame;
    return Step::Running;
}

// Ruling: each of the four banners adds the step to its own clock before the
// stepping, which adds it again, and all four alike. That extra addition is
// theirs alone (no other animation has it), the game's archives were timed
// against the banners as they then play, and taking it for some banners and
// not for others would play equal archives at different speeds.
KUI::Step KUI::StepBanner(KSprite* archive, const char* name, float& clock, int& frame, float dt) {
    clock += dt;
    return StepAnimation(archive, name, clock, frame, dt, false);
}

void KUI::Update(float dt) {
    if (!car_) return;
    UpdateChatInput(dt);
    UpdateStartSignal(dt);
    UpdateFinish(dt);
    UpdateLapNotice(dt);
    UpdateReverseWarning(dt);
    UpdateMinimapBlink(dt);
}

void KUI::UpdateChatInput(float dt) {
    chatCursorClock += dt;
    CClientManager* m = Manager();
    // The input device is looked up only with a manager, so a non-null device also proves that m
    // is valid below.
    CInputDevice* in = m ? scene_->Ctx().input : nullptr;
    if (in && in->GetKeyState(kEnterKey) == 2) {
        const RaceContext& ctx = scene_->Ctx();
        if (!m->raceChatOpen) {
            ctx.FocusChat();
        } else {
            // At most 48 bytes, cut at a character boundary.
            char typed[kTypedBytes];
            const char* text = ctx.ChatText();
            const std::size_t n = plat::Cp949FitLength(text, sizeof typed - 1);
            // The text is copied out before it is processed and the chat cleared, so the handler
            // works on its own buffer. The length leaves room for the final zero.
            std::memcpy(typed, text, n);
            typed[n] = 0;
            if (CTitleManager* t = ctx.Title()) t->ProcessChatInput(typed);
            ctx.ClearChat();
            // The keyboard is the car's again.
            ctx.ReleaseChat();
        }
        m->raceChatOpen = m->raceChatOpen ? 0 : 1;
    }
    // The lines age whether or not the input is open.
    chatList.Tick(dt);
}

void KUI::UpdateLapNotice(float dt) {
    if (!lapNoticeActive) return;
    if (StepAnimation(uiSprites_, lapNoticeName, lapNoticeClock, lapNoticeFrame, dt, false) == Step::Ended)
        lapNoticeActive = 0;
}

void KUI::UpdateReverseWarning(float dt) {
    if (!car_->WrongWay()) return;
    const CClientManager* m = Manager();
    if (m && m->observer && m->watchedCar == 255) return;
    StepAnimation(uiSprites_, "game_reverse", reverseClock, reverseFrame, dt, true);
    // Tested after the stepping, so the sound is requested on each update that leaves the warning
    // on its first frame, and only while carStateReportOn is 1.
    if (reverseFrame == 0 && m && m->carStateReportOn == 1)
        scene_->Ctx().PlayEffect("ui_reverse", "ui_reverse.wav", 0, 1.0f);
}

void KUI::UpdateMinimapBlink(float dt) { StepAnimation(uiSprites_, "minimap_my_pos", myPosClock, myPosFrame, dt, true); }

// ---- drawing primitives ----

void KUI::DrawOutlinedText(IHudCanvas& c, int x, int y, const char* text, u32 colour) {
    if (text) c.Text(x, y, text, colour, 14, IHudCanvas::kOutline4);
}

void KUI::DrawNumber(IHudCanvas& c, int value, int digits, const char* animation, int spacing, int x, int y,
                     u8 zeroPad) const {
    char text[24];
    // The value is widened first because the smallest int has no positive counterpart of its own
    // type. The sign is not drawn.
    const int n = std::snprintf(text, sizeof text, "%lld", std::llabs(static_cast<long long>(value)));
    // Digits are placed from the right: 42 in four places puts 2 in place 3 and 4 in place 2, and
    // the rest are zeros or blank. A number too long for its places loses its leading digits.
    for (int place = digits - 1, k = n - 1; place >= 0; --place, --k) {
        const int digit = k >= 0 ? text[k] - '0' : (zeroPad ? 0 : -1);
        if (digit >= 0) c.Sprite(uiSprites_, animation, digit, x + spacing * place, y, IHudCanvas::Way::Scaled);
    }
}

void KUI::FormatClock(char out[kClockText], float seconds, int extraHundredths) {
    int minutes = 0, whole = 0, hundredths = 0;
    // A negative time, such as the clock before the start, shows as all zeros.
    if (seconds >= 0.0f) {
        minutes = static_cast<int>(seconds * 0.016666668f);
        whole = static_cast<int>(std::fmod(seconds, 60.0f));
        // The extra hundredths can overflow into seconds and minutes: 59.50 seconds with 60 extra
        // makes 110 hundredths, which becomes 1 minute, 0 seconds and 10.
        hundredths = static_cast<int>((seconds - std::trunc(seconds)) * 100.0f) + extraHundredths;
        if (hundredths >= 100) {
            hundredths %= 100;
            if (++whole >= 60) {
                whole %= 60;
                ++minutes;
            }
        }
    }
    // The text has two places a field: a longer race shows its longest time.
    if (minutes >= 100) {
        minutes = 99;
        whole = 59;
        hundredths = 99;
    }
    std::snprintf(out, kClockText, "%.2d'%.2d\"%.2d", minutes, whole, hundredths);
}

void KUI::DrawClockText(IHudCanvas& c, const char* text, int x, int y, int step, int gap2, int gap5, bool scaled,
                        const char* animation) const {
    const IHudCanvas::Way way = scaled ? IHudCanvas::Way::Scaled : IHudCanvas::Way::Plain;
    // Characters 2 and 5 are the separators. They are not drawn but only move x by their gap, and
    // each digit is also its frame number.
    for (int i = 0; text[i] && i < 8; ++i) {
        if (i == 2) {
            x += gap2;
        } else if (i == 5) {
            x += gap5;
        } else {
            c.Sprite(uiSprites_, animation, text[i] - '0', x, y, way);
            x += step;
        }
    }
}

int KUI::CountdownSecond(u32 frame) {
    // The float 0.04 lies just under its decimal value and the product is cut, so frame 25 still
    // gives 0 and frame 26 is the first to give 1.
    return static_cast<int>(static_cast<double>(frame) * static_cast<double>(0.04f));
}

// ---- render ----

void KUI::Render(KViewport* v) {
    ViewportCanvas c(v);
    Paint(c);
}

void KUI::DrawTopPlayers(KViewport* v) {
    ViewportCanvas c(v);
    DrawTopPlayers(c);
}

void KUI::Paint(IHudCanvas& c) {
    CClientManager* m = Manager();
    if (!car_ || !m) return;
    DrawSpectatorBadge(c);
    // Once the results are in they replace the running panels; the chat is painted after either,
    // so it lies on top.
    if (scene_->resultsReceived)
        DrawResult(c);
    else
        DrawPanels(c);
    // Spectators see no chat.
    if (m->observer) return;
    if (m->raceChatOpen) DrawChatInput(c);
    chatList.Draw(c);
}

void KUI::DrawPanels(IHudCanvas& c) {
    DrawDashboard(c);
    DrawLapPanel(c);
    DrawRankPanel(c);
    DrawItemPanel(c);
    DrawClock(c);
    DrawMinimap(c);
    DrawSignal(c);
    DrawReverseWarning(c);
    DrawLapNotice(c);
    DrawEmoticonPanel(c);
}

void KUI::DrawSpectatorBadge(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    if (!m.observer || m.frameNumber <= 250) return;
    // Team rooms pick the badge by side, other rooms by car id.
    const int frame = m.room.teamMode ? (car_->Player().team != 0 ? 1 : 0) : car_->Id();
    c.Sprite(m.objectArchive, "bg_player", frame, 307, 297, IHudCanvas::Way::Plain);
    DrawOutlinedText(c, 318, 307, car_->Name(), kWhite);
}

void KUI::DrawDashboard(IHudCanvas& c) {
    c.Sprite(uiSprites_, "panel_dashboard", 0, 480, 362, IHudCanvas::Way::Plain);
    const CHistoryBuffer* h = scene_->Ctx().history;
    const FrameRecord* r = h ? h->FindFrame(Manager()->frameNumber) : nullptr;
    if (!r) return;
    const CarFrameState& s = r->car[car_->Id() & 7];
    // Only the motion across the ground counts, not the vertical speed. The velocity is taken from
    // the history record of the current frame; without one the panel stays empty.
    float speed = std::sqrt(s.vx * s.vx + s.vz * s.vz) * 0.06f;
    if (speed > static_cast<float>(speedGaugeMax)) speed = static_cast<float>(speedGaugeMax);
    if (speed < 0.0f || std::fabs(speed) < 0.00001f) speed = 0.0f;
    // The bar has frames 0 to 20: a speed of 75 with a gauge top of 150 gives 10. A gauge top of 0
    // skips the division.
    int bar = speedGaugeMax ? SaturatedInt(speed * 20.0f / static_cast<float>(speedGaugeMax)) : 0;
    if (bar > 20) bar = 20;
    c.Sprite(uiSprites_, "panel_dashboard_bar", bar, 480, 362, IHudCanvas::Way::Plain);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.3d", SaturatedInt(speed));
    // The first three characters are drawn, so the reading is right only while the gauge top stays
    // below 1000.
    for (int i = 0; i < 3; ++i)
        c.Sprite(uiSprites_, "font_dashboard", digits[i] - '0', 548 + 15 * i, 420, IHudCanvas::Way::Plain);
}

void KUI::DrawLapPanel(IHudCanvas& c) {
    c.Sprite(uiSprites_, "panel_lap", 0, 10, 350, IHudCanvas::Way::Plain);
    const s32 lap = car_->LapsCounted();
    // The lap shown is held within 1 to 3, so a car that has not yet counted a lap shows 1 and one
    // past the last still shows 3.
    c.Sprite(uiSprites_, "font_lap", lap <= 0 ? 1 : (lap >= 4 ? 3 : lap), 75, 370, IHudCanvas::Way::Plain);
    c.Sprite(uiSprites_, "font_lap", 3, 107, 370, IHudCanvas::Way::Plain);
}

void KUI::DrawRankPanel(IHudCanvas& c) {
    c.Sprite(uiSprites_, "panel_rank", 0, 10, 10, IHudCanvas::Way::Plain);
    c.Sprite(uiSprites_, "panel_myrank", 0, 280, 10, IHudCanvas::Way::Plain);
    const bool spectators = SpectatorRoom();
    // All eight ranks are walked to find this car's own place, though names are printed only for
    // the first three.
    for (int k = 0; k < 8; ++k) {
        KCar* car = scene_->GetCarAtRank(k + 1);
        if (!car) continue;
        if (k < 3) {
            if (spectators && car->Id() == 7) continue;
            DrawOutlinedText(c, 75, 24 + 36 * k, car->Name(), kWhite);
        }
        if (car->Id() == car_->Id()) c.Sprite(uiSprites_, "font_rank", k, 310, 40, IHudCanvas::Way::Plain);
    }
}

void KUI::DrawItemPanel(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    c.Sprite(uiSprites_, "panel_item", 0, 10, 401, IHudCanvas::Way::Plain);
    for (int j = 0; j < 4; ++j) {
        const int x = 37 + 53 * j;
        KObject* o = scene_->FindObject(raceid::ItemId(car_->Id() & 7, j));
        if (!o || !o->IsKindOf(&KItem::classRecord)) continue;
        const KItem* item = static_cast<const KItem*>(o);
        // The icon follows the item object in the scene, while the cover further down follows the
        // car's slot array.
        if (item->ItemType() != KItem::kIdle) {
            char name[16];
            std::snprintf(name, sizeof name, "item_%d", static_cast<int>(item->ItemType()));
            c.Sprite(itemSprites_, name, item->State() ? 1 : 0, x, 431, IHudCanvas::Way::Plain);
        }
        if (!scene_->Rules().shopItems) continue;
        // Item kind 1 covers every slot. Otherwise a filled slot is covered unless the room's set
        // lists its type with a non-zero first value, so an unlisted type stays covered. An empty
        // slot gets no cover.
        bool covered = m.room.itemKind == 1;
        const u8 type = car_->Slots().item[j];
        if (!covered && type != KItemSlots::kEmpty) {
            covered = true;
            for (const auto& pair : m.room.itemSet) {
                if (pair[1] != type) continue;
                covered = pair[0] == 0;
                break;
            }
        }
        if (covered) c.Sprite(uiSprites_, "panel_item", 1, x, 431, IHudCanvas::Way::Plain);
    }
    const float g = ItemGauge();
    // Written as a negation so that a NaN, which a cool-down of 0 can give, also draws no gauge.
    if (!(g > 0.0f)) return;
    c.Sprite(uiSprites_, "game_itemdelay", 0, 9, 462, IHudCanvas::Way::Plain);
    // Source and destination share the width, so the bar is cut off and not squeezed: g of 0.5
    // shows 92 pixels, from x 47 to 139.
    const int w = static_cast<int>(g * 184.0f);
    const int src[4] = {0, 0, w, 8};
    const int dst[4] = {47, 464, 47 + w, 472};
    c.Clipped(uiSprites_, "game_itemdelaygage", 0, src, dst);
}

float KUI::ItemGauge() const {
    // While boosting the gauge drains over 3 seconds of the boost timer, so 1.5 gives 0.5. In
    // other states it drains as the item clock approaches the cool-down.
    if (Boosting(car_->State())) return (3.0f - car_->BoostTimer()) / 3.0f;
    const float coolDown = scene_->Rules().itemCoolDown;
    const CInputDevice* in = scene_->Ctx().input;
    // Without an input device the clock counts as run out, which gives 0 and hides the gauge.
    return (coolDown - (in ? in->ItemClock() : coolDown)) / coolDown;
}

void KUI::DrawClock(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    c.Sprite(uiSprites_, "panel_time", 0, 465, 10, IHudCanvas::Way::Plain);
    // The clock starts 9 seconds after the start time: 84500 ms gives 75.5 and the text 01'15"50.
    const float t = static_cast<float>(m.LastStepTime() - m.StartTime()) * 0.001f - 9.0f;
    char text[kClockText];
    FormatClock(text, t, 0);
    DrawClockText(c, text, 480, 48, 14, 20, 16, false);
}

int KUI::MinimapX(float x) {
    // World x 0 lands 64 pixels into the picture, and 1500 becomes 1124, then 70. The inner
    // conversion cuts the fraction before the division by 16, so the markers move in whole steps
    // of that finer grid.
    return SaturatedInt(static_cast<float>(SaturatedInt(x * 0.06666667f + 1024.0f)) / 16.0f);
}

int KUI::MinimapY(float z) {
    // The sign is turned because screen y grows downwards: z 1500 gives 924, then 57.
    return SaturatedInt(static_cast<float>(SaturatedInt(1024.0f - z * 0.06666667f)) / 16.0f);
}

void KUI::DrawMinimap(IHudCanvas& c) {
    const CClientManager& m = *Manager();
    c.Minimap(scene_->Map(), 506, 116);
    const CHistoryBuffer* h = scene_->Ctx().history;
    const FrameRecord* r = h ? h->FindFrame(m.frameNumber) : nullptr;
    if (!r) return;
    auto px = MinimapX;
    auto py = MinimapY;
    const bool team = m.room.teamMode != 0;
    auto teamMarker = [](const KCar* car) {
        // A present car may have no object in the scene; it then gets the first side's marker.
        return car && car->Player().team == 1 ? "minimap_team_pos_b" : "minimap_team_pos_a";
    };
    const int own = car_->Id() & 7;
    for (int k = 0; k < 8; ++k) {
        if (!m.carPresent[k] || k == own) continue;
        const CarFrameState& s = r->car[k];
        const int x = 506 + px(s.x), y = 116 + py(s.z);
        if (!team)
            c.Sprite(uiSprites_, "minimap_enemy_pos", 0, x, y, IHudCanvas::Way::Scaled);
        else
            c.Sprite(uiSprites_, teamMarker(scene_->FindCar(static_cast<u8>(k))), 2, x, y, IHudCanvas::Way::Scaled);
    }
    if (!m.carPresent[own]) return;
    const CarFrameState& s = r->car[own];
    // The own marker is drawn last, so it lies over the others, and it alone uses the blinking
    // frame.
    c.Sprite(uiSprites_, team ? teamMarker(car_) : "minimap_my_pos", myPosFrame, 506 + px(s.x), 116 + py(s.z),
             IHudCanvas::Way::Scaled);
}

void KUI::DrawReverseWarning(IHudCanvas& c) {
    if (car_->WrongWay()) c.Sprite(uiSprites_, "game_reverse", reverseFrame, 230, 200, IHudCanvas::Way::Plain);
}

void KUI::DrawLapNotice(IHudCanvas& c) {
    if (lapNoticeActive) c.Sprite(uiSprites_, lapNoticeName, lapNoticeFrame, 100, 230, IHudCanvas::Way::Scaled);
}

void KUI::DrawEmoticonPanel(IHudCanvas& c) {
    if (!emoticonPanelShown) return;
    CTitleManager* title = scene_->Ctx().Title();
    KSprite* keys = title ? title->lobbySprite : nullptr;
    int n = 0;
    for (int j = 0; j < 10; ++j) {
        KObject* o = scene_->FindObject(raceid::EmoticonId(car_->Id() & 7, j));
        if (!o || o->GetRuntimeClass() != &KEmoticon::classRecord) continue;
        const KEmoticon* e = static_cast<const KEmoticon*>(o);
        if (e->Type() == KEmoticon::kNone) continue;
        // Filled slots close up to the left by n, while the key picture keeps the slot number j,
        // so each picture still shows the key of its slot.
        const int x = 30 + 35 * n;
        c.Sprite(uiSprites_, "panel_emotion", 0, x, 160, IHudCanvas::Way::Scaled);
        c.Sprite(e->Image(), "shop", 0, x, 160, IHudCanvas::Way::Scaled, 0.8f);
        c.Sprite(keys, "key", j, x - 20, 135, IHudCanvas::Way::Scaled, 0.8f);
        ++n;
    }
}

void KUI::DrawChatInput(IHudCanvas& c) {
    c.Sprite(uiSprites_, "game_chat_icon", 0, 27, 210, IHudCanvas::Way::Plain);
    // The caret shows in the second half of each cycle of about 0.83 seconds, 1 divided by 1.2.
    const float blink = chatCursorClock * 1.2f;
    const char* typed = scene_->Ctx().ChatText();
    // The syllable the input method is composing shows where it is typed,
    // underlined, the caret after it.
    const char* composing = scene_->Ctx().ChatComposition();
    char line[64];
    std::snprintf(line, sizeof line, "%s%s%s", typed, composing, blink - std::trunc(blink) > 0.5f ? "_" : "");
    DrawOutlinedText(c, 45, 210, line, kWhite);
    if (!*composing) return;
    char both[64];
    std::snprintf(both, sizeof both, "%s%s", typed, composing);
    // The underline runs between the widths of the text without and with the composed part. Both
    // are measured at size 14, the size DrawOutlinedText uses; a canvas that measures nothing
    // gives equal widths and no line.
    const plat::Size before = c.TextExtent(typed, 14), after = c.TextExtent(both, 14);
    if (after.cx <= before.cx) return;
    const int y = 210 + after.cy;
    c.Line(45 + before.cx, y, 45 + after.cx - 1, y, kWhite);
    // Its outline, as the text's: it shows on a bright road too.
    c.Line(45 + before.cx, y + 1, 45 + after.cx - 1, y + 1, 0x000000);
}

void KUI::DrawTopPlayers(IHudCanvas& c) {
    const CClientManager* m = Manager();
    if (!m) return;
    int n = 0;
    // Ids 0 to 6 are listed, and n counts only cars found, so a missing id leaves no gap between
    // the rows.
    for (u8 id = 0; id < 7; ++id) {
        const KCar* car = scene_->FindCar(id);
        if (!car) continue;
        const int y = 166 + 37 * n;
        // The signed cast turns a team of 255 into frame -1.
        const int frame = m->room.teamMode ? static_cast<s8>(car->Player().team) : id;
        c.Sprite(m->objectArchive, "top_player", frame, 508, y, IHudCanvas::Way::Scaled);
        DrawOutlinedText(c, 531, y - 6, car->Name(), kWhite);
        c.Sprite(m->objectArchive, "font_L", scene_->GetRankOfCar(id) - 1, 479, y, IHudCanvas::Way::Scaled);
        ++n;
    }
}

const char* KUI::TakeShotTag() {
    const CClientManager* m = Manager();
    if (!m || !car_) return nullptr;
    // The order fixes each moment's bit in shotsTaken_, and the first one due and not yet taken
    // wins.
    const ShotMoment moments[] = {
        {"countdown", !scene_->resultsReceived && m->frameNumber >= 230 && m->frameNumber < 250},
        {"race", !scene_->resultsReceived && m->frameNumber >= 300},
        {"banner", scene_->resultsReceived && !resultShown && finishClock > 0.3f},
        {"results", scene_->resultsReceived && resultShown && finishClock > 7.5f},
    };
    return TakeShot(moments, 4);
}

const char* KUI::TakeShot(const ShotMoment* moments, int count) {
    // The mask is one byte, so at most eight moments can be told apart. The bit is set before the
    // tag is returned, so a tag is handed out once however long its moment lasts.
    for (int i = 0; i < count && i < 8; ++i) {
        const u8 bit = static_cast<u8>(1u << i);
        if (!moments[i].now || (shotsTaken_ & bit)) continue;
        shotsTaken_ |= bit;
        return moments[i].tag;
    }
    return nullptr;
}
