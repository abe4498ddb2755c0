/*
 * Builds and runs the item shop page: static tables place the controls, Enter fills the slots, and
 * clicks set one selection that painting, buying and selling read. The selection is three indices,
 * of which Select leaves at most one at 0 or above. BuyItem and SellItem send requests and leave
 * the slots alone; these follow ownInfo when RefreshMyItems runs. A button's index in a shop row
 * is also its item's index in the row's list, so the two must be filled together.
 */
#include "lobbyui/CItemShopScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/settings/CSettingsFile.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/COwnInfoPanel.h"
#include "lobbyui/LobbyPopupViews.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstdio>
#include <iterator>

namespace {

using plat::Rect;
using plat::ui::ControlKind;
using S = CItemShopScreen;

// Own slots are 57 pixels square and start 66 apart (72, 138, 204, 270). Index i here belongs to
// the same index of kOwnIds, since both arrays are walked together.
constexpr Rect kOwnRects[S::kSlots] = {{72, 15, 129, 72}, {138, 15, 195, 72}, {204, 15, 261, 72}, {270, 15, 327, 72}};
// Shop slots are 77 pixels square, 80 apart; both shop rows share the same x places and differ in
// y alone.
constexpr Rect kAttackRects[S::kSlots] = {{72, 105, 149, 182}, {152, 105, 229, 182}, {232, 105, 309, 182},
                                          {312, 105, 389, 182}};
constexpr Rect kSpecialRects[S::kSlots] = {{72, 201, 149, 278}, {152, 201, 229, 278}, {232, 201, 309, 278},
                                           {312, 201, 389, 278}};
constexpr Rect kChatOutputRect = Rect::FromSize(17, 313, 395, 115);
constexpr Rect kChatInputRect = Rect::FromSize(17, 439, 378, 16);
// The report button's place: the rectangle it was given has no area, so it
// sits beside the chat input, as on the lobby page.
constexpr Rect kReportRect{397, 433, 437, 457};

// The order of these rows matters: DoDataExchange pairs row i with the i-th entry of its own
// button array. A row added, removed or moved here needs the same change there, or an id is bound
// to another button.
const HoverButtonRow kButtons[] = {
    {S::kSell, Rect{344, 16, 407, 72}, "btn_sellitem.bmp", "PD_SELL"},
    {S::kBuy, Rect{437, 222, 500, 268}, "btn_buyitem.bmp", "PD_BUY"},
    {S::kOptions, Rect{566, 304, 631, 353}, "btn_option.bmp", "PD_OPTION"},
    {S::kScreenMode, Rect{566, 363, 631, 412}, "btn_changedisp.bmp", "PD_CHANGE_SCREEN"},
    {S::kExit, Rect{566, 422, 631, 471}, "btn_exit.bmp", "PD_EXIT"},
    {S::kReport, kReportRect, "btn_112.bmp", nullptr, "112"},
};

// The areas the paint fills.
constexpr Rect kMoneyRect{526, 267, 618, 280};
constexpr Rect kNameRect{440, 108, 618, 121};
constexpr Rect kDescriptionRect{440, 124, 618, 196};
constexpr Rect kPriceRect{526, 228, 618, 241};
// Covers kNameRect and kDescriptionRect together (y 108 to 196), so one invalidation repaints
// both. The price lies outside it and is invalidated separately.
constexpr Rect kSelectionRect{440, 108, 618, 196};
constexpr Rect kPlayerInfoRect{437, 410, 558, 471};
constexpr Rect kPreviewTarget{436, 309, 549, 403};
constexpr int kPreviewOriginX = 56, kPreviewOriginY = 74;
constexpr u32 kWhite = 0xFFFFFF;
// The item id that stands for no item, both in the player's slots and as the answer of ItemOf.
constexpr u8 kEmpty = 255;
// Splits the database items between the two shop rows: 127 still goes to the attack row, 128 to
// the special row.
constexpr u8 kFirstSpecial = 128;
constexpr u8 kStateReady = 3, kStateWaiting = 1;

// The table is put together at start-up because the three slot rows are generated from their id
// and rectangle arrays.
std::vector<plat::ui::ControlRow> Rows() {
    std::vector<plat::ui::ControlRow> rows;
    CBitmapDialog::AddButtonRows(rows, S::kOwnIds, kOwnRects);
    CBitmapDialog::AddButtonRows(rows, S::kAttackIds, kAttackRects);
    CBitmapDialog::AddButtonRows(rows, S::kSpecialIds, kSpecialRects);
    CBitmapDialog::AddButtonRows(rows, kButtons);
    rows.push_back({S::kFriend, ControlKind::OwnerDrawButton, Rect::FromSize(0, 0, 10, 10), 0, false, ""});
    rows.push_back({S::kChatInput, ControlKind::Edit, kChatInputRect, plat::ui::StyleTabStop, true, ""});
    rows.push_back({S::kChatOutput, ControlKind::RichEdit, kChatOutputRect,
                    plat::ui::StyleReadOnly | plat::ui::StyleMultiLine | plat::ui::StyleVScroll, true, ""});
    return rows;
}
// Must stay above kTemplate, which refers to it: objects of one source file that are built at run
// time are built in the order of their definitions.
const std::vector<plat::ui::ControlRow> kRows = Rows();
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kNameRect, "item name"},
    {PaintedArea::Kind::Text, kDescriptionRect, "description"},
    {PaintedArea::Kind::Text, kPriceRect, "price"},
    {PaintedArea::Kind::Text, kMoneyRect, "money"},
    {PaintedArea::Kind::Text, kPlayerInfoRect, "own info"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_itemshop.bmp", &kTemplate, kButtons, kPainted};

// The longest name, "item_255", takes 9 bytes with its terminator, so 16 are enough for every u8.
void SpriteName(char (&out)[16], u8 id) { std::snprintf(out, sizeof out, "item_%d", static_cast<int>(id)); }

}  // namespace

// These arrays hold constants and so are set before any run-time initialisation. That is why
// Rows() can read them although it stands further up.
const int CItemShopScreen::kOwnIds[kSlots] = {1047, 1051, 1052, 1053};
const int CItemShopScreen::kAttackIds[kSlots] = {1033, 1034, 1035, 1036};
const int CItemShopScreen::kSpecialIds[kSlots] = {1037, 1038, 1039, 1040};

const DialogLayout& CItemShopScreen::Layout() { return kLayout; }

// Registers the page and its chat pane with the title's views. The lobby page finds the pane there
// when the player goes back and the chat is carried over.
CItemShopScreen::CItemShopScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    LobbyViews& views = context.title.Views();
    views.itemShop = this;
    views.itemShopChat = &m_chatOutput;
}

// Defined here and not in the header because m_itemSprites needs the complete KSprite to delete
// it, and the header only declares that class.
CItemShopScreen::~CItemShopScreen() = default;

bool CItemShopScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // Set before the base creates the window, so the path is already in place during creation.
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CItemShopScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    for (int i = 0; i < kSlots; ++i) {
        plat::ui::DDX_Control(dx, kOwnIds[i], m_own[i]);
        plat::ui::DDX_Control(dx, kAttackIds[i], m_attack[i]);
        plat::ui::DDX_Control(dx, kSpecialIds[i], m_special[i]);
    }
    // Same order as kButtons: index 0 joins kSell to m_btnSell, index 5 joins kReport to
    // m_btnReport.
    CHoverButton* buttons[] = {&m_btnSell, &m_btnBuy, &m_btnOptions, &m_btnScreenMode, &m_btnExit, &m_btnReport};
    for (std::size_t i = 0; i < std::size(kButtons); ++i) plat::ui::DDX_Control(dx, kButtons[i].id, *buttons[i]);
    plat::ui::DDX_Control(dx, kFriend, m_btnFriend);
    plat::ui::DDX_Control(dx, kChatInput, m_editChat);
    plat::ui::DDX_Control(dx, kChatOutput, m_chatOutput);
}

bool CItemShopScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_btnReport.ShowWindow(true);
    const std::string own = TitlePath("btn_myitemslot.bmp"), shop = TitlePath("btn_shopslot.bmp");
    // Own and shop slots use different button pictures; both shop rows share one.
    for (int i = 0; i < kSlots; ++i) {
        SetupRadioButton(&m_own[i], &kOwnRects[i], own.c_str(), nullptr);
        SetupRadioButton(&m_attack[i], &kAttackRects[i], shop.c_str(), nullptr);
        SetupRadioButton(&m_special[i], &kSpecialRects[i], shop.c_str(), nullptr);
    }
    SetupHoverButtons(kButtons);
    // The friend button stays hidden, though OnCommand still answers its id.
    m_btnFriend.ShowWindow(false);
    const plat::FontPtr& font = plat::ui::GetFrameFonts().normal;
    m_chatOutput.MoveWindow(kChatOutputRect);
    m_chatOutput.SetFont(font);
    m_chatOutput.SetBackgroundColor(kShopColour);
    m_editChat.MoveWindow(kChatInputRect);
    m_editChat.SetFont(font);
    m_editChat.SetLimitText(kChatChars);
    return true;
}

// ---- entering and the slots ----

void CItemShopScreen::Enter(Page previous) {
    const LobbyContext& c = Context();
    m_carSprite = c.title.ownCarSprite;
    m_preview.Setup(m_carSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    // The indices and the buttons' selected states are kept apart, so both have to be cleared;
    // clearing one alone would show a choice that buying does not see, or the reverse.
    m_nMySel = m_nAttackSel = m_nSpecialSel = -1;
    for (int i = 0; i < kSlots; ++i) m_own[i].Deselect(), m_attack[i].Deselect(), m_special[i].Deselect();
    m_prevPage = previous;
    m_nFilledSlots = 0;
    CarryChatFrom(previous);
    m_editChat.SetWindowText("");
    m_editChat.SetFocus();
    // -1 names no changed slot, and 0 leaves the selection alone, which was cleared just above.
    RefreshMyItems(-1, 0);

    // The pictures are the item archive's; the page loads its own copy once.
    if (!m_itemSprites) m_itemSprites.reset(c.resources.LoadSprite("item.nri", 0));
    // Emptied at each entry, since the loop below appends and would otherwise list every item
    // again.
    m_attackItems.clear();
    m_specialItems.clear();
    for (int i = 0; i < c.info.ItemCount(); ++i) {
        const KItemInfo* item = c.info.GetItemAt(i);
        // An item numbered 255 could not be told from an empty slot, so it is left out.
        if (!item || item->itemId == kEmpty) continue;
        (item->itemId < kFirstSpecial ? m_attackItems : m_specialItems).push_back(*item);
    }
    // Shows the first four items of a list. Each button is reset first, so one beyond the end of
    // the list keeps nothing from the last visit. An item without a name key is not shown but
    // still takes its place, which keeps button and list indices equal.
    auto fill = [this](CRadioButton (&row)[kSlots], const std::vector<KItemInfo>& items) {
        for (int i = 0; i < kSlots; ++i) {
            row[i].Reset();
            if (i < static_cast<int>(items.size()) && items[static_cast<std::size_t>(i)].nameKey[0])
                ShowItem(row[i], items[static_cast<std::size_t>(i)], true);
            row[i].Invalidate(true);
        }
    };
    fill(m_attack, m_attackItems);
    fill(m_special, m_specialItems);
    // The special row offers three items: its fourth button is hidden even when the list has a
    // fourth, and ItemOf then answers 255 for it.
    m_special[kSlots - 1].ShowWindow(false);
}

void CItemShopScreen::CarryChatFrom(Page previous) {
    const LobbyViews& views = Context().title.Views();
    IChatView* from = previous == Page::Lobby ? views.lobbyChat : previous == Page::GameRoom ? views.gameRoomChat : nullptr;
    // Casts across from the chat interface to the edit control that the same object may also be. A
    // null view gives a null pane, which is handled like any other page without chat.
    auto* pane = dynamic_cast<plat::ui::RichEdit*>(from);
    // From any other page (or a page without its pane) the chat starts empty.
    m_chatOutput.StreamInRtf(pane ? pane->StreamOutRtf() : std::string());
    m_chatOutput.ScrollToBottom();
}

void CItemShopScreen::ShowItem(CRadioButton& button, const KItemInfo& item, bool forSale) {
    char sprite[16];
    // Picks the picture by item id: 130 becomes "item_130".
    SpriteName(sprite, item.itemId);
    // A slot for sale carries the name, the price and the buy action. An own slot gets no name,
    // price 0 and the sell action.
    if (forSale)
        button.SetItem(m_itemSprites.get(), 0, 0, button.FrameWidth(), button.FrameHeight(), 0, sprite,
                       Text(item.nameKey).c_str(), static_cast<int>(item.price), 0, CRadioButton::kBuy, 0);
    else
        button.SetItem(m_itemSprites.get(), 0, 0, button.FrameWidth(), button.FrameHeight(), 0, sprite, nullptr, 0, 0,
                       CRadioButton::kSell, 0);
}

void CItemShopScreen::RefreshMyItems(int changedSlot, int clearSelection) {
    const LobbyContext& c = Context();
    // The range test lets callers pass -1 when no single slot changed.
    if (changedSlot >= 0 && changedSlot < kSlots) m_own[changedSlot].Invalidate(true);
    if (clearSelection) {
        InvalidateRect(kSelectionRect);
        m_nMySel = m_nAttackSel = m_nSpecialSel = -1;
        for (int i = 0; i < kSlots; ++i) m_own[i].Deselect(), m_attack[i].Deselect(), m_special[i].Deselect();
    }
    // These areas depend on the balance and the player's data, so they are repainted even when the
    // selection is kept.
    for (const Rect& r : {kPriceRect, kMoneyRect, kPlayerInfoRect}) InvalidateRect(r);
    const PlayerInfo* own = c.title.ownInfo;
    // The slots are counted anew each time (counting on from the last
    // count would soon take three items for four).
    m_nFilledSlots = 0;
    // An id the database does not know is treated like an empty slot: neither kept nor counted. If
    // the player holds 5, 255, 200, 255 and 200 is unknown, the count is 1. Without own info all
    // four slots end up empty.
    for (int i = 0; i < kSlots; ++i) {
        m_myItems[i].Reset();
        const u8 id = own ? own->items[i] : kEmpty;
        if (id == kEmpty) continue;
        if (const KItemInfo* known = c.info.FindItem(id)) {
            m_myItems[i] = *known;
            ++m_nFilledSlots;
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        CRadioButton& button = m_own[i];
        if (!m_myItems[i].nameKey[0]) {
            button.ShowWindow(false);
            continue;
        }
        // Read before Reset and put back once the item is set, so a refresh with clearSelection 0
        // keeps the highlighted slot.
        const bool selected = button.IsSelected();
        button.Reset();
        ShowItem(button, m_myItems[i], false);
        if (selected) button.Select();
        button.ShowWindow(true);
        button.Invalidate(true);
    }
}

void CItemShopScreen::RefreshCarPreview() {
    // OnTick tests this copy of the pointer, so it and the preview are always renewed together.
    m_carSprite = Context().title.ownCarSprite;
    m_preview.Setup(m_carSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
}

u8 CItemShopScreen::ItemOf(int row, int i) const {
    if (i < 0 || i >= kSlots) return kEmpty;
    if (row == 0) return m_myItems[i].itemId;
    const std::vector<KItemInfo>& items = row == 1 ? m_attackItems : m_specialItems;
    const CRadioButton& button = row == 1 ? m_attack[i] : m_special[i];
    // A shop item counts as shown only if the list reaches that far, its button is visible and the
    // button has a picture frame. Any row number other than 0 and 1 means the special row.
    if (i >= static_cast<int>(items.size()) || !button.IsWindowVisible() || button.FrameIndex() < 0) return kEmpty;
    return items[static_cast<std::size_t>(i)].itemId;
}

const KItemInfo* CItemShopScreen::SelectedItem() const {
    // The pointer leads into the page's own arrays, so it must not be kept across Enter or
    // RefreshMyItems, which refill them. An own slot that a refresh has emptied is still returned
    // rather than null; OnPaint therefore tests the id too.
    if (m_nMySel >= 0) return &m_myItems[m_nMySel];
    if (m_nAttackSel >= 0 && m_nAttackSel < static_cast<int>(m_attackItems.size()))
        return &m_attackItems[static_cast<std::size_t>(m_nAttackSel)];
    if (m_nSpecialSel >= 0 && m_nSpecialSel < static_cast<int>(m_specialItems.size()))
        return &m_specialItems[static_cast<std::size_t>(m_nSpecialSel)];
    return nullptr;
}

// ---- the player's choices ----

bool CItemShopScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    const LobbyContext& c = Context();
    int i;
    // IndexOfControl gives the place of the id in the row, negative if it is not there. Id 1035 is
    // thus found in the attack row at 2 and becomes Select(1, 2).
    if ((i = IndexOfControl(kOwnIds, id)) >= 0) Select(0, i);
    else if ((i = IndexOfControl(kAttackIds, id)) >= 0) Select(1, i);
    else if ((i = IndexOfControl(kSpecialIds, id)) >= 0) Select(2, i);
    else {
        switch (id) {
        case kBuy: BuyItem(); break;
        case kSell: SellItem(); break;
        case kExit: Exit(); break;
        case kOptions: c.frame.ShowPopup(PopupNumber::Options); break;
        case kScreenMode:
            c.session.ToggleScreenMode();
            // Comes after the switch, so the popups are centred for the new screen mode.
            c.frame.RecenterPopups();
            break;
        case kReport:
            PlayEffect("lobby_ok");
            OpenReportPopup(c, nullptr);
            break;
        case kFriend: c.frame.ShowPopup(PopupNumber::FriendPanel); break;
        default: return CBitmapDialog::OnCommand(id, code);
        }
    }
    return true;
}

void CItemShopScreen::Select(int row, int i) {
    // Choosing in one row drops the choice in the other two. Select(2, 1) leaves -1, -1 and 1 in
    // the indices, and of the twelve buttons only m_special[1] stays selected.
    m_nMySel = row == 0 ? i : -1;
    m_nAttackSel = row == 1 ? i : -1;
    m_nSpecialSel = row == 2 ? i : -1;
    for (int k = 0; k < kSlots; ++k) {
        row == 0 && k == i ? m_own[k].Select() : m_own[k].Deselect();
        row == 1 && k == i ? m_attack[k].Select() : m_attack[k].Deselect();
        row == 2 && k == i ? m_special[k].Select() : m_special[k].Deselect();
    }
    RepaintSelection();
}

void CItemShopScreen::RepaintSelection() {
    // Only marks the areas; the texts are drawn by the next OnPaint, from the new indices.
    for (const Rect& r : {kPriceRect, kMoneyRect, kSelectionRect}) InvalidateRect(r);
}

void CItemShopScreen::BuyItem() {
    const LobbyContext& c = Context();
    const KItemInfo* item = nullptr;
    // A chosen own item is not for sale here: item stays null and the click does nothing, without
    // a notice.
    if (m_nAttackSel >= 0 || m_nSpecialSel >= 0) item = SelectedItem();
    const PlayerInfo* own = c.title.ownInfo;
    if (!item || !own) return;
    // A price equal to the balance is accepted: 500 PD buys an item of 500.
    if (m_nFilledSlots < kSlots && item->price <= own->money) {
        c.network.SendBuyItemRequest(item->itemId);
        return;
    }
    // Full slots are named first: with four items and too little money the player reads about the
    // slots only.
    c.title.ShowNotice(Text(m_nFilledSlots >= kSlots ? "PANEL_FULL_ITEMSLOT" : "PANEL_HAVE_NOT_MONEY").c_str(),
                       MessageBoxKind::Ok);
}

void CItemShopScreen::SellItem() {
    const LobbyContext& c = Context();
    if (m_nMySel < 0) {
        c.frame.PlayEffect("lobby_cancle");
        return;
    }
    // Sends the slot's index (0 to 3), not the item's id.
    c.network.SendSellItemRequest(static_cast<u8>(m_nMySel));
}

void CItemShopScreen::Exit() {
    const LobbyContext& c = Context();
    PlayEffect("lobby_ok");
    // The lobby can be shown at once. For the room only the state request goes out, and this page
    // stays up meanwhile.
    if (m_prevPage == Page::Lobby) {
        c.frame.SetPage(Page::Lobby);
        return;
    }
    const PlayerInfo* own = c.title.ownInfo;
    const bool master = own && own->number == c.title.currentRoom.master;
    u8 state = kStateWaiting;
    // A player in state 1 who is not the master sends 3 if auto-ready is on; the master sends 1
    // whatever the setting.
    if (own && !master && own->state != kStateReady && c.settings.autoReady) state = kStateReady;
    c.network.SendToLobby(ToByte(LobbyRequest::PlayerStateRequest), &state, 1, 0);
}

// ---- keys, colours, drawing ----

bool CItemShopScreen::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    if (msg.kind == plat::ui::MsgKind::KeyDown) {
        if (m_editChat.HasFocus() && Context().session.State() == ClientState::Title) {
            if (msg.key == Key::Return) {
                SendChatLine(m_editChat);
                return true;
            }
            // Escape is swallowed in both branches, so it never reaches the base class, where a
            // dialog would commonly take it as cancel.
            if (msg.key == Key::Escape) return true;
        } else {
            if (msg.key == Key::Escape) return true;
            // Typing anywhere on the page goes to the chat: the focus moves first, then the key
            // continues to the base.
            m_editChat.SetFocus();
        }
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

bool CItemShopScreen::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window& control, plat::ui::CtlType,
                                 plat::ui::CtlColors& colors) {
    // False leaves the colours of the other controls as they are.
    if (&control != &m_editChat) return false;
    colors.back = kShopColour;
    colors.text = kWhite;
    return true;
}

void CItemShopScreen::OnTick() {
    const CTitleManager& title = Context().title;
    // Nothing is drawn until the car sprite is loaded under a name and the own info is there,
    // because both are read below.
    if (!m_carSprite || !m_carSprite->BaseName()[0] || !title.ownInfo) return;
    m_preview.SetInterfaceSprites(title.lobbySprite);
    // The preview changes with the animation frame, so it is drawn straight to the window on each
    // tick instead of through OnPaint.
    plat::ui::WindowDC dc(*this);
    const KCarInfo& car = title.ownInfo->car;
    m_preview.DrawCar(dc, "0", static_cast<int>(AnimationFrame()), 0.7f, true, kShopColour, &car, true,
                      car.CarClass());
}

void CItemShopScreen::OnPaint(plat::ui::PaintDC& dc) {
    const LobbyContext& c = Context();
    const PlayerInfo* own = c.title.ownInfo;
    if (!own) return;
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    // Each text black where it is given and white one pixel up and left.
    auto text = [&dc](const std::string& s, const Rect& r, unsigned flags) {
        plat::ui::DrawShadowText(dc, s, r.Offset(-1, -1), flags, kWhite);
    };
    // The largest u32 has ten digits, so with " PD" and the terminator 14 bytes are used.
    char line[64];
    std::snprintf(line, sizeof line, "%u PD", own->money);
    text(line, kMoneyRect, plat::kTextRight);
    // With nothing chosen the three item texts are left out, and the invalidated areas show the
    // bare background.
    if (const KItemInfo* item = SelectedItem(); item && item->itemId != kEmpty) {
        text(Text(item->nameKey), kNameRect, plat::kTextWordBreak);
        text(Text(item->descriptionKey), kDescriptionRect, plat::kTextWordBreak);
        std::snprintf(line, sizeof line, "%u PD", item->price);
        text(line, kPriceRect, plat::kTextRight);
    }
    COwnInfoPanel::Draw(dc, c.title, *own, &c.frame.LevelIcons(), [this](const char* key) { return Text(key); });
}
