/*
 * Lists users who can be invited and passes the chosen one to the invite-request popup. A round
 * runs in a fixed order: Reset empties the table and the rows, SetUser stores entries by number,
 * and Show builds the rows and opens the window. Clicks only record the row in m_nSelected; a
 * double click or the invite button goes through Invite, which fills and opens the other popup.
 * Nothing is sent to the server from here.
 */
#include "lobbyui/CInviteListPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "lobbyui/CInviteRequestPopup.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using I = CInviteListPopup;
constexpr Rect kListRect = Rect::FromSize(16, 56, 165, 173);

constexpr plat::ui::ControlRow kRows[] = {
    {I::kList, ControlKind::ListView, kListRect, plat::ui::StyleTabStop, true, ""},
    {I::kInvite, ControlKind::OwnerDrawButton, Rect{23, 241, 90, 286}, 0, true, ""},
    {I::kCancel, ControlKind::OwnerDrawButton, Rect{107, 241, 174, 286}, 0, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {198, 291}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {I::kInvite, Rect{23, 241, 90, 286}, "btn_invite.bmp", "PD_INVITE"},
    {I::kCancel, Rect{107, 241, 174, 286}, "btn_cancel.bmp", "PD_CANCEL"},
};
// The list's title, a picture of "lobby.nri".
constexpr plat::Point kTitleMark{99, 34};
constexpr PaintedArea kPainted[] = {{PaintedArea::Kind::Mark, PointArea(kTitleMark), "userlist"}};
const DialogLayout kLayout{"bg_invitelist.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CInviteListPopup::Layout() { return kLayout; }

CInviteListPopup::CInviteListPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // Registers the popup as the title manager's invite-list view, through which users are stored
    // and the list is shown.
    context.title.Views().inviteList = this;
}

void CInviteListPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kList, m_list);
    plat::ui::DDX_Control(dx, kInvite, m_btnInvite);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
}

bool CInviteListPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    m_list.MoveWindow(kListRect);
    SetupHoverButtons(kButtons);
    m_list.SetFont(plat::ui::GetFrameFonts().normal);
    m_list.InsertColumn(0, Text("PD_ID"), plat::ui::ColumnFormat::Left, 107);
    m_list.InsertColumn(1, Text("PD_SEX"), plat::ui::ColumnFormat::Left, 40);
    m_list.SetBkColor(kEditBack);
    m_list.SetTextBkColor(kEditBack);
    m_list.SetTextColor(kWhite);
    m_list.SetImageList(&Context().frame.LevelIcons());
    m_list.m_nColumnCount = 2;
    m_list.SetBkColors(kEditBack, kEditBack);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | plat::ui::LVS_EX_FULLROWSELECT | plat::ui::LVS_EX_FLATSB);
    return true;
}

// Must run before each new round: SetUser only adds to the count and FillList only appends rows,
// so leftovers would show up again beside the new users.
void CInviteListPopup::Reset() {
    m_nSelected = -1;
    m_nCount = 0;
    m_list.DeleteAllItems();
    for (LobbyUserInfo& u : m_users) u = LobbyUserInfo{};
}

void CInviteListPopup::SetUser(int index, const LobbyUserInfo& user) {
    // The server's number indexes the table; one beyond it is not stored.
    if (index < 0 || index >= kUsers) return;
    m_users[index] = user;
    // Counts calls, not distinct users; storing the same number twice replaces the entry but still
    // adds two. FillList uses the count as its upper limit of rows.
    ++m_nCount;
}

void CInviteListPopup::FillList() {
    int rows = 0;
    // Stops once the stored count is reached. With users stored at 3 and 7 the count is 2, so the
    // scan ends after entry 7 instead of walking all 550.
    for (int i = 0; i < kUsers && rows < m_nCount; ++i) {
        const LobbyUserInfo& u = m_users[i];
        if (!u.Used()) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), u.name, u.level);
        m_list.SetItemText(row, 1, plat::KR((u.flags & LobbyUserInfo::kMale) ? "♂" : "♀"));
        // The row keeps its table index, since the two differ as soon as there are gaps: the user
        // stored at 7 may sit in row 1.
        m_list.SetItemData(row, i);
        ++rows;
    }
}

void CInviteListPopup::Show() {
    FillList();
    ShowCentred();
}

void CInviteListPopup::OnPaint(plat::ui::PaintDC& dc) {
    // The sprite may not be there; the popup then appears without its title picture.
    if (KSprite* lobby = Context().title.lobbySprite) lobby->DrawToDC(&dc, "userlist", 0, kTitleMark.x, kTitleMark.y);
}

void CInviteListPopup::Invite(int row, bool sound) {
    // The row is remembered even when the steps below give up, so the selection follows the latest
    // attempt.
    m_nSelected = row;
    if (row < 0 || row >= m_list.GetItemCount()) return;
    // Taken from the row's own text, so no way back from the row to the table is needed.
    const std::string name = plat::Cp949Cut(m_list.GetItemText(row, 0), 20);
    if (sound) PlayEffect("lobby_ok");
    // A popup that is absent or of another type gives null here and ends the attempt below.
    auto* request = dynamic_cast<CInviteRequestPopup*>(Context().frame.GetPopup(Popup::InviteRequest));
    // One invitation at a time: an open request is not filled again.
    if (!request || request->m_bShown) return;
    // Dropped only when the request really opens. If another request is still open, the selection
    // stays and the invite button can be tried again; after a success a row has to be clicked
    // anew.
    m_nSelected = -1;
    request->SetTarget(name.c_str());
    request->ShowCentred();
}

bool CInviteListPopup::OnCommand(int id, plat::ui::Cmd code) {
    if (id == kInvite && code == plat::ui::Cmd::Clicked) {
        // The sound is turned off in Invite because it is played just below, with or without a
        // selection; otherwise it would play twice.
        if (m_nSelected >= 0) Invite(m_nSelected, false);
        PlayEffect("lobby_ok");
        return true;
    }
    return CPopupDialog::OnCommand(id, code);
}

intptr_t CInviteListPopup::OnNotify(plat::ui::NotifyInfo& info) {
    using plat::ui::Notify;
    if (info.id == kList && info.code == Notify::Click) {
        // A negative item leaves nothing selected, and the invite button then only plays its
        // sound.
        m_nSelected = info.item;
        return 0;
    }
    if (info.id == kList && info.code == Notify::DblClk) {
        Invite(info.item, true);
        return 0;
    }
    return CPopupDialog::OnNotify(info);
}

void CInviteListPopup::OnCancel() {
    // Only the shown mark is cleared; users and rows stay stored until the next Reset.
    m_bShown = 0;
    Context().frame.PlayEffect("lobby_cancel", "lobby_cancle.wav");
    Close();
}
