#pragma once
// The selectable item or tab button of the lobby screens: a strip of four
// frames (0 normal, 1 pressed, 2 hovered, 3 selected) that can also show an
// item picture from a sprite archive, a label, a count and the "new" mark.
//
// Use: bind it in DoDataExchange, place it in OnInitDialog with
// CBitmapDialog::SetupRadioButton (a 90-pixel strip gives a 22-pixel
// button), fill it with SetItem and clear it with Reset. The owning screen
// keeps one button of a group selected by deselecting the others itself.
//  - A press inside the item rectangle selects the button; a press anywhere
//    marks it pressed (frame 1) until a release inside the item rectangle or
//    the pointer leaving; with the sound flag the press plays the item's
//    sound (named by its animation's first frame).
//  - A double click on the item shop's page (6) calls its BuyItem for kind 1
//    and SellItem for kind 2 (IShopItemActions of the page), between the two
//    Clicked commands the double click gives.
//  - With frame index -1 only the strip frame is drawn.
#include "lobbyui/controls/CStripButton.h"

#include "platform/Geometry.h"

class KSprite;

class CRadioButton : public CStripButton {
public:
    static constexpr int kFrames = 4;
    // The double-click actions of the shops.
    enum Kind : int { kNoKind = -1, kBuy = 1, kSell = 2, kAttach = 4, kDetach = 5 };

    CRadioButton();

    // Four frames (an emoticon button loads its own way).
    virtual bool LoadBitmaps(const char* path);

    void Select();
    void Deselect();
    bool IsSelected() const { return m_bSelected != 0; }
    bool IsPressed() const { return m_bPressed != 0; }
    void Reset();
    // Item rectangle (button coordinates) and picture; the picture is centred
    // in the rectangle; null names leave them empty; a count below 1 keeps the
    // count shown before. Does not repaint.
    void SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex, const char* spriteName,
                 const char* label, int count, u8 newMark, int kind, u8 soundFlag);
    // The label's position (both at least 0), else (7, 6).
    void SetLabelPosition(int x, int y) { m_nLabelX = x, m_nLabelY = y; }
    // Where the picture's hot spot goes from the top (SetItem centres it).
    void SetSpriteY(int y) { m_nSpriteY = y; }

    int Kind() const { return m_nKind; }
    int Count() const { return m_nCount; }
    int FrameIndex() const { return m_nFrameIndex; }
    const char* Label() const { return m_szLabel; }
    const plat::Rect& ItemRect() const { return m_rcItem; }
    // The strip frame DrawItem shows.
    virtual int StripFrame() const;

    void DrawItem(plat::ui::DrawItemInfo& info) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonUp(unsigned mods, plat::Point pt) override;
    void OnLButtonDblClk(unsigned mods, plat::Point pt) override;
    void OnMouseLeave() override;
    bool OnEraseBkgnd(plat::ui::PaintDC& dc) override { return true; }

protected:
    // The picture, the new mark and the label, as every item button draws them.
    void DrawItemPicture(plat::Canvas& dc, int height) const;
    // The shop action of a double click on the page shown, for this button's kind.
    void DoShopAction(Page page);

    KSprite* m_pSprite = nullptr;
    int m_nSpriteX = -1, m_nSpriteY = -1;
    int m_nLabelX = -1, m_nLabelY = -1;
    plat::Rect m_rcItem;
    int m_nFrameIndex = -1;
    int m_nCount = 0;
    int m_nKind = kNoKind;
    u8 m_bSelected = 0;
    u8 m_bPressed = 0;
    char m_szSpriteName[32] = {};
    char m_szLabel[32] = {};
    u8 m_bNewMark = 0;
    u8 m_bSound = 0;
};
