/*
 * Keeps a selectable item slot that paints itself from a strip frame, a picture, a label and a
 * count. SetItem fills the item fields, DrawItem composes them off screen, and the mouse handlers
 * change the flags that StripFrame turns into a frame. A press selects the slot, but nothing here
 * deselects the others; that is left to the owner. A frame index below 0 marks an empty slot,
 * which shows its strip frame alone.
 */
#include "lobbyui/controls/CRadioButton.h"

#include "engine/graphics/KSprite.h"
#include "platform/Cp949.h"
#include "platform/ui/Paint.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr Page kItemShopPage = Page::ItemShop;

}  // namespace

CRadioButton::CRadioButton() : CStripButton(kFrames, true) { Reset(); }

bool CRadioButton::LoadBitmaps(const char* path) { return LoadStrip(path); }

void CRadioButton::Select() {
    if (m_bSelected) return;
    m_bSelected = 1;
    Invalidate(true);
}

void CRadioButton::Deselect() {
    if (!m_bSelected) return;
    m_bSelected = 0;
    Invalidate(true);
}

// Clears the item, selection and flags but leaves the loaded strip alone, and requests no repaint.
void CRadioButton::Reset() {
    m_pSprite = nullptr;
    m_nFrameIndex = -1;
    m_nCount = 0;
    m_nKind = kNoKind;
    m_nSpriteX = m_nSpriteY = m_nLabelX = m_nLabelY = -1;
    m_rcItem = {};
    m_bSelected = m_bPressed = m_bNewMark = m_bSound = 0;
    m_szSpriteName[0] = m_szLabel[0] = '\0';
}

void CRadioButton::SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex,
                           const char* spriteName, const char* label, int count, u8 newMark, int kind, u8 soundFlag) {
    m_pSprite = pack;
    m_rcItem = {left, top, right, bottom};
    m_nFrameIndex = frameIndex;
    m_nKind = kind;
    m_bNewMark = newMark;
    m_bSound = soundFlag;
    // The picture is anchored at the middle of the item, so a 100 by 80 slot puts it at 50, 40.
    m_nSpriteX = (right - left) / 2;
    m_nSpriteY = (bottom - top) / 2;
    CopyName(m_szSpriteName, spriteName);
    CopyName(m_szLabel, label);
    // A count below 1 keeps the stored one, so reusing a slot for an item without a count needs
    // Reset first.
    if (count >= 1) m_nCount = count;
}

int CRadioButton::StripFrame() const {
    // The order sets the priority: a selected slot keeps frame 3 even while it is pressed or
    // hovered.
    if (m_bSelected) return 3;
    if (m_bPressed) return 1;
    return m_bHover ? 2 : 0;
}

void CRadioButton::DrawItemPicture(plat::Canvas& dc, int) const {
    if (m_pSprite) {
        // A named sprite shows its frame 0 and ignores the frame index, which serves only for the
        // sprite "0". The index must still be 0 or more, or DrawItem does not get here.
        if (m_szSpriteName[0]) m_pSprite->DrawToDC(&dc, m_szSpriteName, 0, m_nSpriteX, m_nSpriteY);
        else m_pSprite->DrawToDC(&dc, "0", m_nFrameIndex, m_nSpriteX, m_nSpriteY);
    }
    if (m_bNewMark) DrawNewMark(dc);
    // Both coordinates have to be set; a single -1 is enough to fall back to the default corner.
    if (m_nLabelX >= 0 && m_nLabelY >= 0) DrawShadowedText(dc, m_nLabelX, m_nLabelY, m_szLabel);
    else DrawShadowedText(dc, 7, 6, m_szLabel);
}

void CRadioButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (!info.dc || m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    // Composed off screen at one frame's size, then copied.
    plat::Surface frame(m_nFrameWidth, m_nFrameHeight, plat::ui::TheCompositor().Format());
    plat::Canvas dc(&frame);
    BlitFrame(dc, StripFrame());
    if (m_nFrameIndex >= 0) {
        const int height = m_rcItem.bottom - m_rcItem.top;
        DrawItemPicture(dc, height);
        if (m_nCount != 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", m_nCount);
            // Placed from the bottom edge: an item 80 high has its count at y 65.
            DrawShadowedText(dc, 10, height - 15, text, 0);
        }
    }
    info.dc->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, frame, 0, 0);
}

void CRadioButton::OnLButtonDown(unsigned mods, plat::Point pt) {
    // Selecting at the press rather than the release shows frame 3 at once; the pressed frame
    // appears only when an unselected slot is pressed outside m_rcItem.
    if (m_rcItem.Contains(pt)) Select();
    m_bPressed = 1;
    if (m_bSound) PlayItemSound(m_pSprite, m_szSpriteName);
    CStripButton::OnLButtonDown(mods, pt);
}

void CRadioButton::OnLButtonUp(unsigned mods, plat::Point pt) {
    // A release outside the item leaves the flag set; OnMouseLeave clears it.
    if (m_rcItem.Contains(pt)) m_bPressed = 0;
    CStripButton::OnLButtonUp(mods, pt);
}

void CRadioButton::DoShopAction(Page page) {
    IControlHost* host = Host();
    IShopItemActions* shop = host ? host->ShopActions(page) : nullptr;
    if (!shop) return;
    // Each kind is tied to its page, so a buy or sell item does nothing on the emoticon page, and
    // attach or detach nothing in the item shop.
    switch (m_nKind) {
    case kBuy: if (page == kItemShopPage) shop->BuyItem(); break;
    case kSell: if (page == kItemShopPage) shop->SellItem(); break;
    case kAttach: if (page != kItemShopPage) shop->AttachEmoticon(); break;
    case kDetach: if (page != kItemShopPage) shop->DetachEmoticon(); break;
    default: break;
    }
}

void CRadioButton::OnLButtonDblClk(unsigned mods, plat::Point pt) {
    IControlHost* host = Host();
    // Other pages get no action here; a derived class handles its own page before passing the
    // double click on.
    if (host && host->CurrentPage() == kItemShopPage) DoShopAction(kItemShopPage);
    CStripButton::OnLButtonDblClk(mods, pt);
}

void CRadioButton::OnMouseLeave() {
    // Without this, a button let go elsewhere would leave the slot showing its pressed frame.
    m_bPressed = 0;
    CStripButton::OnMouseLeave();
}
