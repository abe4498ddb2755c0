/*
 * Turns a typed password into a join request for the room number stored by SetRoom, on the
 * player's own channel. Enter is posted as the OK command, so key and button share one path
 * through OnOK. OnOK and OnCancel both clear the shown flag and the edit before closing, and only
 * OnOK talks to the network device. SetRoom has to come before OK, since the stored number starts
 * at -1.
 */
#include "lobbyui/CRoomPasswordPopup.h"

#include "client/net/CNetworkDevice.h"
#include "platform/ui/Fonts.h"

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using P = CRoomPasswordPopup;
// The edit keeps the place the dialog resource gave it: dialog units 50, 33,
// 49 x 7 of the template's font.
const Rect kPasswordRect = plat::ui::MapDialogRect(Rect::FromSize(50, 33, 49, 7), plat::ui::kUnitsSansSerif8);

// The button rectangles are pixels and must match those in kButtons; only the password edit comes
// from converted dialog units.
const plat::ui::ControlRow kRows[] = {
    {P::kOk, ControlKind::OwnerDrawButton, Rect{60, 100, 128, 146}, 0, true, ""},
    {P::kCancel, ControlKind::OwnerDrawButton, Rect{158, 100, 226, 146}, 0, true, ""},
    {P::kPassword, ControlKind::Edit, kPasswordRect, plat::ui::StyleTabStop | plat::ui::StylePassword, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {282, 150}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {P::kOk, Rect{60, 100, 128, 146}, "btn_confirm.bmp", "PD_OK"},
    {P::kCancel, Rect{158, 100, 226, 146}, "btn_cancel.bmp", "PD_CANCEL"},
};
const DialogLayout kLayout{"bg_password.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& CRoomPasswordPopup::Layout() { return kLayout; }

CRoomPasswordPopup::CRoomPasswordPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {}

void CRoomPasswordPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kOk, m_btnOk);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
    plat::ui::DDX_Control(dx, kPassword, m_editPassword);
}

bool CRoomPasswordPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_editPassword.SetFont(plat::ui::GetFrameFonts().normal);
    return true;
}

bool CRoomPasswordPopup::PreTranslateMessage(plat::ui::Message& msg) {
    // Returning true consumes the key, so the base class doesn't handle the same Enter a second
    // time.
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        PostCommand(kOk);
        return true;
    }
    return CPopupDialog::PreTranslateMessage(msg);
}

void CRoomPasswordPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    m_editPassword.SetWindowText("");
    if (show) m_editPassword.SetFocus();
}

void CRoomPasswordPopup::OnOK() {
    // An empty password is sent like another one; the answer is left to the server. The room
    // number is narrowed to 16 bits for the request.
    const std::string password = EditText(m_editPassword, kPasswordBytes);
    // The network device sends the observer's join (without a password) in
    // observer mode.
    Context().network.SendJoinRoomRequest(OwnChannel(), static_cast<u16>(m_nRoom), password.c_str());
    PlayEffect("lobby_ok");
    m_bShown = 0;
    m_editPassword.SetWindowText("");
    Close();
}

void CRoomPasswordPopup::OnCancel() {
    // The room number stays stored after a cancel, until SetRoom replaces it.
    m_bShown = 0;
    m_editPassword.SetWindowText("");
    PlayEffect("lobby_cancle");
    Close();
}
