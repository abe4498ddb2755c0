#pragma once
// Page 6, the item shop, entered from the lobby or the game room. The
// player's four item slots, the first four attack items (ids below 128) and
// the first three special items of the info database, the chosen item's
// name, description and price, the own panel (name, experience, money,
// level and bar), a turning preview of the own car, and the chat of the page
// the player came from, which goes on here. Buying and selling are requests
// whose answers refresh the slots (IItemShopView::RefreshMyItems); full
// slots and too little money are refused before anything is sent. Leaving
// goes back to the lobby, or asks the room for the player's state (ready
// with auto-ready for a player who is not the master, else waiting), whose
// answer switches back to the room.
#include "client/title/LobbyViews.h"
#include "engine/info/KItemInfo.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CChatRichEdit.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "platform/ui/Edit.h"

#include <memory>
#include <vector>

class KSprite;

class CItemShopScreen : public CBitmapDialog, public IItemShopView, public IShopItemActions {
public:
    static constexpr unsigned kIdd = 168;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kSlots = 4;
    enum ControlId : int {
        kChatInput = 1004,
        kChatOutput = 1005,
        kOptions = 1009,
        kScreenMode = 1010,
        kExit = 1011,
        kFriend = 1015,
        kReport = 1024,
        kSell = 1045,
        kBuy = 1046,
    };
    static const int kOwnIds[kSlots];
    static const int kAttackIds[kSlots];
    static const int kSpecialIds[kSlots];
    static constexpr std::size_t kChatChars = 50;
    static constexpr u32 kShopColour = 0x00657A;  // RGB(0, 101, 122)

    explicit CItemShopScreen(const LobbyContext& context);
    ~CItemShopScreen() override;

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page previous) override { Enter(previous); }
    void Enter(Page previous);
    plat::ui::Window* ChatInput() override { return &m_editChat; }
    void OnTick() override;

    // IItemShopView.
    void RefreshCarPreview() override;
    void RefreshMyItems(int changedSlot, int clearSelection) override;

    // IShopItemActions: a double click on a shop item buys, on an own one sells.
    void BuyItem() override;
    void SellItem() override;

    // What the page shows (tests).
    CRadioButton& OwnSlot(int i) { return m_own[i]; }
    CRadioButton& AttackSlot(int i) { return m_attack[i]; }
    CRadioButton& SpecialSlot(int i) { return m_special[i]; }
    CChatRichEdit& ChatOutput() { return m_chatOutput; }
    plat::ui::Edit& ChatEdit() { return m_editChat; }
    int FilledSlots() const { return m_nFilledSlots; }
    // The item a button of a row shows (255 none): rows 0 own, 1 attack, 2 special.
    u8 ItemOf(int row, int i) const;

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;
    void OnPaint(plat::ui::PaintDC& dc) override;

private:
    // The item chosen (own row first), null for none.
    const KItemInfo* SelectedItem() const;
    void Select(int row, int i);
    void ShowItem(CRadioButton& button, const KItemInfo& item, bool forSale);
    void CarryChatFrom(Page previous);
    void Exit();
    void RepaintSelection();

    CRadioButton m_own[kSlots], m_attack[kSlots], m_special[kSlots];
    CHoverButton m_btnSell, m_btnBuy, m_btnOptions, m_btnScreenMode, m_btnExit, m_btnReport, m_btnFriend;
    plat::ui::Edit m_editChat;
    CChatRichEdit m_chatOutput;
    CSpritePreview m_preview;

    KItemInfo m_myItems[kSlots];
    std::vector<KItemInfo> m_attackItems, m_specialItems;
    // The item pictures ("item_%d"), loaded by the page at its first entry.
    std::unique_ptr<KSprite> m_itemSprites;
    KSprite* m_carSprite = nullptr;
    Page m_prevPage = Page::Lobby;
    int m_nMySel = -1, m_nAttackSel = -1, m_nSpecialSel = -1;
    int m_nFilledSlots = 0;
};
