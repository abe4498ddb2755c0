#pragma once
// The lobby interface as the race reads it (race/RaceContext.h IRaceRoom):
// the game room page's eight player places (their records and car pictures)
// and the race page's chat edit (page 8). The composition root links it to
// the race's scene with WithRaceRoom; it finds the pages through the main
// frame each time, so it may be made before the pages exist. Without a game
// room page the records are the title manager's room slots and the places
// have no car pictures.
#include "race/RaceContext.h"
#include "race/RaceFactory.h"

class CMainFrame;
class CPlayerSlot;
class CTitleManager;
class CRaceScreen;

class CRaceRoomLink final : public IRaceRoom {
public:
    CRaceRoomLink(CMainFrame* frame, CTitleManager* title) : frame_(frame), title_(title) {}

    const PlayerInfo* SlotRecord(int slot) override;
    KSprite* SlotCarSprite(int slot) override;
    const char* ChatText() override;
    const char* ChatComposition() override;
    void ClearChat() override;
    void FocusChat() override;
    void ReleaseChat() override;

private:
    CRaceScreen* RacePage() const;
    CPlayerSlot* Place(int slot) const;

    CMainFrame* frame_;
    CTitleManager* title_;
};

// The race factory whose scene reads the lobby through a CRaceRoomLink of
// its client manager (which keeps the factory, and so the link, for its life).
RaceFactory WithRaceRoom(RaceFactory factory);
