#pragma once
// An emoticon slot of the emoticon shop: a radio button (CRadioButton) with
// a key badge instead of a count. Strip mode 0 has the radio button's four
// frames; mode 1 has a fifth, shown (before every other rule) while a key
// slot is set. Set the mode before loading the strip.
//  - Every press plays the emoticon's sound first, whatever the sound flag.
//  - A double click on the emoticon shop's page (9) calls AttachEmoticon for
//    kind 4 and DetachEmoticon for kind 5 of the page's IShopItemActions,
//    then does what the radio button does.
//  - A key slot of 0 or more draws that frame of "key" of "lobby.nri" at
//    (item width - 22, item height - 22); the picture moves 7 pixels down
//    when there is a label.
#include "lobbyui/controls/CRadioButton.h"

class CEmoticonButton : public CRadioButton {
public:
    CEmoticonButton();

    void SetStripMode(int mode) { m_nStripMode = mode; }
    int StripMode() const { return m_nStripMode; }
    bool LoadBitmaps(const char* path) override;
    void SetItem(KSprite* pack, int left, int top, int right, int bottom, int frameIndex, const char* spriteName,
                 const char* label, int keySlot, u8 newMark, int kind);
    int KeySlot() const { return m_nKeySlot; }

    int StripFrame() const override;
    void DrawItem(plat::ui::DrawItemInfo& info) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonDblClk(unsigned mods, plat::Point pt) override;

private:
    int m_nKeySlot = -1;
    int m_nStripMode = 0;
};
