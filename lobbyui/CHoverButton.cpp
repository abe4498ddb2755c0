/*
 * Draws a push button from a three-frame strip and keeps the hover state and tooltip that go with
 * it. Mouse moves request tracking, hover and leave notices flip m_bHover and repaint, and
 * DrawItem picks the frame from that flag and the item state.
 */
#include "lobbyui/CHoverButton.h"

#include "platform/Bitmap.h"
#include "platform/ui/Paint.h"

bool CHoverButton::LoadBitmaps(const char* path) {
    m_strip = plat::Surface();
    m_bStripLoaded = false;
    m_nFrameWidth = m_nFrameHeight = 0;
    plat::Surface s;
    if (path && plat::LoadBmpFile(path, plat::ui::TheCompositor().Format(), s)) {
        m_strip = std::move(s);
        m_bStripLoaded = true;
        // A strip 204 pixels wide gives frames of 68; a remainder of the division is dropped.
        m_nFrameWidth = m_strip.Width() / 3;
        m_nFrameHeight = m_strip.Height();
    }
    SetWindowSize(m_nFrameWidth, m_nFrameHeight);
    return true;
}

void CHoverButton::ActivateTooltip() {
    if (m_tooltip.IsWindow()) return;
    m_tooltip.Create(this);
    m_tooltip.Activate(false);
}

void CHoverButton::SetTooltipText(const std::string* text, bool activate) {
    if (!text) return;
    ActivateTooltip();
    // The tool's area is taken only when it is first added; later calls replace just the text, so
    // size the button before setting one.
    if (m_tooltip.GetToolCount() == 0) m_tooltip.AddTool(this, *text, GetClientRect(), 1);
    m_tooltip.UpdateTipText(*text, this, 1);
    m_tooltip.Activate(activate);
}

bool CHoverButton::PreTranslateMessage(plat::ui::Message& msg) {
    ActivateTooltip();
    m_tooltip.RelayEvent(msg);
    return plat::ui::Button::PreTranslateMessage(msg);
}

void CHoverButton::OnMouseMove(unsigned mods, plat::Point pt) {
    // One request stays armed until the mouse leaves; OnMouseLeave clears the flag so that the
    // next entry asks again.
    if (m_bTracking == 0) m_bTracking = TrackMouseEvent(plat::ui::TrackFlags::Both, 1) ? 1 : 0;
    plat::ui::Button::OnMouseMove(mods, pt);
}

void CHoverButton::OnMouseHover(unsigned, plat::Point) {
    m_bHover = 1;
    Invalidate(true);
}

void CHoverButton::OnMouseLeave() {
    m_bTracking = 0;
    m_bHover = 0;
    Invalidate(true);
}

int CHoverButton::FrameFor(unsigned itemState) const {
    // Pressed wins over hovered.
    if (itemState & plat::ui::ODS_SELECTED) return 1;
    return m_bHover ? 2 : 0;
}

void CHoverButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (!m_bStripLoaded || !info.dc) return;
    info.dc->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, m_strip, m_nFrameWidth * FrameFor(info.state), 0);
}
