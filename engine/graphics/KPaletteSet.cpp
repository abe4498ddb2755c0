/*
 * Fills seven 768-byte palettes from a file or from memory: Load only fetches the bytes, and
 * LoadBytes clears the old palettes and slices the data.
 */
#include "engine/graphics/KPaletteSet.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <vector>

KPaletteSet::KPaletteSet() { std::memset(palettes_, 0, sizeof palettes_); }

bool KPaletteSet::Load(const char* path) {
    std::vector<unsigned char> bytes;
    if (!path || !plat::ReadWholeFile(path, bytes)) return false;
    return LoadBytes(bytes.data(), bytes.size());
}

bool KPaletteSet::LoadBytes(const u8* data, std::size_t size) {
    std::memset(palettes_, 0, sizeof palettes_);
    count_ = 0;
    std::size_t at = 0;
    for (int i = 0; i < kPalettes; ++i) {
        // Testing at first keeps size - at from wrapping; with 1000 bytes, palette 1 gets 232.
        std::size_t n = at < size ? std::min<std::size_t>(kPaletteBytes, size - at) : 0;
        if (n) std::memcpy(palettes_[i], data + at, n);
        at += kPaletteBytes;
        ++count_;
    }
    return true;
}
