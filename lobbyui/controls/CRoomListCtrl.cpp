/*
 * Picks a room row's text colours and shadows from its image and highlight; the base class's
 * DrawItem asks for them through LookOf for the row it draws.
 */
#include "lobbyui/controls/CRoomListCtrl.h"


namespace {
constexpr u32 kYellow = 0xFFFF00, kGrey = 0xC0C0C0;
}  // namespace

CRoomListCtrl::CRoomListCtrl() { m_crHighlightedText = kGrey; }

CSortListCtrl::RowLook CRoomListCtrl::LookOf(int row, unsigned rowState) const {
    RowLook look;
    look.highlighted = SelectionShown(rowState);
    look.labelShadow = true;
    const int image = GetItemImage(row);
    if (image == 2 || image == 5) {
        // The normal colour comes from m_crText, so SetTextColors reaches these rows.
        look.label = look.columns = look.highlighted ? kYellow : m_crText;
        look.columnShadow = true;
    } else {
        look.label = look.highlighted ? 0xE6E6E6 : kGrey;
        look.columns = look.highlighted ? 0xD2D2D2 : kGrey;
        look.columnShadow = false;
    }
    return look;
}
