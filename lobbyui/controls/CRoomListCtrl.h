#pragma once
// The lobby's room list: a CSortListCtrl whose column 0 (the room number)
// sorts by value ("9" before "10"), the others by bytes, and whose rows are
// coloured by their state image: image 2 or 5 (a room one can join) draws
// white, yellow RGB(255, 255, 0) when highlighted, every column shadowed;
// other images draw RGB(192, 192, 192) (the number RGB(230, 230, 230) and
// the rest RGB(210, 210, 210) when highlighted), only the number shadowed.
// Highlighting follows CChannelListCtrl's rule; column alignment is kept.
#include "lobbyui/controls/CSortListCtrl.h"

class CRoomListCtrl : public CSortListCtrl {
public:
    CRoomListCtrl();

protected:
    RowLook LookOf(int row, unsigned rowState) const override;
    bool NumericColumn(int column) const override { return column == 0; }
};
