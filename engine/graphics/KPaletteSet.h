#pragma once
// A palette set (".pal"): seven palettes of 256 red, green, blue entries,
// 5376 bytes with no header. A car's archive is recoloured with one of them
// (five car colours, then the two team colours).
#include "platform/Types.h"

#include <cstddef>

class KPaletteSet {
public:
    static constexpr int kPalettes = 7;
    static constexpr int kPaletteBytes = 768;

    KPaletteSet();
    virtual ~KPaletteSet() = default;

    // False when the file cannot be opened. A short file leaves the missing
    // bytes zero; bytes past the seventh palette are ignored.
    bool Load(const char* path);
    // The same over bytes in memory.
    bool LoadBytes(const u8* data, std::size_t size);

    int Count() const { return count_; }
    const u8* Palette(int index) const { return palettes_[index]; }

private:
    u8 palettes_[kPalettes][kPaletteBytes];
    int count_ = 0;
};
