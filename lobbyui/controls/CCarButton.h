#pragma once
// A car of the car shop: a strip of four frames (0 normal, 1 pressed,
// 2 selected, 3 selected and pressed) with the car's picture, its name, the
// "new" mark and the "PD_NOT_FOR_SALE" text. A complete click inside the item
// rectangle toggles the selected flag before the owner gets the Clicked
// command, so a car button clicked twice draws frame 2, then frame 0. No
// hover look.
//
// Use: bind it in DoDataExchange, place it with CBitmapDialog::SetupCarButton,
// fill it with SetItem, clear it with Reset; the owner reads m_bSelected.
#include "lobbyui/controls/CStripButton.h"

#include "platform/Geometry.h"

class KSprite;

class CCarButton : public CStripButton {
public:
    static constexpr int kFrames = 4;

    CCarButton();

    bool LoadBitmaps(const char* path) { return LoadStrip(path); }
    // Item rectangle (0, 0, right - left, bottom - top), the picture at its
    // centre; a not-for-sale value below 1 keeps the one set before.
    void SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex, const char* spriteName,
                 const char* label, int notForSale, u8 newMark, int kind, float scale);
    // Empties the item and frees the strip; the scale goes back to 1.
    void Reset();
    int Kind() const { return m_nKind; }
    // The strip frame for an item state.
    int FrameFor(unsigned itemState) const;

    void DrawItem(plat::ui::DrawItemInfo& info) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonUp(unsigned mods, plat::Point pt) override;

    u8 m_bSelected = 0;

private:
    u8 m_bPressed = 0;
    char m_szSpriteName[32] = {};
    char m_szLabel[32] = {};
    KSprite* m_pSprite = nullptr;
    int m_nFrameIndex = -1;
    int m_nNotForSale = 0;
    int m_nKind = 0;
    int m_nSpriteX = -1, m_nSpriteY = -1, m_nLabelX = -1, m_nLabelY = -1;
    float m_fScale = 1.0f;
    plat::Rect m_rcItem;
    u8 m_bNewMark = 0;
};
