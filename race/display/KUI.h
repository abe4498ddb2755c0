#pragma once
// The in-race display (id 130, "ui"): the head-up layer drawn over the race
// view, last of every object. It shows the data of one car (`car`: the own
// car, or the watched car of a spectator; null freezes it): speed dashboard,
// lap, race clock, rank names, item slots with their covers and the item
// cool-down gauge, minimap markers, start lights, wrong-way and lap notices,
// the emoticon panel, the chat input line and the timed chat lines
// (KChatList), and for spectators a badge and the top-view list. Once the
// standings have arrived the panels give way to the finish banner by place,
// then the sliding result table (or the team result), and LeaveRace goes out
// once, 12 s after the standings (18 s in team rooms).
//
// It reads the race through its scene (the client manager's values, the
// ranks and results, the objects by id, the history frame of the current
// frame) and draws through an IHudCanvas, so the display's positions can be
// checked by recording the calls. It owns only its chat list; the archives
// belong to the client manager, the pictures of the emoticons to the cache.
//
// Enter opens the race chat (the race page's hidden edit takes the focus);
// the next Enter hands at most 48 bytes, cut at a character boundary, to the
// title manager's ProcessChatInput, as every typed line goes. The input
// line shows the edit's text and the input method's composition at its
// caret, underlined.
//
// Every posted chat line is written to the trace as a `line` event when it
// is shown (a repeat of the newest line is dropped and not traced).
//
// Extension points (the soccer and battle displays derive from it): the
// virtual slots below, Paint (the whole layer) and the drawing primitives.
#include "client/services/RaceServices.h"
#include "engine/objects/KObject.h"
#include "race/display/KChatList.h"

class CGameScene;
class CClientManager;
class IHudCanvas;
class KCar;
class KSprite;
struct ResultEntry;

class KUI : public KObject {
    K_DECLARE_CLASS(KUI)

public:
    static constexpr u8 kEnterKey = 0x1C;
    static constexpr int kTypedBytes = 49;  // at most 48 typed bytes go to the chat
    static KObject* CreateObject();

    KUI();
    ~KUI() override = default;

    void SetScene(CGameScene* scene) { scene_ = scene; }
    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override;
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    // ---- the slots (the order of the display's class) ----
    void DrawTopPlayers(KViewport* v);
    virtual void DrawTopPlayers(IHudCanvas& c);
    virtual void UpdateFinish(float dt);
    virtual void UpdateMinimapBlink(float dt);
    virtual void UpdateStartSignal(float dt);
    virtual void SetMyCar(KCar* car);
    virtual void DrawResult(IHudCanvas& c);
    virtual void DrawMinimap(IHudCanvas& c);
    virtual void DrawSignal(IHudCanvas& c);
    virtual void DrawClock(IHudCanvas& c);
    virtual void DrawItemPanel(IHudCanvas& c);
    virtual void DrawDashboard(IHudCanvas& c);

    // The whole layer in its drawing order (Render draws it on the viewport).
    virtual void Paint(IHudCanvas& c);

    // ---- what the rest of the race calls ----
    KCar* MyCar() const { return car_; }
    void AddChatLine(const ChatLine& line);
    int ChatLineCount() const { return chatList.Count(); }
    void ShowLapNotice(u8 show, int lap);

    // ---- drawing primitives (shared with the soccer and battle displays) ----
    // |value| right-aligned in `digits` places of `spacing` pixels (zero-padded
    // or empty on the left; only the last `digits` digits of a longer number).
    void DrawNumber(IHudCanvas& c, int value, int digits, const char* animation, int spacing, int x, int y,
                    u8 zeroPad) const;
    // Black at the four neighbours, then the colour; the 14-pixel font (one
    // call of the canvas, style kOutline4).
    static void DrawOutlinedText(IHudCanvas& c, int x, int y, const char* text, u32 colour);
    // The "%0.2d'%0.2d\"%0.2d" clock text of a time in seconds (below 0 all
    // zeros, 100 minutes and more 99'59"99); hundredths are added to the
    // fraction's, carrying into the seconds and minutes.
    static constexpr int kClockText = 40;
    static void FormatClock(char out[kClockText], float seconds, int extraHundredths);
    // The walk of a clock text in "font_lap" digits: characters 2 and 5 are
    // separators that move x by `gap2` and `gap5` without drawing; digits
    // move it by `step`. scaled: scaled draws, else plain ones.
    void DrawClockText(IHudCanvas& c, const char* text, int x, int y, int step, int gap2, int gap5, bool scaled,
                       const char* animation = "font_lap") const;
    // The minimap's pixel of a world point, from the minimap's corner.
    static int MinimapX(float x);
    static int MinimapY(float z);

    // The sprite stepping of the lap notice, wrong way, blink and banner.
    enum class Step : u8 { Running, Ended, Missing };
    static Step StepAnimation(KSprite* archive, const char* name, float& clock, int& frame, float dt, bool loop);
    // The banners (the finish banner, the goal banner, the match-end banner
    // and "battle_ready") are played once with their clock moved by the
    // step before the stepping moves it again: they run at twice the frame
    // times of their archive.
    static Step StepBanner(KSprite* archive, const char* name, float& clock, int& frame, float dt);

    // ---- fields (the display's record) ----
    u8 resultShown = 0;
    u8 lapNoticeActive = 0;
    u8 leaveSent = 0;
    char lapNoticeName[32] = {};
    s32 levelChange = -1;  // 0 level up, 1 level down, -1 none
    s32 speedGaugeMax = 0;
    s32 lapNoticeFrame = 0;
    s32 myPosFrame = 0;
    s32 reverseFrame = 0;
    s32 signalSecond = 0;
    s32 bannerFrame = 0;
    float chatCursorClock = 0.0f;
    float lapNoticeClock = 0.0f;
    float finishClock = 0.0f;
    float bannerClock = 0.0f;
    float myPosClock = 0.0f;
    float reverseClock = 0.0f;
    u8 emoticonPanelShown = 0;
    KChatList chatList;

    KSprite* UiSprites() const { return uiSprites_; }
    KSprite* ItemSprites() const { return itemSprites_; }
    // The moment of the race a picture shows, once each (PDROME_SHOTS):
    // "countdown", "race", "banner", "results"; null otherwise.
    virtual const char* TakeShotTag();

protected:
    // The countdown second of a frame: frame x 0.04 with 0.04 as a 32-bit
    // float, in double, so second n begins at frame 25n + 1.
    static int CountdownSecond(u32 frame);

    void UpdateChatInput(float dt);
    // One step of the end banner, played once; at its end (or when the
    // archive lacks it, so the race still ends) the results follow and the
    // banner keeps its last frame.
    void StepEndBanner(const char* banner, float dt);
    // LeaveRace, once, from the first update after seconds since the standings.
    void LeaveOnceAfter(float seconds);
    void UpdateLapNotice(float dt);
    void UpdateReverseWarning(float dt);
    void DrawLapPanel(IHudCanvas& c);
    void DrawRankPanel(IHudCanvas& c);
    void DrawReverseWarning(IHudCanvas& c);
    void DrawLapNotice(IHudCanvas& c);
    void DrawEmoticonPanel(IHudCanvas& c);
    void DrawChatInput(IHudCanvas& c);
    virtual void DrawSpectatorBadge(IHudCanvas& c);
    // The panels of the race under way (Paint, before the standings).
    virtual void DrawPanels(IHudCanvas& c);
    // The item cool-down gauge's fill, 0..1 (above 0: drawn).
    virtual float ItemGauge() const;
    // On the team result panel at x: the own team's outcome (win, loss; with
    // draws, a draw when the winner is neither team) with its experience and
    // money, and a number for each team.
    void DrawTeamOutcome(IHudCanvas& c, int x, const int numbers[2], bool draws);
    // The first moment of the table that is now and not yet pictured.
    struct ShotMoment {
        const char* tag;
        bool now;
    };
    const char* TakeShot(const ShotMoment* moments, int count);
    // Part of the results (KUIResults.cpp).
    void DrawResultTable(IHudCanvas& c);
    void DrawTeamResult(IHudCanvas& c);
    // One row of the result tables; returns false when the entry has no
    // player (no row). leaving: the team screen's exit of the rows.
    bool DrawResultRow(IHudCanvas& c, const ResultEntry& e, int row, int x, int y, bool leaving);
    bool SpectatorRoom() const;
    CClientManager* Manager() const;

    CGameScene* scene_ = nullptr;
    KCar* car_ = nullptr;
    KSprite* uiSprites_ = nullptr;
    KSprite* itemSprites_ = nullptr;
    u8 shotsTaken_ = 0;  // bits of the moments already pictured
};
