/*
 * Keeps one loaded bitmap strip and copies a chosen frame of it, while mouse messages maintain the
 * hover state. A move asks for hover and leave notices, the hover notice sets m_bHover, and the
 * leave notice clears it and permits the next request; both notices repaint. Messages also pass to
 * a tooltip that is created on first need. The remaining helpers serve item buttons, and the new
 * mark and the item sound are skipped when no host is found.
 */
#include "lobbyui/controls/CStripButton.h"

#include "engine/graphics/KSprite.h"
#include "platform/Bitmap.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstring>

namespace {
constexpr u32 kEnabledText = 0xFFFFFF;
constexpr u32 kDisabledText = 0xC8C8C8;  // RGB(200, 200, 200)
}  // namespace

CStripButton::CStripButton(int frames, bool tracksHover)
    : plat::ui::Button(plat::ui::ButtonType::OwnerDraw), frames_(frames > 0 ? frames : 1), tracksHover_(tracksHover) {}

bool CStripButton::LoadStripSurface(const char* path, int frames, plat::Surface& out, int& frameWidth,
                                    int& frameHeight) {
    // The outputs are cleared first, so a failed load leaves an empty surface and zero sizes.
    // frames must not be 0; LoadStrip passes frames_, which is kept at 1 or more.
    out = plat::Surface();
    frameWidth = frameHeight = 0;
    plat::Surface s;
    if (!path || !plat::LoadBmpFile(path, plat::ui::TheCompositor().Format(), s)) return false;
    out = std::move(s);
    frameWidth = out.Width() / frames;
    frameHeight = out.Height();
    return true;
}

bool CStripButton::LoadStrip(const char* path) {
    m_bStripLoaded = LoadStripSurface(path, frames_, m_strip, m_nFrameWidth, m_nFrameHeight);
    SetWindowSize(m_nFrameWidth, m_nFrameHeight);
    return true;
}

void CStripButton::ActivateTooltip() {
    if (m_tooltip.IsWindow()) return;
    m_tooltip.Create(this);
    m_tooltip.Activate(false);
}

void CStripButton::SetTooltipText(const std::string* text, bool activate) {
    if (!text) return;
    ActivateTooltip();
    // Tool 1 is added once with the client area of that moment, so LoadStrip should size the
    // button first; later calls reuse the tool and replace its text.
    if (m_tooltip.GetToolCount() == 0) m_tooltip.AddTool(this, *text, GetClientRect(), 1);
    m_tooltip.UpdateTipText(*text, this, 1);
    m_tooltip.Activate(activate);
}

bool CStripButton::PreTranslateMessage(plat::ui::Message& msg) {
    ActivateTooltip();
    m_tooltip.RelayEvent(msg);
    return plat::ui::Button::PreTranslateMessage(msg);
}

void CStripButton::OnMouseMove(unsigned mods, plat::Point pt) {
    // m_bTracking stops further moves from renewing the request; a failed one leaves it 0, so the
    // next move tries again.
    if (tracksHover_ && m_bTracking == 0) m_bTracking = TrackMouseEvent(plat::ui::TrackFlags::Both, 1) ? 1 : 0;
    plat::ui::Button::OnMouseMove(mods, pt);
}

void CStripButton::OnMouseHover(unsigned, plat::Point) {
    if (!tracksHover_) return;
    m_bHover = 1;
    Invalidate(true);
}

void CStripButton::OnMouseLeave() {
    if (!tracksHover_) return;
    m_bTracking = 0;
    m_bHover = 0;
    Invalidate(true);
}

void CStripButton::BlitFrame(plat::Canvas& dc, int n) const {
    if (!m_bStripLoaded) return;
    dc.BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, m_strip, m_nFrameWidth * n, 0);
}

void CStripButton::DrawNewMark(plat::Canvas& dc) const {
    IControlHost* host = Host();
    if (KSprite* lobby = host ? host->InterfaceSprites() : nullptr) lobby->DrawToDC(&dc, "new_item", 0, 45, 21);
}

void CStripButton::CopyName(char* to, std::size_t size, const char* from) {
    to[0] = '\0';
    if (!from || size == 0) return;
    const std::string cut = plat::Cp949Cut(from, size - 1);
    std::memcpy(to, cut.data(), cut.size());
    to[cut.size()] = '\0';
}

void CStripButton::DrawShadowedText(plat::Canvas& dc, int x, int y, const std::string& text, int shadowDy) const {
    // The old font, mode and colour are put back at the end so the caller's later drawing is
    // unaffected.
    const plat::FontPtr old = dc.SelectFont(plat::ui::GetFrameFonts().normal);
    const plat::BkMode oldMode = dc.SetBkMode(plat::BkMode::Transparent);
    const u32 oldColour = dc.SetTextColor(0x000000);
    dc.TextOut(x + 1, y + shadowDy, text);
    dc.SetTextColor(IsWindowEnabled() ? kEnabledText : kDisabledText);
    dc.TextOut(x, y, text);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectFont(old);
}

void CStripButton::PlayItemSound(KSprite* pack, const char* animation) const {
    KSpriteAnimation* a = pack ? pack->FindAnimation(animation) : nullptr;
    if (!a || a->frames.empty()) return;
    const char* tail = a->frames[0].tail;
    // strnlen bounds the read, because a tail that fills its whole array need have no terminator.
    const std::string name(tail, strnlen(tail, sizeof a->frames[0].tail));
    IControlHost* host = Host();
    if (name.empty() || !host) return;
    host->HostPlayEffect(name.c_str(), ("\\emot\\" + name).c_str());
}
