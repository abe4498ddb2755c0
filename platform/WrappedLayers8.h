#pragma once
// Layers of 8-bit indices drawn over one another through one palette, each
// wrapped around horizontally (the race's sky backdrops): one pass over the
// destination with the byte permutes of PaletteRows.h, instead of one keyed
// blit of a display surface per layer.
//
// Contract: Draw writes exactly what keyed blits of surfaces made from the
// layers (Transfer8 through the palette, keyed on the key colour) draw, back
// layer first, each at its own scroll. It draws nothing and gives false
// where the processor lacks the permutes or the rectangle is not wholly
// inside the destination, so that the caller blits instead; a caller blits
// too where the blits are the faster form (Preferred()).
#include "platform/PaletteRows.h"
#include "platform/Surface.h"
#include "platform/Types.h"

namespace plat {

struct WrappedLayer8 {
    const u8* pixels = nullptr;  // rows of 'stride' bytes, at least as many as drawn
    int width = 0;               // columns before the layer wraps around
    int stride = 0;
    int scroll = 0;              // the layer's column shown at the rectangle's left edge
    // Columns after 'width' in each row (within 'stride') that repeat the
    // row's first ones: a window that ends inside them is read in one run
    // instead of two pieces either side of the wrap.
    int repeated = 0;
    // Optional, one byte a row: kAllKey where every pixel of the row is the
    // key, kAllShown where none is, else kMixed. Rows so marked are drawn
    // without testing their pixels (a layer wholly shown hides those behind).
    const u8* rows = nullptr;
    enum : u8 { kMixed = 0, kAllKey = 1, kAllShown = 2 };
};

class WrappedLayers8 {
public:
    static bool Available() { return PaletteRowsAvailable(); }
    // Whether callers should draw with it rather than blit: available, and
    // faster on this processor than keyed blits of the layers' surfaces,
    // timed once on a small fixed workload (FormChoice.h) when first asked
    // for; unless Prefer set it (true only where available).
    static bool Preferred();
    static void Prefer(bool use);

    // Columns [x, x + width) and rows [y, y + height) of dst: column x + i of
    // row y + j shows column (scroll + i) mod width of row j of the front-most
    // of the 'count' layers (layers[0] at the back) whose pixel is not the
    // key colour, or stays as it was when none has one there.
    bool Draw(Surface& dst, int x, int y, int width, int height, const WrappedLayer8* layers, int count,
              const Palette256& palette, u32 keyRgb);

private:
    static constexpr int kMaxLayers = 4;
    bool valid_ = false;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    u32 key_ = 0;
    Palette256 palette_;
    PaletteRowTable table_;
};

}  // namespace plat
