/*
 * Chooses a strip frame from the item state and the hover flag, a press winning over hovering, and
 * blits it.
 */
#include "lobbyui/controls/CHoverButton.h"

#include "platform/ui/Paint.h"

int CHoverButton::FrameFor(unsigned itemState) const {
    if (itemState & plat::ui::ODS_SELECTED) return 1;
    return m_bHover ? 2 : 0;
}

void CHoverButton::DrawItem(plat::ui::DrawItemInfo& info) {
    if (info.dc) BlitFrame(*info.dc, FrameFor(info.state));
}
