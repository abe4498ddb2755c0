#pragma once
// The in-race display (id 130, "ui"): what the rest of the race calls of it.
// This is the base the in-race display builds on: it keeps the own car link,
// the chat lines (each posted line is also written to the trace as a `line`
// event), the lap notice, the level change and the emoticon panel flag, and
// draws nothing yet. The countdown, gauges, rank list, result screens and
// the soccer and battle displays (KUI_Soccer, KUI_Battle) derive from it.
#include "client/services/RaceServices.h"
#include "engine/objects/KObject.h"

class CGameScene;
class KCar;

class KUI : public KObject {
    K_DECLARE_CLASS(KUI)

public:
    static constexpr int kChatLines = 6;
    static KObject* CreateObject();

    void SetScene(CGameScene* scene) { scene_ = scene; }
    void Update(float dt) override;
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    virtual void SetMyCar(KCar* car) { myCar_ = car; }
    KCar* MyCar() const { return myCar_; }
    // Posts a line; the oldest goes when all are used.
    virtual void AddChatLine(const ChatLine& line);
    int ChatLineCount() const { return lineCount_; }
    const ChatLine& ChatLineAt(int i) const { return lines_[i]; }
    virtual void ShowLapNotice(int show, int crossings) {
        lapNotice_ = show;
        lapCrossings_ = crossings;
    }
    int LapNoticeCrossings() const { return lapCrossings_; }
    virtual void DrawTopPlayers(KViewport* v) {}

    s32 levelChange = -1;  // 0 level up, 1 level down, -1 none
    u8 emoticonPanelShown = 0;

protected:
    CGameScene* scene_ = nullptr;
    KCar* myCar_ = nullptr;
    ChatLine lines_[kChatLines];
    int lineCount_ = 0;
    int lapNotice_ = 0;
    int lapCrossings_ = 0;
};
