/*
 * Adapts the radio button to emoticon slots by replacing its frame choice, painting and mouse
 * handling while reusing its item fields and picture drawing. The key slot passed to SetItem
 * drives both the fifth strip frame and the badge.
 */
#include "lobbyui/controls/CEmoticonButton.h"

#include "engine/graphics/KSprite.h"
#include "platform/ui/Paint.h"

namespace {
constexpr Page kEmoticonShopPage = Page::EmoticonShop;
}  // namespace

CEmoticonButton::CEmoticonButton() = default;

bool CEmoticonButton::LoadBitmaps(const char* path) {
    SetFrameCount(m_nStripMode == 1 ? 5 : 4);
    return LoadStrip(path);
}

void CEmoticonButton::SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex,
                              const char* spriteName, const char* label, int keySlot, u8 newMark, int kind) {
    // The base call goes first because it resets m_nSpriteY and copies the label that the shift
    // below depends on: in a slot 80 high the picture moves from 40 to 47. The last 0 clears the
    // sound flag, so the base press handler does not play the sound a second time.
    CRadioButton::SetItem(pack, left, top, right, bottom, frameIndex, spriteName, label, 0, newMark, kind, 0);
    m_nKeySlot = keySlot;
    if (m_szLabel[0]) m_nSpriteY += 7;
}

int CEmoticonButton::StripFrame() const {
    if (m_nStripMode == 1 && m_nKeySlot >= 0) return 4;
    return CRadioButton::StripFrame();
}

void CEmoticonButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (!info.dc || m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    plat::Surface frame(m_nFrameWidth, m_nFrameHeight, plat::ui::TheCompositor().Format());
    plat::Canvas dc(&frame);
    BlitFrame(dc, StripFrame());
    if (m_nFrameIndex >= 0) {
        const int width = m_rcItem.right - m_rcItem.left, height = m_rcItem.bottom - m_rcItem.top;
        DrawItemPicture(dc, height);
        IControlHost* host = Host();
        KSprite* lobby = host ? host->InterfaceSprites() : nullptr;
        // Drawn after the picture, so the badge lies on top of it.
        if (m_nKeySlot >= 0 && lobby) lobby->DrawToDC(&dc, "key", m_nKeySlot, width - 22, height - 22);
    }
    info.dc->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, frame, 0, 0);
}

void CEmoticonButton::OnLButtonDown(unsigned mods, plat::Point pt) {
    PlayItemSound(m_pSprite, m_szSpriteName);
    CRadioButton::OnLButtonDown(mods, pt);
}

void CEmoticonButton::OnLButtonDblClk(unsigned mods, plat::Point pt) {
    IControlHost* host = Host();
    // The base handler acts only on the item shop's page, so one double click never runs two shop
    // actions.
    if (host && host->CurrentPage() == kEmoticonShopPage) DoShopAction(kEmoticonShopPage);
    CRadioButton::OnLButtonDblClk(mods, pt);
}
