#pragma once
// The channel list: a CSortListCtrl whose rows show whether the player's
// level lets them into the channel. Each row's item data is its channel's
// index into the title manager's channel table (sorting moves rows, never
// that data). A channel is open when its minimum level <= the player's level
// <= its maximum level.
//  - Open: the name with a shadow, yellow RGB(255, 255, 0) (white when
//    highlighted); the other columns shadowed, yellow (RGB(192, 192, 192)
//    when highlighted).
//  - Closed: no shadows; RGB(192, 192, 192) (white when highlighted).
//  - A row is highlighted while selected and the list has the focus or the
//    StyleShowSelAlways style. All columns are left-aligned.
#include "lobbyui/controls/CSortListCtrl.h"

class CChannelListCtrl : public CSortListCtrl {
public:
    CChannelListCtrl();

protected:
    RowLook LookOf(int row, unsigned rowState) const override;
};
