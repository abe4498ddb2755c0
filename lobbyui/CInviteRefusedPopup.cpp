/*
 * Displays the answer of a player who turned an invitation down. Show takes the name and reply,
 * stores them through SetNames and centres the window; OnPaint draws both from the stored strings.
 * OnOK empties them and closes.
 */
#include "lobbyui/CInviteRefusedPopup.h"

#include "client/title/CTitleManager.h"
#include "platform/ui/Fonts.h"

using plat::Rect;

namespace {

constexpr plat::ui::ControlRow kRows[] = {
    {plat::ui::IDOK, plat::ui::ControlKind::OwnerDrawButton, Rect{135, 127, 203, 173}, 0, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 177}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {{plat::ui::IDOK, Rect{135, 127, 203, 173}, "btn_confirm.bmp", "PD_OK"}};
// Who refused and the reply.
constexpr Rect kNameRect{24, 62, 105, 76}, kReplyRect{24, 93, 313, 107};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kNameRect, "name"},
    {PaintedArea::Kind::Text, kReplyRect, "reply"},
};
const DialogLayout kLayout{"bg_inviterefuse.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CInviteRefusedPopup::Layout() { return kLayout; }

CInviteRefusedPopup::CInviteRefusedPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // Registers the popup as the title manager's view for refusals, so it can be shown through
    // IInviteRefusedView.
    context.title.Views().inviteRefused = this;
}

void CInviteRefusedPopup::SetNames(const char* name, const char* text) {
    // Null becomes an empty string, because a std::string must not be assigned from a null
    // pointer.
    m_strName = name ? name : "";
    m_strReply = text ? text : "";
    // The texts are painted, not held by controls, so new ones appear only after a repaint.
    Invalidate(true);
}

void CInviteRefusedPopup::Show(const char* name, const char* message) {
    SetNames(name, message);
    ShowCentred();
}

void CInviteRefusedPopup::DoDataExchange(plat::ui::DataExchange& dx) { plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnOk); }

bool CInviteRefusedPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    return true;
}

void CInviteRefusedPopup::OnPaint(plat::ui::PaintDC& dc) {
    // Without a frame font the texts are drawn in whatever font the device context already has.
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    plat::ui::DrawShadowText(dc, m_strName, kNameRect, plat::kTextLeft, kWhite);
    plat::ui::DrawShadowText(dc, m_strReply, kReplyRect, plat::kTextLeft, kWhite);
}

void CInviteRefusedPopup::OnOK() {
    m_strName.clear();
    m_strReply.clear();
    // Shown() reads this mark, so it has to be cleared along with closing the window.
    m_bShown = 0;
    PlayEffect("lobby_ok");
    Close();
}
