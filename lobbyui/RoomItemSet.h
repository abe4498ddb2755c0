#pragma once
// A room's item set as its seven (enabled, item id) pairs, and the ready-made
// kind it amounts to: the lobby's room list names it and the make-room popup
// checks its radio by it.
#include "platform/Types.h"

enum class ItemSetKind {
    Items,     // anything else
    DungBomb,  // items 1 and 128 on, 2, 5, 131 and 132 off
    Missile,   // item 2 on, 1, 5, 128, 131 and 132 off
};

inline constexpr int kItemSetPairs = 7;

// Pairs whose item is 0 or above 132 are not looked at; a kind holds when
// every pair of each item it names has the flag it asks (so a set without
// those items is of that kind).
ItemSetKind ClassifyItemSet(const u8 pairs[kItemSetPairs][2]);
