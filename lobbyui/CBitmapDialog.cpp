#include "lobbyui/CBitmapDialog.h"

#include "client/frame/CMainFrame.h"
#include "client/title/CTitleManager.h"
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

CBitmapDialog::CBitmapDialog(const plat::ui::DialogTemplate* tmpl, unsigned idd) : CFrameDialog(tmpl), idd_(idd) {
    std::strcpy(m_szBackgroundPath, "unknown");
}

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
    MoveWindow(0, 0, cx, cy, true);
    CenterWindow();
    ShowWindow(nCmdShow != 0);
    // A template that fails to load is not reported: callers treat every
    // dialog as created.
    return true;
}

bool CBitmapDialog::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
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

bool CBitmapDialog::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    using plat::ui::MsgKind;
    CMainFrame* frame = Frame();
    if (msg.kind == MsgKind::KeyUp && msg.key == Key::Snapshot) {
        const std::uint32_t now = plat::NowMs();
        if (now - g_lastCapture > kCaptureSpacingMs) {
            if (frame && frame->Hooks().saveScreenshot) frame->Hooks().saveScreenshot();
            g_lastCapture = now;
        }
    } else if (msg.kind == MsgKind::KeyUp && msg.key == Key::F11) {
        if (frame && !(frame->Hooks().inGame && frame->Hooks().inGame())) {
            if (frame->Hooks().toggleScreenMode) frame->Hooks().toggleScreenMode();
            frame->RecenterPopups();
        }
    } else if (msg.kind == MsgKind::KeyDown && msg.key == Key::Return) {
        if (plat::ui::Window* focus = plat::ui::TheDesktop().GetFocus()) focus->SendKeyDown(msg.key, msg.mods);
        return true;
    }
    return plat::ui::Dialog::PreTranslateMessage(msg);
}

namespace {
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

void CBitmapDialog::SetupRadioButton(CRadioButton* button, const plat::Rect* rect, const char* bitmapPath,
                                     const char* tooltip) {
    PlaceStripButton(button, rect, bitmapPath, tooltip);
}

void CBitmapDialog::SetupCarButton(CCarButton* button, const plat::Rect* rect, const char* bitmapPath,
                                   const char* tooltip) {
    PlaceStripButton(button, rect, bitmapPath, tooltip);
}

void CBitmapDialog::HostPlayEffect(const char* name, const char* fileName) {
    CMainFrame* f = Frame();
    if (f && f->Hooks().playEffect) f->Hooks().playEffect(name, fileName);
}

KSprite* CBitmapDialog::InterfaceSprites() {
    CTitleManager* t = Title();
    return t ? t->lobbySprite : nullptr;
}

const plat::ui::ImageList* CBitmapDialog::LevelIcons() {
    CMainFrame* f = Frame();
    return f ? &f->LevelIcons() : nullptr;
}

const plat::ui::ImageList* CBitmapDialog::RoomIcons() {
    CMainFrame* f = Frame();
    return f ? &f->RoomIcons() : nullptr;
}

u32 CBitmapDialog::CurrentPage() {
    CMainFrame* f = Frame();
    return f ? f->CurrentPage() : 0;
}

u32 CBitmapDialog::AnimationFrame() {
    CMainFrame* f = Frame();
    return f ? f->ClientParts().animationFrame : 0;
}

IShopItemActions* CBitmapDialog::ShopActions(u32 page) {
    CMainFrame* f = Frame();
    return f ? dynamic_cast<IShopItemActions*>(f->GetPage(page)) : nullptr;
}

IProfilePopupView* CBitmapDialog::ProfilePopup() {
    CMainFrame* f = Frame();
    return f ? dynamic_cast<IProfilePopupView*>(f->GetPopup(CMainFrame::kProfile)) : nullptr;
}

CTitleManager* CBitmapDialog::Title() {
    CMainFrame* f = Frame();
    return f ? f->ClientParts().title : nullptr;
}

CNetworkDevice* CBitmapDialog::Network() {
    CMainFrame* f = Frame();
    return f ? f->ClientParts().network : nullptr;
}

KResourceManager* CBitmapDialog::Resources() {
    CMainFrame* f = Frame();
    return f ? f->ClientParts().resources : nullptr;
}

RoomModes CBitmapDialog::Modes() {
    CMainFrame* f = Frame();
    if (!f) return {};
    const FrameClientParts p = f->ClientParts();
    return {p.observer, p.teamMode, p.gameMode};
}

IControlHost* ControlHostOf(const plat::ui::Window* window) {
    for (const plat::ui::Window* w = window; w; w = w->GetParentOrOwner())
        if (auto* host = dynamic_cast<IControlHost*>(const_cast<plat::ui::Window*>(w))) return host;
    return nullptr;
}

CMainFrame* CBitmapDialog::Frame() { return CMainFrame::Get(); }

std::string CBitmapDialog::TitlePath(const char* name) {
    CMainFrame* f = Frame();
    return f ? f->TitlePath(name) : std::string(name);
}

std::string CBitmapDialog::Text(const char* key) {
    CMainFrame* f = Frame();
    return f ? f->GetString(key) : std::string();
}

void CBitmapDialog::PlayEffect(const char* name) {
    if (CMainFrame* f = Frame()) f->PlayEffect(name);
}

void CBitmapDialog::ResetCaptureTime(std::uint32_t t) { g_lastCapture = t; }
