#pragma once
// A car and the part slots it wears, as the info database loads them and the
// lobby tables keep them (copied by value).
#include "platform/Types.h"

struct KPartInfo {
    u8 partId;     // 255: empty slot
    u8 order;      // part lists sort by it, ascending
    char nameKey[41];  // text key of the name; also the animation drawing the part
    char textA[33];
    char textB[41];    // text key of the description
    u8 textC[32];      // compatibility set: bit (id % 8) of byte (id / 8)
    char textD[30];
    u16 price;
    u8 flags;  // bit 6: equipped; bit 7: first sort key of the garage list

    KPartInfo() { Reset(); }
    void Reset();
};

struct KCarInfo {
    static constexpr int kPartSlots = 255;

    u16 carId;  // 65535 when empty
    KPartInfo parts[kPartSlots];
    char nameKey[41];
    char spriteFile[33];  // sprite archive name with its four-character extension
    char auxText[30];
    char descriptionKey[41];
    u32 maxSpeed;
    u16 weight;
    u32 price;
    u32 auxValue;
    u8 performance;  // high nibble acceleration steps, low nibble handling steps
    u8 classColour;  // high nibble class, low nibble colour index
    u8 saleSound;    // high nibble 1: real money; bits 0-1 engine sound; bits 2-3 drive type

    KCarInfo() { Reset(); }
    // Empties the car's own fields; the part slots stay as they are.
    void Reset();

    int CarClass() const { return classColour >> 4; }
};
