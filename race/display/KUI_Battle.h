#pragma once
// The battle match's display (id 130, "ui"): of the race display it keeps
// the emoticon panel, the item panel (no covers, a 4-second cool-down that no
// boost fills) and the chat; it drops the dashboard, laps, ranks, wrong-way
// warning, lap notices and start lights. It adds the "battle_ready" countdown
// picture with its sound (second 8, shown until frame 274), the match clock
// and team score panel (KUI_Match), the own energy and hit count, minimap
// markers that show every car's energy, a spectator badge of the watched car
// from the start, and the match end without goal lists.
#include "race/display/KUI_Match.h"

class KUI_Battle : public KUI_Match {
    K_DECLARE_CLASS(KUI_Battle)

public:
    static KObject* CreateObject();

    KUI_Battle() { Reset(); }
    void Reset() override;
    void Update(float dt) override;
    void UpdateStartSignal(float dt) override;
    void DrawMinimap(IHudCanvas& c) override;
    void DrawSignal(IHudCanvas& c) override;
    void DrawEnergy(IHudCanvas& c);

    s32 readyFrame = 0;
    float readyClock = 0.0f;

protected:
    void DrawSpectatorBadge(IHudCanvas& c) override;
    void DrawPanels(IHudCanvas& c) override;
    float ItemGauge() const override;
    bool CountdownPictured() const override;
};
