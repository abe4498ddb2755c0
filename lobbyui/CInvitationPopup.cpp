/*
 * Shows a received invitation and turns the player's answer into a network request. Show stores
 * the room, inviter and text, and OnPaint draws them over the background. OnOK checks the room
 * against the title manager's room table and either sends a join request or raises a notice;
 * OnCancel sends the typed reply to the inviter. Both read the stored fields first and call Reset
 * afterwards, because Reset wipes them.
 */
#include "lobbyui/CInvitationPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/network/PacketKeyTable.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

#include <cstdlib>
#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using V = CInvitationPopup;
// Shared by the control table and the MoveWindow call in OnInitDialog, so the edit field's place
// is set in one spot.
constexpr Rect kReplyRect = Rect::FromSize(23, 142, 290, 15);

constexpr plat::ui::ControlRow kRows[] = {
    {V::kAccept, ControlKind::OwnerDrawButton, Rect{86, 176, 154, 222}, 0, true, ""},
    {V::kRefuse, ControlKind::OwnerDrawButton, Rect{184, 176, 252, 222}, 0, true, ""},
    {V::kReply, ControlKind::Edit, kReplyRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 226}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {V::kAccept, Rect{86, 176, 154, 222}, "btn_agree.bmp", "PD_ACCEPT"},
    {V::kRefuse, Rect{184, 176, 252, 222}, "btn_refuse.bmp", "PD_REFUSAL"},
};
// The room number, the inviter and the invitation (white over a black shadow).
constexpr Rect kRoomRect{291, 62, 320, 75}, kInviterRect{25, 62, 200, 76}, kTextRect{24, 93, 313, 105};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kRoomRect, "room number"},
    {PaintedArea::Kind::Text, kInviterRect, "inviter"},
    {PaintedArea::Kind::Text, kTextRect, "invitation"},
};
const DialogLayout kLayout{"bg_invite.bmp", &kTemplate, kButtons, kPainted};

constexpr int kPlaying = 2;

}  // namespace

const DialogLayout& CInvitationPopup::Layout() { return kLayout; }

CInvitationPopup::CInvitationPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // Registers the popup as the title manager's invitation view, through which it is reached as
    // IInvitationView.
    context.title.Views().invitation = this;
}

void CInvitationPopup::SetInvitation(int roomNumber, const char* inviter, const char* text) {
    // Kept as the text on display, one above the table index: room 0 is shown as "1". OnOK
    // converts it back.
    m_strRoom = std::to_string(roomNumber + 1);
    CopyField(m_szInviter, inviter);
    m_strText = text ? text : "";
    Invalidate(true);
}

void CInvitationPopup::Show(u16 room, const char* inviter, const char* message) {
    SetInvitation(room, inviter, message);
    ShowCentred();
}

void CInvitationPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kAccept, m_btnAccept);
    plat::ui::DDX_Control(dx, kRefuse, m_btnRefuse);
    plat::ui::DDX_Control(dx, kReply, m_editReply);
}

bool CInvitationPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_editReply.MoveWindow(kReplyRect);
    m_editReply.SetFont(plat::ui::GetFrameFonts().normal);
    m_editReply.SetLimitText(kReplyLimit);
    return true;
}

void CInvitationPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    using plat::ui::DrawShadowText;
    DrawShadowText(dc, m_strRoom, kRoomRect, plat::kTextCenter, kWhite);
    DrawShadowText(dc, m_szInviter, kInviterRect, plat::kTextLeft, kWhite);
    DrawShadowText(dc, m_strText, kTextRect, plat::kTextLeft, kWhite);
}

bool CInvitationPopup::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        // The reply field has the focus while the popup is open, so Enter accepts even when a
        // reply has been typed; that reply is not sent.
        OnOK();
        return true;
    }
    return CPopupDialog::PreTranslateMessage(msg);
}

void CInvitationPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    if (show) m_editReply.SetFocus();
}

// Clearing m_bShown makes Shown() answer false. The window itself is not closed here; that is left
// to the caller.
void CInvitationPopup::Reset() {
    m_strText.clear();
    m_strRoom.clear();
    m_bShown = 0;
    m_editReply.SetWindowText("");
    std::memset(m_szInviter, 0, sizeof m_szInviter);
}

void CInvitationPopup::OnOK() {
    const LobbyContext& c = Context();
    // Undoes the offset from SetInvitation: "1" becomes index 0. Emptied text reads as 0 and
    // becomes -1, which the range check below turns away before the table is indexed.
    const int room = std::atoi(m_strRoom.c_str()) - 1;
    PlayEffect("lobby_ok");
    if (room < 0 || room >= CTitleManager::kRooms) {
        Reset();
        return;
    }
    const RoomInfo& entry = c.title.rooms[room];
    // The first match decides the notice, so a room that is both playing and full is reported as
    // playing. The unused test comes first because the state and player counts matter only for a
    // room that exists.
    const char* refusal = !entry.Used()                                 ? "PANEL_ALREADY_DESTROY_ROOM"
                          : entry.State() == kPlaying                   ? "PANEL_ALREADY_PLAY_GAME"
                          : entry.Players() == entry.MaximumPlayers() ? "PANEL_ROOM_USER_FULL"
                                                                        : nullptr;
    if (refusal) {
        // A message box already on screen is left alone and this notice is dropped; the join
        // request is withheld either way.
        if (!c.frame.IsMessageBoxShown()) c.frame.ShowMessageBox(Text(refusal).c_str(), MessageBoxKind::Ok);
    } else {
        // A locked room takes the invitation pass in place of its password.
        char pass[5] = {};
        const auto& bytes = InvitationPass();
        // The buffer starts zeroed and holds five bytes, so a pass of up to four bytes stays
        // zero-terminated.
        std::memcpy(pass, bytes.data(), bytes.size());
        c.network.SendJoinRoomRequest(OwnChannel(), static_cast<u16>(room), entry.HasPassword() ? pass : "");
    }
    Reset();
    Close();
}

void CInvitationPopup::OnCancel() {
    // The reply and the inviter's name must be used before Reset empties both. An empty reply is
    // sent as well, so the inviter still gets an answer.
    const std::string reply = EditText(m_editReply, kReplyBytes);
    Context().network.SendRefuseInvitation(m_szInviter, reply.c_str());
    Reset();
    PlayEffect("lobby_cancle");
    Close();
}
