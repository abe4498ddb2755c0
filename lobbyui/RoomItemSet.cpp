/*
 * Classifies a room's items by testing the on and off demands of each ready-made kind in turn.
 */
#include "lobbyui/RoomItemSet.h"

#include <initializer_list>

namespace {

bool Every(const u8 pairs[kItemSetPairs][2], std::initializer_list<u8> items, bool enabled) {
    for (int i = 0; i < kItemSetPairs; ++i) {
        const u8 item = pairs[i][1];
        if (item == 0 || item > 132) continue;
        for (u8 named : items)
            if (item == named && (pairs[i][0] != 0) != enabled) return false;
    }
    return true;
}

}  // namespace

ItemSetKind ClassifyItemSet(const u8 pairs[kItemSetPairs][2]) {
    // The order decides ties: seven pairs with item 0 contradict nothing, so both kinds would hold
    // and DungBomb wins.
    if (Every(pairs, {1, 128}, true) && Every(pairs, {2, 5, 131, 132}, false)) return ItemSetKind::DungBomb;
    if (Every(pairs, {1, 5, 128, 131, 132}, false) && Every(pairs, {2}, true)) return ItemSetKind::Missile;
    return ItemSetKind::Items;
}
