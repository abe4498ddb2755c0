/*
 * Gives the info records their empty state, which their constructors also use: identifiers take
 * the values that mark an empty record, and texts become empty or placeholders.
 */
#include "engine/info/KCarInfo.h"
#include "engine/info/KEmoticonSet.h"
#include "engine/info/KItemInfo.h"

#include <cstring>

namespace {
template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
    // strncpy leaves no terminator when the text fills the space, so the last byte is set
    // separately.
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}
}  // namespace

void KPartInfo::Reset() {
    partId = 255;
    order = 125;
    SetText(nameKey, "UNNAMED");
    SetText(textA, "UNDEFINED");
    SetText(textB, "UNDEFINED");
    std::memset(textC, 0, sizeof textC);
    SetText(textD, "UNDEFINED");
    price = 0;
    // 63 sets bits 0 to 5, leaving the equipped bit (6) and the sort bit (7) clear.
    flags = 63;
}

void KCarInfo::Reset() {
    carId = 65535;
    nameKey[0] = spriteFile[0] = auxText[0] = descriptionKey[0] = '\0';
    maxSpeed = 0;
    weight = 0;
    price = 0;
    auxValue = 0;
    performance = 0;
    // Class 0, colour index 15.
    classColour = 15;
    saleSound = 16;
}

void KItemInfo::Reset() {
    itemId = 255;
    price = 0;
    nameKey[0] = descriptionKey[0] = '\0';
}

void KEmoticonInfo::Reset() {
    nameKey[0] = text[0] = '\0';
    emoticonId = 65535;
    price = 0;
    webShopOnly = 1;
    extra = 0;
    wornSlot = 255;
}

void KEmoticonSet::Reset() {
    name[0] = '\0';
    setId = 0;
    count = 0;
    for (auto& e : entries) e.Reset();
}
