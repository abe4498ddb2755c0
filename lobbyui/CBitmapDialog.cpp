/*
 * Runs what the lobby's dialogs have in common: the bitmap background, the shared keys, the
 * placing of strip buttons and the answers given to controls. SetBackgroundPath only stores a
 * path; OnInitDialog loads the bitmap and each erase paints it, so a path set later has no effect
 * on the picture. Controls find their dialog through ControlHostOf, and its host methods answer
 * from context_, mostly by passing the question on to the frame, the title manager or the session.
 */
#include "lobbyui/CBitmapDialog.h"

#include "client/frame/CMainFrame.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/controls/CCarButton.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/ui/Paint.h"

#include <cstring>

namespace {
// One value for the whole program, not one per dialog.
std::uint32_t g_lastCapture = 0;
}  // namespace

// The old bitmap is dropped first and the new one read into a local, so after a failed read
// loaded_ is false and both sizes are 0.
bool CBackgroundBitmap::Load(const char* path) {
    m_bitmap = plat::Surface();
    loaded_ = false;
    m_nWidth = m_nHeight = 0;
    if (!path) return true;
    plat::Surface s;
    if (!plat::LoadBmpFile(path, plat::ui::TheCompositor().Format(), s)) return false;
    m_bitmap = std::move(s);
    loaded_ = true;
    m_nWidth = m_bitmap.Width();
    m_nHeight = m_bitmap.Height();
    return true;
}

bool CBackgroundBitmap::Draw(plat::Canvas& dc, int, int, int, int) {
    if (!loaded_) return false;
    dc.BitBlt(0, 0, m_nWidth, m_nHeight, m_bitmap, 0, 0);
    return true;
}

CBitmapDialog::CBitmapDialog(const LobbyContext& context, const plat::ui::DialogTemplate* tmpl, unsigned idd)
    : CFrameDialog(tmpl), context_(context), idd_(idd) {
    // A placeholder, so that OnInitDialog finds a terminated string even when no path was set.
    std::strcpy(m_szBackgroundPath, "unknown");
}

// A null path is stored as an empty one. A long path is cut, not refused: of 130 bytes the first
// 127 stay and the terminator goes to index 127.
void CBitmapDialog::SetBackgroundPath(const char* path) {
    if (!path) path = "";
    std::size_t n = std::strlen(path);
    if (n > sizeof m_szBackgroundPath - 1) n = sizeof m_szBackgroundPath - 1;
    std::memcpy(m_szBackgroundPath, path, n);
    m_szBackgroundPath[n] = '\0';
}

bool CBitmapDialog::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    idd_ = idd;
    plat::ui::Dialog::Create(parent);
    // The size has to be set before CenterWindow can place the dialog by it, and showing comes
    // last so that the dialog does not appear in the corner first.
    MoveWindow(0, 0, cx, cy, true);
    CenterWindow();
    ShowWindow(nCmdShow != 0);
    // A template that fails to load is not reported: callers treat every
    // dialog as created.
    return true;
}

bool CBitmapDialog::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // The result is dropped: a dialog whose bitmap cannot be read still opens, and Draw then
    // paints nothing.
    Load(m_szBackgroundPath);
    return true;
}

bool CBitmapDialog::OnEraseBkgnd(plat::ui::PaintDC& dc) {
    const plat::Rect r = GetClientRect();
    Draw(dc, r.left, r.top, r.right, r.bottom);
    // Without a background, whatever was under the dialog stays.
    return true;
}

void CBitmapDialog::OnShowWindow(bool show) {
    plat::ui::Dialog::OnShowWindow(show);
    m_bShown = show ? 1 : 0;
}

void CBitmapDialog::OnOK() {
    if (IsChild()) return;
    plat::ui::Dialog::OnOK();
}

void CBitmapDialog::OnCancel() {
    if (IsChild()) return;
    plat::ui::Dialog::OnCancel();
}

// Print Screen and F11 act on release and still go on to the base; Enter acts on press and ends
// here, even when no window has the focus.
bool CBitmapDialog::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    using plat::ui::MsgKind;
    if (msg.kind == MsgKind::KeyUp && msg.key == Key::Snapshot) {
        const std::uint32_t now = plat::NowMs();
        // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
        // 0x00000F00 it gives 0x1000, 4096 ms, which is enough. A gap of exactly 4000 ms is still
        // refused.
        if (now - g_lastCapture > kCaptureSpacingMs) {
            context_.session.SaveScreenshot();
            g_lastCapture = now;
        }
    } else if (msg.kind == MsgKind::KeyUp && msg.key == Key::F11) {
        if (context_.session.State() != ClientState::Game) {
            context_.session.ToggleScreenMode();
            context_.frame.RecenterPopups();
        }
    } else if (msg.kind == MsgKind::KeyDown && msg.key == Key::Return) {
        if (plat::ui::Window* focus = plat::ui::TheDesktop().GetFocus()) focus->SendKeyDown(msg.key, msg.mods);
        return true;
    }
    return plat::ui::Dialog::PreTranslateMessage(msg);
}

namespace {
// The one body behind the three Setup functions. A null button or rectangle does nothing; a null
// tooltip leaves the button's tooltip as it is, while an empty one is still set.
template <class Button>
void PlaceStripButton(Button* button, const plat::Rect* rect, const char* bitmapPath, const char* tooltip) {
    if (!button || !rect) return;
    button->MoveWindow(*rect, true);
    // Sizes the button to one frame: only the rectangle's corner counts.
    button->LoadBitmaps(bitmapPath);
    if (tooltip) {
        const std::string text = tooltip;
        button->SetTooltipText(&text, true);
    }
}
}  // namespace

void CBitmapDialog::SetupHoverButton(CHoverButton* button, const plat::Rect* rect, const char* bitmapPath,
                                     const char* tooltip) {
    PlaceStripButton(button, rect, bitmapPath, tooltip);
}

void CBitmapDialog::SetupHoverButtons(std::span<const HoverButtonRow> rows) {
    for (const HoverButtonRow& r : rows) {
        auto* button = dynamic_cast<CHoverButton*>(GetDlgItem(r.id));
        if (!button) continue;
        // The key wins over the literal text. A row with neither gives an empty string, not null,
        // so its tooltip is set too.
        const std::string tooltip = r.tooltipKey ? Text(r.tooltipKey) : std::string(r.tooltipText ? r.tooltipText : "");
        SetupHoverButton(button, &r.rect, TitlePath(r.bitmap).c_str(), tooltip.c_str());
    }
}

void CBitmapDialog::AddButtonRows(std::vector<plat::ui::ControlRow>& rows, std::span<const int> ids,
                                  std::span<const plat::Rect> rects) {
    // Stops at the shorter table: five ids with four rectangles give four rows.
    for (std::size_t i = 0; i < ids.size() && i < rects.size(); ++i)
        rows.push_back({ids[i], plat::ui::ControlKind::OwnerDrawButton, rects[i], 0, true, ""});
}

void CBitmapDialog::AddButtonRows(std::vector<plat::ui::ControlRow>& rows, std::span<const HoverButtonRow> buttons) {
    for (const HoverButtonRow& b : buttons)
        rows.push_back({b.id, plat::ui::ControlKind::OwnerDrawButton, b.rect, 0, true, ""});
}

// The first match counts: in {10, 20, 20} the id 20 is at place 1.
int CBitmapDialog::IndexOfControl(std::span<const int> ids, int id) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

void CBitmapDialog::SendChatLine(plat::ui::Window& input) {
    constexpr std::size_t kLineBytes = 127;
    // The copy into buffer below has no check of its own: it relies on at most 127 bytes coming
    // back, which with the terminator fill the 128 exactly.
    std::string line = input.GetWindowText(kLineBytes + 1);
    input.SetWindowText("");
    if (line.empty()) return;
    // The title manager changes the line in place.
    char buffer[kLineBytes + 1];
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    context_.title.ProcessChatInput(buffer);
}

void CBitmapDialog::SetupRadioButton(CRadioButton* button, const plat::Rect* rect, const char* bitmapPath,
                                     const char* tooltip) {
    PlaceStripButton(button, rect, bitmapPath, tooltip);
}

void CBitmapDialog::SetupCarButton(CCarButton* button, const plat::Rect* rect, const char* bitmapPath,
                                   const char* tooltip) {
    PlaceStripButton(button, rect, bitmapPath, tooltip);
}

void CBitmapDialog::HostPlayEffect(const char* name, const char* fileName) {
    context_.frame.PlayEffect(name, fileName);
}

KSprite* CBitmapDialog::InterfaceSprites() { return context_.title.lobbySprite; }

const plat::ui::ImageList* CBitmapDialog::LevelIcons() { return &context_.frame.LevelIcons(); }

const plat::ui::ImageList* CBitmapDialog::RoomIcons() { return &context_.frame.RoomIcons(); }

Page CBitmapDialog::CurrentPage() { return context_.frame.CurrentPage(); }

u32 CBitmapDialog::AnimationFrame() { return context_.frame.AnimationFrame(); }

// Null when the frame has no such page or the page does not offer IShopItemActions, so callers
// must test the result.
IShopItemActions* CBitmapDialog::ShopActions(Page page) {
    return dynamic_cast<IShopItemActions*>(context_.frame.GetPage(page));
}

IProfilePopupView* CBitmapDialog::ProfilePopup() {
    return dynamic_cast<IProfilePopupView*>(context_.frame.GetPopup(Popup::Profile));
}

bool CBitmapDialog::Confirm(const char* text) { return CMessageBox::Ask(context_, text, MessageBoxKind::OkCancel, 1); }

CTitleManager* CBitmapDialog::Title() { return &context_.title; }

CNetworkDevice* CBitmapDialog::Network() { return &context_.network; }

KResourceManager* CBitmapDialog::Resources() { return &context_.resources; }

RoomModes CBitmapDialog::Modes() {
    IClientSession& session = context_.session;
    const RoomSettings& room = session.Room();
    // The first flag is set by either observer test. The values are read anew at each call, so a
    // caller that keeps them misses later changes of the room.
    return {session.Observer() || session.ObserverPresent() != 0, room.teamMode != 0, room.gameMode};
}

// Starts at the window itself and climbs through parents and owners; the nearest host wins, so a
// control in a popup gets the popup and not the page that owns it. Null for a null window or when
// no host is on the way. The const_cast is needed because the host's methods are not const.
IControlHost* ControlHostOf(const plat::ui::Window* window) {
    for (const plat::ui::Window* w = window; w; w = w->GetParentOrOwner())
        if (auto* host = dynamic_cast<IControlHost*>(const_cast<plat::ui::Window*>(w))) return host;
    return nullptr;
}

std::string CBitmapDialog::TitlePath(const char* name) const {
    return std::string(context_.resources.GetTitleDir()) + "\\" + name;
}

std::string CBitmapDialog::Text(const char* key) const { return context_.strings.GetString(key); }

void CBitmapDialog::PlayEffect(const char* name) const { context_.frame.PlayEffect(name); }

void CBitmapDialog::ResetCaptureTime(std::uint32_t t) { g_lastCapture = t; }
