/*
 * Asks for a message to go with an invitation and sends it to the chosen player. The invite list
 * calls SetTarget and then ShowCentred; showing the window puts the default message in the edit
 * field. OnOK sends the name and message, OnCancel sends nothing, and both finish with Reset and
 * Close. The m_bShown mark that Reset clears is what lets the invite list fill this popup again.
 */
#include "lobbyui/CInviteRequestPopup.h"

#include "client/net/CNetworkDevice.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using R = CInviteRequestPopup;
constexpr Rect kMessageRect = Rect::FromSize(20, 107, 300, 15);

constexpr plat::ui::ControlRow kRows[] = {
    {R::kInvite, ControlKind::OwnerDrawButton, Rect{86, 141, 154, 187}, 0, true, ""},
    {R::kCancel, ControlKind::OwnerDrawButton, Rect{184, 141, 252, 187}, 0, true, ""},
    {R::kMessage, ControlKind::Edit, kMessageRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 191}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {R::kInvite, Rect{86, 141, 154, 187}, "btn_invite.bmp", "PD_INVITE"},
    {R::kCancel, Rect{184, 141, 252, 187}, "btn_cancel.bmp", "PD_CANCEL"},
};
// The invited player's name.
constexpr Rect kTargetRect{134, 62, 215, 76};
constexpr PaintedArea kPainted[] = {{PaintedArea::Kind::Text, kTargetRect, "name"}};
const DialogLayout kLayout{"bg_inviterequest.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CInviteRequestPopup::Layout() { return kLayout; }

// No view is registered with the title manager here; the invite list finds this popup through the
// main frame by its popup number.
CInviteRequestPopup::CInviteRequestPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {}

void CInviteRequestPopup::SetTarget(const char* name) {
    CopyField(m_szTarget, name);
    Invalidate(true);
}

void CInviteRequestPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kInvite, m_btnInvite);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
    plat::ui::DDX_Control(dx, kMessage, m_editMessage);
}

bool CInviteRequestPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_editMessage.MoveWindow(kMessageRect);
    m_editMessage.SetFont(plat::ui::GetFrameFonts().normal);
    m_editMessage.SetWindowText(Text("PD_INVITE_MSG"));
    m_editMessage.SetLimitText(kTextLimit);
    return true;
}

void CInviteRequestPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    // The name is drawn as plain text without the shadow helper, so mode and colour are set here;
    // the transparent mode keeps the background picture visible around the letters.
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(kWhite);
    Rect r = kTargetRect;
    dc.DrawText(m_szTarget, r, plat::kTextLeft);
}

bool CInviteRequestPopup::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        // Enter takes the invite button's route, as a command handled after this message;
        // returning true keeps the key from the edit field.
        PostCommand(kInvite);
        return true;
    }
    return CPopupDialog::PreTranslateMessage(msg);
}

void CInviteRequestPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    if (!show) return;
    m_editMessage.SetFocus();
    // Set again at every showing, because Reset leaves the field empty and a message typed for one
    // player should not greet the next.
    m_editMessage.SetWindowText(Text("PD_INVITE_MSG"));
}

void CInviteRequestPopup::Reset() {
    m_bShown = 0;
    // Clears the whole buffer, so no part of the former name remains behind a shorter one.
    std::memset(m_szTarget, 0, sizeof m_szTarget);
    m_editMessage.SetWindowText("");
}

void CInviteRequestPopup::OnOK() {
    // Message and target have to be read before Reset wipes them. There is no test for an empty
    // message; the request goes out all the same.
    const std::string text = EditText(m_editMessage, kSentBytes);
    Context().network.SendInviteRequest(m_szTarget, text.c_str());
    PlayEffect("lobby_ok");
    Reset();
    Close();
}

void CInviteRequestPopup::OnCancel() {
    Reset();
    PlayEffect("lobby_cancle");
    Close();
}
