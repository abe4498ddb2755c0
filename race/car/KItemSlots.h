#pragma once
// A car's four item slots (item types, 255 empty) and ten emoticon slots
// (emoticon ids, 0xFFFF none), and the launch pose of an item by its type.
#include "platform/Types.h"

class KCar;
struct ItemEvent;

class KItemSlots {
public:
    static constexpr u8 kEmpty = 255;
    static constexpr u16 kNoEmoticon = 0xFFFF;
    KItemSlots();
    virtual ~KItemSlots() = default;

    void SetItem(int slot, u8 type) { item[slot] = type; }
    void SetEmoticon(int slot, u16 id) { emoticon[slot] = id; }
    // Empties a slot; with alsoOwnRecord, for the own car, the own player
    // record's slot too.
    void ClearItem(int slot, bool alsoOwnRecord);
    // Writes x, z and heading of the launch for the item in the slot; types
    // without a pose (the first-place missile) write nothing. Always true.
    bool ComputeLaunchPose(int slot, ItemEvent* event) const;

    KCar* owner = nullptr;
    u8 item[4];
    u16 emoticon[10];
};
