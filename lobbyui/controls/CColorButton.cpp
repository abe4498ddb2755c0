/*
 * Paints a solid-colour button entirely from its stored colours, bevel depth and selected flag.
 * SetColor binds the window and stores the look, Select and Deselect flip the flag and request a
 * repaint, and DrawItem rebuilds the whole picture from those fields each time. The caption is
 * drawn only in the sunken and disabled looks.
 */
#include "lobbyui/controls/CColorButton.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Paint.h"

namespace {
// Copies one level into all three colour channels, so 128 gives 0x808080. The level has to stay
// within 0 to 255, or it carries into the next channel.
u32 Grey(int level) { return static_cast<u32>(level) * 0x010101u; }
}  // namespace

bool CColorButton::SetColor(unsigned id, plat::ui::Window* parent, u32 fill, u32 text, u32 disabledText, int depth) {
    // Once the window exists a further call only restyles it, and only for the same parent and id;
    // a mismatch returns before any field changes. No repaint is requested here.
    if (!IsWindow()) {
        auto* dialog = dynamic_cast<plat::ui::Dialog*>(parent);
        if (!dialog || !dialog->CreateControlFromRow(*this, static_cast<int>(id))) return false;
    } else if (GetParent() != parent || GetDlgCtrlID() != static_cast<int>(id)) {
        return false;
    }
    m_crFill = fill;
    m_crText = text;
    m_crDisabledText = disabledText;
    m_nDepth = depth;
    return true;
}

void CColorButton::Select() {
    if (m_bSelected) return;
    m_bSelected = 1;
    Invalidate(true);
}

void CColorButton::Deselect() {
    if (!m_bSelected) return;
    m_bSelected = 0;
    Invalidate(true);
}

void CColorButton::DrawBevel(plat::Canvas& dc, plat::Rect r, int depth) {
    const int n = depth < 0 ? -depth : depth;
    for (int i = 0; i < n; ++i) {
        // The contrast changes ring by ring: ring 0 gets levels 255 and 127, ring 1 gets 223 and
        // 85.
        u32 light = Grey(63 / (i + 1) + 192), dark = Grey(255 / (i + 2));
        if (n == 1) light = 0xFFFFFF, dark = 0x808080;
        u32 topLeft = light, bottomRight = dark;
        if (depth < 0) {
            topLeft = dark;
            // A sunken bevel swaps the two shades, and with two or more rings the innermost lower
            // right edge turns almost black.
            bottomRight = i == n - 1 && n >= 2 ? 0x010101 : light;
        }
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right, r.top, topLeft);
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.left, r.bottom, topLeft);
        // Starting one pixel in leaves the corner to the top-left colour; the right edge below
        // does the same.
        dc.MoveTo(r.left + 1, r.bottom - 1);
        dc.LineTo(r.right, r.bottom - 1, bottomRight);
        dc.MoveTo(r.right - 1, r.top + 1);
        dc.LineTo(r.right - 1, r.bottom, bottomRight);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
}

void CColorButton::DrawCaption(plat::Canvas& dc, const plat::Rect& rect, u32 colour) {
    const std::string text = GetWindowText(512);
    const u32 old = dc.SetTextColor(colour);
    const plat::BkMode mode = dc.SetBkMode(plat::BkMode::Transparent);
    dc.SelectFont(GetFont());
    plat::Rect r = rect;
    dc.DrawText(text, r, plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine);
    dc.SetBkMode(mode);
    dc.SetTextColor(old);
}

void CColorButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (!info.dc) return;
    plat::Canvas& dc = *info.dc;
    const plat::Rect item = info.rcItem;
    const plat::Rect focus{item.left + 4, item.top + 4, item.right - 4, item.bottom - 4};
    auto sunken = [&] {
        dc.FillRect(item, m_crFill);
        DrawBevel(dc, item, -1);
        DrawCaption(dc, item, m_crText);
    };
    dc.FillRect(item, m_crFill);
    DrawBevel(dc, item, m_nDepth);
    if (m_bSelected) {
        sunken();
        dc.DrawFocusRect(focus);
        return;
    }
    if (info.state & plat::ui::ODS_FOCUS) {
        dc.DrawFocusRect(focus);
        if (info.state & plat::ui::ODS_SELECTED) {
            // The refill inside sunken covers the focus rectangle just drawn, so it has to be
            // drawn again afterwards.
            sunken();
            dc.DrawFocusRect(focus);
        }
        return;
    }
    // Reached only when the button is neither selected nor focused.
    if (info.state & plat::ui::ODS_DISABLED) DrawCaption(dc, item, m_crDisabledText);
}
