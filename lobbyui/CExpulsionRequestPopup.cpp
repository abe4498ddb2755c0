/*
 * Gathers a target and a typed reason and sends them to the server as an expulsion request.
 * SetTarget has to run before the popup is shown, since it supplies both the name that is painted
 * and the number sent in observer mode. OnOK picks the request by the session's mode. OnOK and
 * OnCancel both go through Reset before closing, so the next use starts with an empty name and
 * reason.
 */
#include "lobbyui/CExpulsionRequestPopup.h"

#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using E = CExpulsionRequestPopup;
// Shared by the template row and by MoveWindow in OnInitDialog, so the two cannot drift apart.
constexpr Rect kReasonRect = Rect::FromSize(24, 106, 292, 15);

constexpr plat::ui::ControlRow kRows[] = {
    {E::kOk, ControlKind::OwnerDrawButton, Rect{86, 141, 154, 187}, 0, true, ""},
    {E::kCancel, ControlKind::OwnerDrawButton, Rect{184, 141, 252, 187}, 0, true, ""},
    {E::kReason, ControlKind::Edit, kReasonRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 191}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {E::kOk, Rect{86, 141, 154, 187}, "btn_confirm.bmp", "PD_OK"},
    {E::kCancel, Rect{184, 141, 252, 187}, "btn_cancel.bmp", "PD_CANCEL"},
};
// The name of the player to vote out.
constexpr Rect kTargetRect{24, 62, 105, 76};
constexpr PaintedArea kPainted[] = {{PaintedArea::Kind::Text, kTargetRect, "name"}};
const DialogLayout kLayout{"bg_expulsionrequest.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CExpulsionRequestPopup::Layout() { return kLayout; }

CExpulsionRequestPopup::CExpulsionRequestPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {}

// Name and number must belong to the same player, because OnOK sends one or the other, not both.
// The name buffer has room for 20 bytes and the terminator.
void CExpulsionRequestPopup::SetTarget(const char* name, u8 playerNumber) {
    CopyField(m_szTarget, name);
    m_nTarget = playerNumber;
    Invalidate(true);
}

void CExpulsionRequestPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kOk, m_btnOk);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
    plat::ui::DDX_Control(dx, kReason, m_editReason);
}

bool CExpulsionRequestPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_editReason.MoveWindow(kReasonRect);
    m_editReason.SetFont(plat::ui::GetFrameFonts().normal);
    return true;
}

void CExpulsionRequestPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(kWhite);
    Rect r = kTargetRect;
    dc.DrawText(m_szTarget, r, plat::kTextLeft);
}

// The key is taken before the base class sees it and becomes a posted OK command; returning true
// ends its handling here.
bool CExpulsionRequestPopup::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        PostCommand(kOk);
        return true;
    }
    return CPopupDialog::PreTranslateMessage(msg);
}

// Focus goes to the reason field at each showing, so the player can type at once.
void CExpulsionRequestPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    if (show) m_editReason.SetFocus();
}

void CExpulsionRequestPopup::Reset() {
    m_bShown = 0;
    std::memset(m_szTarget, 0, sizeof m_szTarget);
    m_editReason.SetWindowText("");
}

// The request must go out before Reset, which blanks the name and the edit it is built from.
void CExpulsionRequestPopup::OnOK() {
    const LobbyContext& c = Context();
    if (c.session.Observer()) {
        c.network.SendObserverKickRequest(m_nTarget);
    } else {
        const std::string reason = EditText(m_editReason, kReasonBytes);
        c.network.SendKickVoteRequest(m_szTarget, reason.c_str());
    }
    PlayEffect("lobby_ok");
    Reset();
    Close();
}

void CExpulsionRequestPopup::OnCancel() {
    Reset();
    PlayEffect("lobby_cancle");
    Close();
}
