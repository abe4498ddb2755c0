/*
 * Keeps a car's item and emoticon slots and works out where an item launched from a slot starts.
 * The owner gives access to the scene, the history and the player's record; without one, clearing
 * touches only the slot and no pose is written.
 */
#include "race/car/KItemSlots.h"

#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"
#include "race/scene/CGameScene.h"

#include <cmath>

KItemSlots::KItemSlots() {
    for (u8& i : item) i = kEmpty;
    for (u16& e : emoticon) e = kNoEmoticon;
}

void KItemSlots::ClearItem(int slot, bool alsoOwnRecord) {
    if (slot < 0 || slot >= 4) return;
    item[slot] = kEmpty;
    if (!alsoOwnRecord || !owner || !owner->IsOwnCar()) return;
    CTitleManager* title = owner->Scene() ? owner->Scene()->Ctx().Title() : nullptr;
    if (title && title->ownInfo) title->ownInfo->items[slot] = kEmpty;
}

bool KItemSlots::ComputeLaunchPose(int slot, ItemEvent* e) const {
    if (!owner || slot < 0 || slot >= 4) return true;
    const u8 type = item[slot];
    CGameScene* scene = owner->Scene();
    const CarFrameState* cur = nullptr;
    if (scene && scene->Ctx().history) {
        if (const FrameRecord* r = scene->Ctx().history->FindFrame(scene->Manager().frameNumber))
            cur = &r->car[owner->Id() & 7];
    }
    // The item starts 36 units beyond the car's collision radius.
    const float r = owner->radius + 36.0f;
    switch (type) {
    case 1:
    case 128:
    case 2:
        if (cur) {
            const float h = cur->heading;
            // Type 2 starts ahead along the heading, types 1 and 128 behind. With radius 48 and
            // heading 0, r is 84, so z changes by +84 or -84. Without a history record the event
            // keeps its values.
            const float sign = type == 2 ? 1.0f : -1.0f;
            e->x = cur->x + sign * (r * std::sin(h));
            e->z = cur->z + sign * (r * std::cos(h));
            e->heading = h;
        }
        break;
    case 5:
    case 131:
        e->x = owner->position[0];
        e->z = owner->position[2];
        e->heading = owner->rotation[1];
        break;
    case 132:
        e->x = owner->position[0];
        e->z = owner->position[2];
        e->heading = 0.0f;
        break;
    default:
        break;
    }
    return true;
}
