/*
 * Lists the title's map table entries whose game mode matches the room's and turns the chosen row
 * into a track request. OnShowWindow rebuilds the rows and stores each entry's table index as its
 * row's item data; OnNotify records the row clicked; OnOK goes from that row back through the
 * index to the table entry and sends the entry's id. The row choice is only good for the list it
 * was made in, so it is cleared before each rebuild.
 */
#include "lobbyui/CMapListPopup.h"

#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "platform/Clock.h"
#include "platform/ui/Fonts.h"

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using M = CMapListPopup;
constexpr Rect kListRect = Rect::FromSize(16, 56, 165, 173);

constexpr plat::ui::ControlRow kRows[] = {
    {M::kList, ControlKind::ListView, kListRect, plat::ui::StyleTabStop, true, ""},
    {M::kOk, ControlKind::OwnerDrawButton, Rect{23, 241, 90, 286}, 0, true, ""},
    {M::kCancel, ControlKind::OwnerDrawButton, Rect{107, 241, 174, 286}, 0, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {198, 291}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {M::kOk, Rect{23, 241, 90, 286}, "btn_confirm.bmp", "PD_OK"},
    {M::kCancel, Rect{107, 241, 174, 286}, "btn_cancel.bmp", "PD_CANCEL"},
};
// The list's title, a picture of "lobby.nri" (the invite list's background
// serves both lists).
constexpr plat::Point kTitleMark{99, 34};
constexpr PaintedArea kPainted[] = {{PaintedArea::Kind::Mark, PointArea(kTitleMark), "maplist"}};
const DialogLayout kLayout{"bg_invitelist.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CMapListPopup::Layout() { return kLayout; }

CMapListPopup::CMapListPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // Registers the popup as the title's map list view, the interface that carries Hide.
    context.title.Views().mapList = this;
}

void CMapListPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kList, m_list);
    plat::ui::DDX_Control(dx, kOk, m_btnOk);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
}

bool CMapListPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    m_list.MoveWindow(kListRect);
    SetupHoverButtons(kButtons);
    m_list.InsertColumn(0, Text("PD_MAP_NAME"), plat::ui::ColumnFormat::Left, 93);
    m_list.InsertColumn(1, Text("PD_LEVEL"), plat::ui::ColumnFormat::Center, 56);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | plat::ui::LVS_EX_FULLROWSELECT | plat::ui::LVS_EX_FLATSB);
    m_list.SetFont(plat::ui::GetFrameFonts().normal);
    m_list.SetBkColor(kEditBack);
    m_list.SetTextBkColor(kEditBack);
    m_list.SetTextColor(kWhite);
    m_list.m_nColumnCount = 2;
    return true;
}

void CMapListPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    if (!show) return;
    const CTitleManager& title = Context().title;
    const s32 mode = ToInt(Context().session.Room().gameMode);
    // The old choice goes before the old rows do; otherwise OK could confirm a row number left
    // from the previous list.
    m_nSelected = -1;
    m_list.DeleteAllItems();
    // With no table or a count of zero the list simply stays empty.
    for (int i = 0; i < title.mapCount && title.mapTable; ++i) {
        const MapInfo& map = title.mapTable[i];
        if (map.gameMode != mode) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), map.title);
        m_list.SetItemText(row, 1, map.subtitle);
        // Row numbers and table indexes drift apart as soon as an entry is skipped: if entries 0,
        // 3 and 7 match the mode, row 1 holds index 3.
        m_list.SetItemData(row, i);
    }
}

intptr_t CMapListPopup::OnNotify(plat::ui::NotifyInfo& info) {
    using plat::ui::Notify;
    // A negative item clears the choice, and the check on the double click then keeps it from
    // confirming.
    if (info.id == kList && (info.code == Notify::Click || info.code == Notify::DblClk)) {
        m_nSelected = info.item;
        if (info.code == Notify::DblClk && m_nSelected >= 0) OnOK();
        return 0;
    }
    return CPopupDialog::OnNotify(info);
}

void CMapListPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (KSprite* lobby = Context().title.lobbySprite) lobby->DrawToDC(&dc, "maplist", 0, kTitleMark.x, kTitleMark.y);
}

void CMapListPopup::OnOK() {
    const CTitleManager& title = Context().title;
    // Both steps are checked, the row against the list and its index against the table, so a
    // choice that no longer fits sends nothing and the popup still closes.
    if (m_nSelected >= 0 && m_nSelected < m_list.GetItemCount()) {
        const intptr_t index = m_list.GetItemData(m_nSelected);
        if (index >= 0 && index < title.mapCount && title.mapTable) {
            const MapInfo& map = title.mapTable[index];
            u16 wire = static_cast<u16>(map.id);
            // The random entry asks for a race track drawn now; with none, nothing.
            const int drawn = map.id == 0 ? title.PickRandomRaceMap(static_cast<u32>(plat::WallTime())) : 0;
            // A drawn track goes out negated in 16 bits, which tells it from one picked by hand: a
            // draw of 12 is sent as 65524 (65536 - 12), while a row with id 12 sends 12.
            if (drawn > 0) wire = static_cast<u16>(-drawn);
            if (map.id != 0 || drawn > 0) Context().network.SendSelectMapRequest(OwnChannel(), OwnRoom(), wire);
        }
    }
    m_bShown = 0;
    PlayEffect("lobby_ok");
    Close();
}
