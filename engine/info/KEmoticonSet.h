#pragma once
#include "platform/Types.h"

struct KEmoticonInfo {
    char nameKey[40];  // text key of the name
    char text[40];
    u16 emoticonId;  // 65535: empty
    u32 price;
    u8 webShopOnly;  // non-zero: bought through the web shop, not with PD
    // Not in the file. The lobby's owned emoticons keep the slot (0-9) the
    // player wears the emoticon in in wornSlot, 255 = not worn.
    u8 extra;
    u8 wornSlot;

    KEmoticonInfo() { Reset(); }
    void Reset();
};

struct KEmoticonSet {
    static constexpr int kEntries = 200;

    char name[40];
    u32 setId;
    u8 count;  // how many of the entries the emoticon shop offers
    KEmoticonInfo entries[kEntries];

    KEmoticonSet() { Reset(); }
    void Reset();
};
