#pragma once
// Page 9, the emoticon shop. Four tabs choose one of the first four emoticon
// sets of the info database; nine shop slots show, a page at a time, the
// emoticons of that set the player does not own yet; six own slots show the
// owned ones, a page at a time; ten attach slots show the ones worn on the
// race's ten keys. Buying (with PD after a confirmation, or through the
// web-shop popup for those sold on the web), attaching an owned emoticon to
// the first free key and detaching one each send a request and disable the
// page until the lobby server's answer, whose handler enables it and enters
// the page again without a reset (IEmoticonShopView). Two previews turn the
// chosen pictures on the 100 ms tick.
//
// The numbers of the owned records are the server's: a worn slot outside the
// ten keys wears nothing here. The 501st emoticon is refused before anything
// is sent (PANEL_EMOT_FULL).
#include "client/title/LobbyViews.h"
#include "engine/info/KEmoticonSet.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CEmoticonButton.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"

#include <vector>

class CEmoticonShopScreen : public CBitmapDialog, public IEmoticonShopView, public IShopItemActions {
public:
    static constexpr unsigned kIdd = 221;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kTabs = 4;
    static constexpr int kShopSlots = 9;
    static constexpr int kOwnSlots = 6;
    static constexpr int kAttachSlots = 10;
    // The set ids the catalogue walks, and how many emoticons of a set it takes.
    static constexpr int kSetIds = 10;
    static constexpr int kSetScan = 100;
    enum ControlId : int {
        kExit = 1011,
        kBuy = 1031,
        kAttach = 1088,
        kDetach = 1089,
        kOwnBack = 1093,
        kOwnForward = 1107,
        kShopBack = 1110,
        kShopForward = 1111,
    };
    static const int kTabIds[kTabs];
    static const int kShopSlotIds[kShopSlots];
    static const int kOwnSlotIds[kOwnSlots];
    static const int kAttachSlotIds[kAttachSlots];

    explicit CEmoticonShopScreen(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page) override { Enter(true, 2); }
    void OnTick() override;

    // IEmoticonShopView. panel: 0 the shop preview loses its picture, 1 the
    // own preview, 2 both, -1 neither.
    void Enter(bool reset, int panel) override;
    void Enable() override { EnableWindow(true); }

    // IShopItemActions: a double click on an own slot attaches, on an attach
    // slot detaches.
    void AttachEmoticon() override { OnAttach(); }
    void DetachEmoticon() override { OnDetach(); }

    // What the page shows (tests).
    CRadioButton& Tab(int i) { return m_tabs[i]; }
    CRadioButton& ShopSlot(int i) { return m_shopSlots[i]; }
    CEmoticonButton& OwnSlot(int i) { return m_ownSlots[i]; }
    CEmoticonButton& AttachSlot(int i) { return m_attachSlots[i]; }
    int ShopPage() const { return m_nShopPage; }
    int ShopPageCount() const { return m_nShopPageCount; }
    int OwnPage() const { return m_nOwnPage; }
    int OwnCount() const { return m_nOwnCount; }
    int SelectedCategory() const { return m_nCategory; }
    int SelectedShopItem() const { return m_nShopItem; }
    int SelectedOwnItem() const { return m_nOwnItem; }
    int SelectedAttachSlot() const { return m_nAttachSlot; }
    // The id shown by a shop slot or an own slot of the page, 0xFFFF for none.
    u16 ShopSlotEmoticon(int i) const;
    u16 OwnSlotEmoticon(int i) const;
    u16 AttachedEmoticon(int slot) const { return m_attach[slot].emoticonId; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    void OnPaint(plat::ui::PaintDC& dc) override;

private:
    void BuildCatalogue();
    void RefreshTabs();
    void RefreshShopSlots();
    void BuildOwnList();
    void RefreshAttachSlots();
    void RefreshOwnSlots();
    int NotOwnedCount(int category) const;
    KSprite* Picture(u16 id, bool keep) const;
    void RepaintShopTexts();
    void RepaintOwnText();

    void OnTab(int i);
    void OnShopSlot(int i);
    void OnOwnSlot(int i);
    void OnAttachSlot(int i);
    void OnPage(int& page, int pageCount, int step, void (CEmoticonShopScreen::*refresh)());
    void OnBuy();
    void OnAttach();
    void OnDetach();
    void OnExit();
    // A picture of a preview stepped and drawn on the page's window context.
    void TickPreview(CSpritePreview& preview, int& frame, u32 back);

    CRadioButton m_tabs[kTabs];
    CRadioButton m_shopSlots[kShopSlots];
    CEmoticonButton m_ownSlots[kOwnSlots];
    CEmoticonButton m_attachSlots[kAttachSlots];
    CHoverButton m_btnAttach, m_btnDetach, m_btnShopBack, m_btnShopForward, m_btnOwnBack, m_btnOwnForward, m_btnBuy,
        m_btnExit;

    std::vector<KEmoticonSet> m_catalogue;
    std::vector<KEmoticonInfo> m_own;
    KEmoticonInfo m_attach[kAttachSlots];
    CSpritePreview m_shopPreview, m_ownPreview;

    int m_nShopPage = 0;
    int m_nShopCount = 0;
    int m_nShopPageCount = 0;
    int m_nSetCount = 0;
    int m_nCategory = 0;
    int m_nShopItem = -1;
    int m_nOwnPage = 0;
    int m_nOwnCount = 0;
    int m_nOwnPageCount = 0;
    int m_nOwnItem = -1;
    int m_nAttachSlot = -1;
    int m_nShopFrame = 0;
    int m_nOwnFrame = 0;
};
