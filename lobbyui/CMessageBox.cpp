/*
 * Shows one short text with OK alone or with OK and Cancel, either as a lasting modeless window or
 * as a modal question on the stack. A modeless box gets its text through SetMessage, which also
 * arranges the buttons; a modal one gets it through SetText before the window exists, and
 * OnInitDialog arranges the buttons from the kind. The kind, format and text stay until OK or
 * Cancel calls Reset, except that OK on a closing box leaves them and asks the main window to
 * close. When automatic answers are on, OnShowWindow posts a scripted answer to the message loop.
 */
#include "lobbyui/CMessageBox.h"

#include "platform/Cp949.h"
#include "platform/Env.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Screen.h"

#include <cstring>
#include <string>

namespace {

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;

// These places overlap by 6 pixels (OK ends at 213, Cancel starts at 207), so OK has to move to
// the left place before both buttons are shown.
const ControlRow kRows[] = {
    {plat::ui::IDOK, ControlKind::OwnerDrawButton, Rect{146, 110, 213, 155}, plat::ui::StyleTabStop, true, ""},
    {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, Rect{207, 110, 274, 155}, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {CMessageBox::kWidth, CMessageBox::kHeight}, 0, kRows,
                                         plat::ui::kUnitsSansSerif8, true, false};

// One switch for every box in the process, read each time a box with a kind is shown.
bool g_autoAnswer = false;

constexpr const char* kOkStrip = "btn_confirm.bmp";
constexpr const char* kCancelStrip = "btn_cancel.bmp";
// The text, white over its black shadow one pixel right and down.
constexpr Rect kTextRect{26, 29, 330, 90};

}  // namespace

const Rect CMessageBox::kLeftRect{85, 110, 152, 155};
const Rect CMessageBox::kMiddleRect{146, 110, 213, 155};
const Rect CMessageBox::kRightRect{207, 110, 274, 155};

namespace {
// OK sits in the middle, or on the left beside Cancel.
const HoverButtonRow kButtons[] = {
    {plat::ui::IDOK, CMessageBox::kMiddleRect, kOkStrip, "PD_OK"},
    {plat::ui::IDOK, CMessageBox::kLeftRect, kOkStrip, "PD_OK"},
    {plat::ui::IDCANCEL, CMessageBox::kRightRect, kCancelStrip, "PD_CANCEL"},
};
// One pixel wider and taller than the text rectangle, to take in the shadow: 26, 29, 331, 91.
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, {kTextRect.left, kTextRect.top, kTextRect.right + 1, kTextRect.bottom + 1}, "text"}};
const DialogLayout kLayout{"bg_msgbox.bmp", &kTemplate, kButtons, kPainted};
}  // namespace

void CMessageBox::SetAutoAnswer(bool on) { g_autoAnswer = on; }

const DialogLayout& CMessageBox::Layout() { return kLayout; }

CMessageBox::CMessageBox(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    m_szText[0] = '\0';
    Reset();
}

bool CMessageBox::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// Format 1 has the centring bit set that OnPaint tests, so centred text is the default.
void CMessageBox::Reset() {
    m_nKind = MessageBoxKind::None;
    m_nFormat = 1;
    m_bShown = 0;
    m_szText[0] = '\0';
}

// The last byte of the buffer is kept for the terminator. A two-byte character that would start at
// byte 127 is dropped whole, leaving 126 bytes rather than half a character.
void CMessageBox::StoreText(const char* text) {
    std::string cut = plat::Cp949Cut(text, kTextBytes - 1);
    std::memcpy(m_szText, cut.data(), cut.size());
    m_szText[cut.size()] = '\0';
}

// Works on the buttons directly, so the window must already have been created. A null text changes
// the kind and format but keeps the text already stored, and OkCancel leaves the buttons as they
// stand.
void CMessageBox::SetMessage(const char* text, MessageBoxKind kind, unsigned format) {
    m_nKind = kind;
    m_nFormat = format;
    if (kind != MessageBoxKind::OkCancel) {
        m_btnOk.ShowWindow(true);
        m_btnCancel.ShowWindow(false);
        m_btnOk.MoveWindow(m_rcMiddle, true);
    }
    if (text) StoreText(text);
    Invalidate(true);
}

// Stores values only and touches no control, which is why it can run before the dialog is created.
void CMessageBox::SetText(const char* text, MessageBoxKind kind, unsigned format) {
    m_nKind = kind;
    m_nFormat = format;
    if (text) StoreText(text);
}

int CMessageBox::DoModal() { return plat::ui::Dialog::DoModal(plat::ui::GetMainWnd()); }

// The text and kind must be set before DoModal, because OnInitDialog chooses the buttons from the
// kind. The answer is taken from DoModal's result, since OnOK has reset the box's own state by
// then.
bool CMessageBox::Ask(const LobbyContext& context, const char* text, MessageBoxKind kind, unsigned format) {
    CMessageBox box(context);
    box.SetBackgroundPath(box.TitlePath("bg_msgbox.bmp"));
    box.SetText(text, kind, format);
    return box.DoModal() == plat::ui::IDOK;
}

// The question runs in a separate box, so the text and kind of this one are left as they were.
bool CMessageBox::RunModalCopy(const char* text, MessageBoxKind kind, unsigned format) {
    return Ask(Context(), text, kind, format);
}

void CMessageBox::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnOk);
    plat::ui::DDX_Control(dx, plat::ui::IDCANCEL, m_btnCancel);
}

bool CMessageBox::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_rcLeft = kLeftRect;
    m_rcMiddle = kMiddleRect;
    m_rcRight = kRightRect;
    const std::string ok = Text("PD_OK"), cancel = Text("PD_CANCEL");
    const std::string okPath = TitlePath(kOkStrip), cancelPath = TitlePath(kCancelStrip);
    SetupHoverButton(&m_btnOk, &m_rcMiddle, okPath.c_str(), ok.c_str());
    SetupHoverButton(&m_btnCancel, &m_rcRight, cancelPath.c_str(), cancel.c_str());
    // Both buttons now sit at their single-button and Cancel places; only OkCancel has to move OK,
    // to the left. The pair is then centred in the 360 pixel box, with 85 pixels free on the left
    // and 86 on the right.
    switch (m_nKind) {
    case MessageBoxKind::OkCancel:
        m_btnOk.ShowWindow(true);
        m_btnCancel.ShowWindow(true);
        m_btnOk.SetWindowPosition(m_rcLeft.left, m_rcLeft.top);
        m_btnCancel.SetWindowPosition(m_rcRight.left, m_rcRight.top);
        SetWindowSize(kWidth, kHeight);
        CenterWindow();
        ShowWindow(true);
        break;
    case MessageBoxKind::Ok:
        m_btnCancel.ShowWindow(false);
        SetWindowSize(kWidth, kHeight);
        CenterWindow();
        break;
    default:
        // The frame's box (no kind yet), notices and closing boxes: SetMessage
        // shows OK when a text comes.
        m_btnOk.ShowWindow(false);
        m_btnCancel.ShowWindow(false);
        break;
    }
    return true;
}

void CMessageBox::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    unsigned flags = plat::kTextWordBreak;
    // Only the lowest bit of the format is used here: set, the lines are centred; clear, they are
    // not. Words wrap either way.
    if (m_nFormat & 1) flags |= plat::kTextCenter;
    plat::ui::DrawShadowText(dc, m_szText, kTextRect, flags, 0xFFFFFF);
}

void CMessageBox::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    if (!show) return;
    m_bShown = 1;
    // A box without a kind has no message yet, so it is neither traced nor answered.
    if (m_nKind == MessageBoxKind::None) return;
    plat::trace::Box("cmb" + std::to_string(ToInt(m_nKind)), "", m_szText);
    // A picture of the box for PDROME_SHOTS, once it is painted.
    if (!plat::env::ShotsDir().empty()) plat::MainLoop().Post([] { plat::ui::TheScreen().Shot("msgbox"); });
    if (!g_autoAnswer) return;
    const MessageBoxKind kind = m_nKind;
    // The answer runs later from the message loop, when a box on the stack may already be gone.
    // The handle is checked first, so no member is read through a dead pointer, and m_bShown then
    // drops the answer if the box was closed in the meantime.
    auto alive = Handle();
    plat::MainLoop().Post([this, alive, kind] {
        auto p = alive.lock();
        if (!p || !*p || !m_bShown) return;
        const plat::BoxAnswer a = plat::ScriptedAnswer(kind == MessageBoxKind::OkCancel ? plat::BoxKind::OkCancel : plat::BoxKind::Ok);
        SendCommand(a == plat::BoxAnswer::Cancel ? plat::ui::IDCANCEL : plat::ui::IDOK);
    });
}

void CMessageBox::OnOK() {
    if (m_nKind == MessageBoxKind::Closes) {
        // The box stays up while the client closes.
        if (plat::ui::Window* main = plat::ui::GetMainWnd()) main->PostClose();
        return;
    }
    // Reset comes before the base class closes the box; it also clears m_bShown, so an answer
    // still waiting in the loop does nothing.
    Reset();
    CBitmapDialog::OnOK();
}

void CMessageBox::OnCancel() {
    Reset();
    CBitmapDialog::OnCancel();
}

// Return means OK even when Cancel has the focus. Escape posts Cancel even for a box that shows OK
// alone, so Ask returns false for it; a closing box gets OK instead. Both keys are used up here
// and do not reach the base class.
bool CMessageBox::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        PostCommand(plat::ui::IDOK);
        return true;
    }
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Escape) {
        PostCommand(m_nKind == MessageBoxKind::Closes ? plat::ui::IDOK : plat::ui::IDCANCEL);
        return true;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}
