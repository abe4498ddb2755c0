#pragma once
// One of the eight player places of the game room: a button showing the
// slot's state strip (three frames each: normal, pressed, hovered), and for
// an occupied record the player's car with its equipped parts (the first
// ten part slots), level icon, name and the ready or in-the-shop mark. A
// click opens the player's profile: another player's is asked of the server
// (ProfileRequest) and the popup told (IProfilePopupView::SetRequested); the
// own one is shown from the own record when the popup holds none. Nothing
// happens while the profile popup is shown.
//
// Use: the control row is ControlKind::OwnerDrawButton; the room's
// OnInitDialog calls LoadStateBitmaps(rect) once; SetPlayer(&title.roomSlots[i])
// for an occupant, Clear() for an empty place, UpdateStateBitmap() when the
// master, the teams or the player count change. m_nSlotState 1 (a place the
// room's player limit closes) draws nothing. The race set-up reads m_pPlayer.
//
// State strips, by the rules of the room (the master is the record whose
// number is the room's master number):
//   observer flag set and player 7 -> observer;
//   team mode: team 0 red (master: red master), team 1 normal (master:
//   master), else observer;
//   otherwise master -> master, player 7 in a room of fewer than 8 ->
//   observer, else normal.
#include "lobbyui/controls/CStripButton.h"

#include "platform/Geometry.h"

class KSprite;
struct PlayerInfo;

class CPlayerSlot : public CStripButton {
public:
    enum SlotState : int { kEmpty = 0, kClosed = 1, kOccupied = 2 };
    enum Strip : int { kStripEmpty = 0, kStripNormal, kStripRed, kStripRedMaster, kStripMaster, kStripObserver,
                       kStripCount };

    CPlayerSlot();
    ~CPlayerSlot() override;

    void LoadStateBitmaps(int left, int top, int right, int bottom);
    void LoadStateBitmap(const char* path, int strip);
    void SetPlayer(PlayerInfo* player);
    void Clear();
    void UpdateStateBitmap();
    void ApplyPalette();
    void SetPlayerState(u8 state);
    void SelectStateBitmap(int strip);
    void ReleaseStateBitmaps();

    int CurrentStrip() const { return m_nCurrent; }
    KSprite* CarSprite() const { return m_pCarSprite; }
    // The strip frame for an item state: 1 held down, 2 hovered, else 0.
    int FrameFor(unsigned itemState) const;

    void DrawItem(plat::ui::DrawItemInfo& info) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonUp(unsigned mods, plat::Point pt) override;
    bool OnEraseBkgnd(plat::ui::PaintDC& dc) override { return true; }

    PlayerInfo* m_pPlayer = nullptr;
    int m_nSlotState = kEmpty;

private:
    bool IsMaster() const;

    plat::Surface m_strips[kStripCount];
    bool m_loaded[kStripCount] = {};
    int m_nCurrent = -1;
    u8 m_bPressed = 0;
    KSprite* m_pCarSprite = nullptr;
    plat::Rect m_rcItem;
    plat::Rect m_rcPosition;
};
