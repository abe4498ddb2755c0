#pragma once
#include "platform/Types.h"

struct KItemInfo {
    u8 itemId;  // 255: empty; below 128 attack items, from 128 special items
    u32 price;
    char nameKey[41];
    char descriptionKey[41];

    KItemInfo() { Reset(); }
    void Reset();
};
