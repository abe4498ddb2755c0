#pragma once
// Rows of 8-bit colour indices turned into display pixels with the byte
// permutes of AVX-512 VBMI: the 256 raw pixels of a table are held as byte
// planes in registers, so that 64 pixels cost a few permutes instead of a
// lookup each. Only processors with these instructions have the form
// (PaletteRowsAvailable()); callers keep their own form for the others.
//
// Contract: every function writes exactly what the plain per-pixel lookup
// writes (raw[index] as the destination format holds it), reads only the n
// bytes given and writes only the n pixels given.
#include "platform/Types.h"

namespace plat {

bool PaletteRowsAvailable();

// One table in the form the rows read: bytes 0..2 (32-bit) or 0..1 (16-bit)
// of each index's raw pixel, and whether the pixel differs from a key.
struct PaletteRowTable {
    int bytes = 4;  // of a pixel: 4 or 2
    alignas(64) u8 plane[3][256] = {};
    alignas(64) u8 opaque[256] = {};
    // How many indices are the key, and the first of them: with none or one,
    // the layers test bytes instead of looking them up.
    int keyed = 0;
    u8 firstKeyed = 0;
    // raw: the destination format's pixel of each index, pixels of
    // 'bytesPerPixel' bytes; keyRaw: the raw pixel that is transparent in
    // the layers of PaletteLayersRow.
    void Build(int bytesPerPixel, const u32 raw[256], u32 keyRaw);
};

// n pixels from n indices. Only when PaletteRowsAvailable().
void PaletteRow(u8* dst, const u8* src, int n, const PaletteRowTable& table);

// Layers over one another, layers[0] the back one: each pixel takes the
// front-most layer's index whose pixel is not the key; a pixel where every
// layer is the key is left as it is. What keyed copies of the layers, back
// to front, draw. Only when PaletteRowsAvailable().
// backShown: the back layer is known to have no key pixel in these n.
void PaletteLayersRow(u8* dst, const u8* const* layers, int count, int n, const PaletteRowTable& table,
                      bool backShown = false);

}  // namespace plat
