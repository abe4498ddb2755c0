/*
 * Shows a proposed expulsion and passes an assent on to the server. The constructor enters the
 * popup in the title manager's views, through which Show is reached as an IKickVoteView; Show
 * fills the texts and centres the window. Either button ends in Reset and Close, and Reset also
 * clears the flag that Shown reports, which frees the popup for another question.
 */
#include "lobbyui/CExpulsionVotePopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

#include <cstring>

using plat::Rect;

namespace {

constexpr plat::ui::ControlRow kRows[] = {
    {plat::ui::IDOK, plat::ui::ControlKind::OwnerDrawButton, Rect{85, 141, 153, 187}, 0, true, ""},
    {plat::ui::IDCANCEL, plat::ui::ControlKind::OwnerDrawButton, Rect{183, 141, 251, 187}, 0, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 191}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {plat::ui::IDOK, Rect{85, 141, 153, 187}, "btn_assent.bmp", "PD_OK"},
    {plat::ui::IDCANCEL, Rect{183, 141, 251, 187}, "btn_against.bmp", "PD_REVERSE"},
};
// The player voted on and the reason.
constexpr Rect kTargetRect{24, 62, 105, 76}, kReasonRect{24, 107, 313, 121};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kTargetRect, "name"},
    {PaintedArea::Kind::Text, kReasonRect, "reason"},
};
// Both the constructor and Layout() read this, so the background is named in one place.
const DialogLayout kLayout{"bg_expulsionvote.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CExpulsionVotePopup::Layout() { return kLayout; }

CExpulsionVotePopup::CExpulsionVotePopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // The views hold a plain pointer, so the popup has to outlive every use made of it there.
    context.title.Views().kickVote = this;
    Reset();
}

// A null reason leaves the buffer untouched; after a Reset that means an empty reason line.
void CExpulsionVotePopup::SetVote(const char* name, const char* reason) {
    CopyField(m_szTarget, name);
    if (reason) CopyField(m_szReason, reason);
    Invalidate(true);
}

// The texts are set first, so the window never appears with those of an earlier vote.
void CExpulsionVotePopup::Show(const char* target, const char* reason) {
    SetVote(target, reason);
    ShowCentred();
}

void CExpulsionVotePopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnAssent);
    plat::ui::DDX_Control(dx, plat::ui::IDCANCEL, m_btnAgainst);
}

bool CExpulsionVotePopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    return true;
}

void CExpulsionVotePopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    plat::ui::DrawShadowText(dc, m_szTarget, kTargetRect, plat::kTextLeft, kWhite);
    plat::ui::DrawShadowText(dc, m_szReason, kReasonRect, plat::kTextLeft, kWhite);
}

void CExpulsionVotePopup::Reset() {
    std::memset(m_szReason, 0, sizeof m_szReason);
    std::memset(m_szTarget, 0, sizeof m_szTarget);
    m_bShown = 0;
}

// The answer names the player by m_szTarget, so it has to be sent before Reset zeroes that buffer.
void CExpulsionVotePopup::OnOK() {
    Context().network.SendKickVoteAnswer(m_szTarget);
    PlayEffect("lobby_ok");
    Reset();
    Close();
}

void CExpulsionVotePopup::OnCancel() {
    Reset();
    Context().frame.PlayEffect("lobby_cacel", "lobby_cancle.wav");
    Close();
}
