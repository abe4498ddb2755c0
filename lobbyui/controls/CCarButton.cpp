/*
 * Draws a car as layers over a strip frame and keeps its own selected flag, which a click flips.
 * SetItem supplies what DrawItem paints later, and Reset returns the button to a state where only
 * the strip frame would be drawn. SetItem leaves the selected flag alone, so a button refilled
 * without Reset keeps its selection.
 */
#include "lobbyui/controls/CCarButton.h"

#include "engine/graphics/KSprite.h"
#include "platform/Cp949.h"
#include "platform/ui/Paint.h"

#include <cstring>

CCarButton::CCarButton() : CStripButton(kFrames, false) {}

void CCarButton::SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex,
                         const char* spriteName, const char* label, int notForSale, u8 newMark, int kind,
                         float scale) {
    // Only the size is kept, since drawing and hit testing use the button's own coordinates: left
    // 10 and right 131 give a width of 121 and a picture centre at x 60.
    m_rcItem = {0, 0, right - left, bottom - top};
    m_nSpriteX = m_rcItem.right / 2;
    m_nSpriteY = m_rcItem.bottom / 2;
    CopyName(m_szSpriteName, spriteName);
    CopyName(m_szLabel, label);
    if (notForSale >= 1) m_nNotForSale = notForSale;
    // The pointer is kept, not the sprite, so the pack must stay alive until Reset or another
    // SetItem replaces it.
    m_pSprite = pack;
    m_nFrameIndex = frameIndex;
    m_nKind = kind;
    m_fScale = scale;
    m_bNewMark = newMark;
}

void CCarButton::Reset() {
    m_bSelected = m_bPressed = m_bNewMark = 0;
    m_szSpriteName[0] = m_szLabel[0] = '\0';
    m_pSprite = nullptr;
    m_nFrameIndex = -1;
    m_nNotForSale = 0;
    m_nKind = 0;
    m_nSpriteX = m_nSpriteY = m_nLabelX = m_nLabelY = -1;
    m_fScale = 1.0f;
    m_rcItem = {};
    m_strip = plat::Surface();
    m_bStripLoaded = false;
    m_bTracking = 0;
}

int CCarButton::FrameFor(unsigned itemState) const {
    // ODS_SELECTED means held down here, while m_bSelected is the lasting choice; a chosen car
    // being pressed gives frame 3.
    if (itemState & plat::ui::ODS_SELECTED) return m_bSelected ? 3 : 1;
    return m_bSelected ? 2 : 0;
}

void CCarButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (!info.dc) return;
    plat::Canvas& dc = *info.dc;
    BlitFrame(dc, FrameFor(info.state));
    // A negative index marks an empty item, even when a sprite name is set.
    if (m_nFrameIndex < 0) return;
    if (m_pSprite) {
        // The named animation is drawn at the button's scale (the drawing
        // context's blit takes the scale as given); frame 0 of it.
        if (m_szSpriteName[0]) m_pSprite->DrawToDC(&dc, m_szSpriteName, 0, m_nSpriteX, m_nSpriteY, m_fScale);
        else m_pSprite->DrawToDC(&dc, "0", m_nFrameIndex, m_nSpriteX, m_nSpriteY, 1.0f);
    }
    if (m_bNewMark) DrawNewMark(dc);
    if (m_nLabelX >= 0 && m_nLabelY >= 0) DrawShadowedText(dc, m_nLabelX, m_nLabelY, m_szLabel);
    else DrawShadowedText(dc, 7, 6, m_szLabel);
    IControlHost* host = Host();
    if (m_nNotForSale != 0 && host)
        DrawShadowedText(dc, 10, m_rcItem.bottom - m_rcItem.top - 15, host->HostText("PD_NOT_FOR_SALE"), 0);
}

void CCarButton::OnLButtonDown(unsigned mods, plat::Point pt) {
    m_bPressed = 1;
    CStripButton::OnLButtonDown(mods, pt);
}

void CCarButton::OnLButtonUp(unsigned mods, plat::Point pt) {
    if (m_bPressed && m_rcItem.Contains(pt)) {
        m_bPressed = 0;
        m_bSelected = m_bSelected ? 0 : 1;
    }
    CStripButton::OnLButtonUp(mods, pt);
}
