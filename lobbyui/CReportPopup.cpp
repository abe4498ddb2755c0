/*
 * Gathers a reported player's id, a reason and a check state, adds the tail of the chat on the
 * current page and hands the lot to the network device once the player confirms. The tables at the
 * top describe the controls and button pictures; OnInitDialog then sets the edits' fonts, limits
 * and places. Whenever the popup is shown or gets the focus, EditToFill decides from the id's
 * length which edit receives it. OnOK checks the reason first, then the id and the chat, and a
 * refusal returns with the typed text untouched. Sending, declining and cancelling all end in
 * Close, which clears the state for the next opening.
 */
#include "lobbyui/CReportPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/RichEdit.h"

namespace {

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::StyleTabStop;

constexpr Rect kOkRect = Rect::FromSize(75, 238, 67, 45);
constexpr Rect kCancelRect = Rect::FromSize(197, 238, 67, 45);
constexpr Rect kIdRect = Rect::FromSize(99, 128, 87, 14);
constexpr Rect kReasonRect = Rect::FromSize(22, 186, 290, 14);
constexpr Rect kCheckRect = Rect::FromSize(35, 211, 15, 13);
constexpr u32 kWhite = 0xFFFFFF;

// The button rectangles are shared with kButtons below, so a control and its picture cover the
// same area; move both through the constant.
const plat::ui::ControlRow kRows[] = {
    {CReportPopup::kIdEdit, ControlKind::Edit, kIdRect, StyleTabStop, true, ""},
    {CReportPopup::kReasonEdit, ControlKind::Edit, kReasonRect, StyleTabStop, true, ""},
    {CReportPopup::kCheck, ControlKind::CheckBox, kCheckRect, StyleTabStop | plat::ui::StyleAutoCheck, true, ""},
    {plat::ui::IDOK, ControlKind::OwnerDrawButton, kOkRect, StyleTabStop, true, ""},
    {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, kCancelRect, StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 288}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};
const HoverButtonRow kButtons[] = {
    {plat::ui::IDOK, kOkRect, "btn_confirm.bmp", "PD_OK"},
    {plat::ui::IDCANCEL, kCancelRect, "btn_cancel.bmp", "PD_CANCEL"},
};
const DialogLayout kLayout{"bg_112.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& CReportPopup::Layout() { return kLayout; }

CReportPopup::CReportPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) { Reset(); }

bool CReportPopup::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// m_nReportCount is left alone on purpose of its meaning: it counts over the popup's whole life,
// while Close calls this at each closing.
void CReportPopup::Reset() {
    m_nCheck = 0;
    m_bShown = 0;
}

void CReportPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kIdEdit, m_editId);
    plat::ui::DDX_Control(dx, kReasonEdit, m_editReason);
    plat::ui::DDX_Control(dx, kCheck, m_check);
    plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnOk);
    plat::ui::DDX_Control(dx, plat::ui::IDCANCEL, m_btnCancel);
    plat::ui::DDX_Check(dx, kCheck, m_nCheck);
}

bool CReportPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    const plat::FontPtr& font = plat::ui::GetFrameFonts().normal;
    m_editId.SetFont(font);
    m_editReason.SetFont(font);
    m_editId.SetLimitText(kIdChars);
    m_editId.MoveWindow(kIdRect);
    m_editReason.SetLimitText(kReasonChars);
    m_editReason.MoveWindow(kReasonRect);
    m_check.MoveWindow(kCheckRect);
    return true;
}

// The name is cut to the length the id edit accepts from typing. A null name empties the edit, and
// EditToFill then picks the id edit instead of the reason.
void CReportPopup::SetReportTarget(const char* name) {
    m_editId.SetWindowText(plat::Cp949Cut(name ? name : "", kIdChars));
}

void CReportPopup::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    if (!show) return;
    // The id is not cleared here, so a target set before showing survives and the focus goes
    // straight to the reason. The reason and the check are wiped, so nothing of an earlier report
    // is carried over.
    EditToFill().SetFocus();
    m_editReason.Clear();
    m_check.SetCheck(0);
}

void CReportPopup::OnSetFocus(plat::ui::Window* old) {
    CBitmapDialog::OnSetFocus(old);
    EditToFill().SetFocus();
}

bool CReportPopup::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window& control, plat::ui::CtlType,
                              plat::ui::CtlColors& colors) {
    // Controls are told apart by address. For the check box only the background is set; its text
    // colour stays as the caller passed it.
    if (&control == &m_editId || &control == &m_editReason) {
        colors.back = kEditBack;
        colors.text = kWhite;
        return true;
    }
    if (&control == &m_check) {
        colors.back = kCheckBack;
        return true;
    }
    return false;
}

void CReportPopup::OnLButtonDown(unsigned mods, plat::Point pt) {
    StartCaptionDrag();
    CBitmapDialog::OnLButtonDown(mods, pt);
}

std::string CReportPopup::Evidence(std::string_view chat) {
    // The newest lines: the tail, starting on a character boundary.
    std::size_t from = 0;
    // The walk starts at byte 0 because a CP949 trail byte can't be recognised from the middle of
    // a text. With 1000 bytes, want is 104; if a two-byte character starts at 103, from ends at
    // 105 and 895 bytes are kept.
    if (chat.size() > kEvidenceBytes) {
        const std::size_t want = chat.size() - kEvidenceBytes;
        while (from < want) from += plat::Cp949CharLen(chat, from);
    }
    std::string out(chat.substr(from));
    // Replacements keep the length, so the byte limit still holds. A CR or LF standing alone stays
    // as it is.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') out[i] = out[i + 1] = ' ';
        else if (out[i] == '\'') out[i] = ' ';
    }
    return out;
}

std::string CReportPopup::ChatOfPageShown() const {
    const LobbyContext& c = Context();
    // The chat outputs of the lobby, the game room and the item shop are
    // rich-text panes; on other pages there is none.
    auto* pane = dynamic_cast<plat::ui::RichEdit*>(c.title.Views().Chat(c.frame.CurrentPage()));
    return pane ? pane->GetWindowText() : std::string();
}

void CReportPopup::OnOK() {
    const LobbyContext& c = Context();
    m_nCheck = m_check.GetCheck();
    const std::string id = m_editId.GetWindowText(kIdChars + 1);
    const std::string reason = m_editReason.GetWindowText(kReasonChars + 1);
    // Sizes are bytes, not characters: three two-byte characters make 6 and are refused, four make
    // 8 and pass.
    if (reason.size() < kReasonMinimum) {
        c.title.ShowNotice(Text("PANEL_ERR_NOTE_LENGTH").c_str(), MessageBoxKind::Ok);
        return;
    }
    const std::string evidence = Evidence(ChatOfPageShown());
    // Both cases share one notice, so on a page without a chat pane even a well-filled form ends
    // here.
    if (id.size() < kIdMinimum || evidence.empty()) {
        c.title.ShowNotice(Text("PANEL_112_WRONG_TYPE").c_str(), MessageBoxKind::Ok);
        return;
    }
    PlayEffect("lobby_ok");
    // Only a confirmed report is sent and counted; declining skips both and still closes.
    if (Confirm(Text("PANEL_IS_REPORT112").c_str())) {
        c.network.SendReportUserRequest(id.c_str(), reason.c_str(), evidence.c_str(), static_cast<u8>(m_nCheck));
        ++m_nReportCount;
    }
    PlayEffect("lobby_ok");
    Close();
}

void CReportPopup::OnCancel() {
    Context().frame.PlayEffect("lobby_cancel", "lobby_cancle.wav");
    Close();
}

// Emptying the id makes the next opening without a target start in the id edit. The dialog result
// is IDCANCEL on each path, so it doesn't tell whether a report was sent.
void CReportPopup::Close() {
    Reset();
    m_editId.Clear();
    EndDialog(plat::ui::IDCANCEL);
}
