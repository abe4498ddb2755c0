/*
 * Draws up to four wrapped layers in one pass, cutting each row where a layer wraps and merging
 * the pieces through one palette table. Draw checks its arguments and gathers the cuts before it
 * writes a pixel, so a false result leaves the destination as it was; it then picks, row by row,
 * the layers that matter. The table stays in the object between calls, while the choice made by
 * Preferred or Prefer is shared by the whole process.
 */
#include "platform/WrappedLayers8.h"

#include "platform/FormChoice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat {

namespace {

struct Preference {
    bool set = false;
    bool use = false;
};

Preference& ThePreference() {
    static Preference p;
    return p;
}

// The workload: three layers of the sky's width, a third of each key, over
// one another, as one pass and as three keyed blits of their surfaces.
bool MeasurePreferred() {
    if (!WrappedLayers8::Available()) return false;
    constexpr int kWidth = 640, kHeight = 16, kLayers = 3;
    Palette256 palette;
    for (u32 i = 1; i < 256; ++i) palette.colour[i] = (i * 0x030507u) & 0xFFFFFF;
    std::vector<u8> pixels[kLayers];
    WrappedLayer8 layers[kLayers];
    Surface surfaces[kLayers];
    for (int k = 0; k < kLayers; ++k) {
        pixels[k].resize(static_cast<std::size_t>(kWidth) * kHeight);
        for (std::size_t i = 0; i < pixels[k].size(); ++i)
            pixels[k][i] = ((i / 23 + k) % 3 == 0) ? 0 : static_cast<u8>(1 + (i * 13 + k) % 255);
        layers[k] = {pixels[k].data(), kWidth, kWidth, 17 * k, 0, nullptr};
        surfaces[k].Create(kWidth, kHeight, PixelFormat::Xrgb8888);
        surfaces[k].SetColorKey(0x000000);
        Transfer8(surfaces[k], 0, 0, pixels[k].data(), kWidth, kHeight, kWidth, false, palette);
        surfaces[k].FindKeyRuns();
    }
    Surface target(kWidth, kHeight, PixelFormat::Xrgb8888);
    WrappedLayers8 pass;
    const bool available[2] = {true, true};
    // Form 0 is the blits and form 1 the single pass, so a result of 1 means the pass won.
    const int f = FastestForm(2, available, 6, [&](int form) {
        if (form == 1) {
            pass.Draw(target, 0, 0, kWidth, kHeight, layers, kLayers, palette, 0x000000);
            return;
        }
        for (int k = 0; k < kLayers; ++k) {
            const int s = layers[k].scroll;
            // Two blits make one wrapped layer: with s = 17, columns 17 to 639 land at the left
            // edge and columns 0 to 16 fill the last 17.
            Blit(target, 0, 0, surfaces[k], {s, 0, kWidth, kHeight}, kBlitKeyed);
            Blit(target, kWidth - s, 0, surfaces[k], {0, 0, s, kHeight}, kBlitKeyed);
        }
    });
    return f == 1;
}

}  // namespace

bool WrappedLayers8::Preferred() {
    Preference& p = ThePreference();
    if (!p.set) p = {true, MeasurePreferred()};
    return p.use;
}

// Marks the preference as set, so a later Preferred measures nothing.
void WrappedLayers8::Prefer(bool use) { ThePreference() = {true, use && Available()}; }

bool WrappedLayers8::Draw(Surface& dst, int x, int y, int width, int height, const WrappedLayer8* layers, int count,
                          const Palette256& palette, u32 keyRgb) {
    if (!Available() || !dst.Valid() || !layers || count < 1 || count > kMaxLayers || width < 1 || height < 1)
        return false;
    // Subtracting the size, which is at least 1 here, avoids the overflow that x + width could
    // give.
    if (x < 0 || y < 0 || x > dst.Width() - width || y > dst.Height() - height) return false;
    for (int k = 0; k < count; ++k)
        if (!layers[k].pixels || layers[k].width < 1 || layers[k].repeated < 0 ||
            layers[k].stride < layers[k].width + layers[k].repeated)
            return false;
    const PixelFormat f = dst.Format();
    const u32 key = ColorToPixel(f, keyRgb & 0xFFFFFF);
    // Building the table takes 256 colour conversions, so it is kept while format, key and colours
    // stay the same.
    if (!valid_ || f != format_ || key != key_ || std::memcmp(palette.colour, palette_.colour, sizeof palette_.colour) != 0) {
        u32 raw[256];
        for (int i = 0; i < 256; ++i) raw[i] = ColorToPixel(f, palette.colour[i]);
        table_.Build(BytesPerPixel(f), raw, key);
        palette_ = palette;
        format_ = f;
        key_ = key;
        valid_ = true;
    }

    // The row splits into pieces at every column where a layer wraps, so
    // that each piece reads every layer from one run of its row.
    int cuts[2 + kMaxLayers * 8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = width;
    int scroll[kMaxLayers];
    for (int k = 0; k < count; ++k) {
        const int w = layers[k].width;
        // The remainder of a negative number is negative in C++, hence the second step: a scroll
        // of -10 with w = 640 gives 630.
        scroll[k] = ((layers[k].scroll % w) + w) % w;
        // The repeated columns cover the overrun: w = 640, repeated = 64, scroll 50 and width 640
        // end at 690, within 704, so no cut is needed.
        if (scroll[k] + width <= w + layers[k].repeated) continue;
        // A layer narrower than the rectangle wraps more than once.
        for (int at = w - scroll[k]; at < width; at += w) {
            if (n == static_cast<int>(sizeof cuts / sizeof cuts[0])) return false;
            cuts[n++] = at;
        }
    }
    // Cuts of several layers may coincide; sorted, they give empty pieces, which the loop below
    // skips.
    std::sort(cuts, cuts + n);
    const int bytes = BytesPerPixel(f);
    for (int j = 0; j < height; ++j) {
        // The layers this row needs: none that is all key here, none behind
        // one that is wholly shown here.
        int use[kMaxLayers], used = 0;
        bool opaqueBack = false;
        for (int k = 0; k < count; ++k) {
            const u8 kind = layers[k].rows ? layers[k].rows[j] : static_cast<u8>(WrappedLayer8::kMixed);
            if (kind == WrappedLayer8::kAllKey) continue;
            if (kind == WrappedLayer8::kAllShown) {
                // Drops the layers gathered so far, all of them behind this one; it becomes
                // src[0], the back of the merge.
                used = 0;
                opaqueBack = true;
            }
            use[used++] = k;
        }
        if (used == 0) continue;
        u8* row = dst.Row(y + j) + static_cast<std::size_t>(x) * bytes;
        for (int c = 0; c + 1 < n; ++c) {
            const int from = cuts[c], to = cuts[c + 1];
            if (to <= from) continue;
            const u8* src[kMaxLayers];
            for (int u = 0; u < used; ++u) {
                const WrappedLayer8& l = layers[use[u]];
                // The remainder restarts a layer at its wrap: scroll 30 plus a cut at 70 is column
                // 0 of a layer 100 wide.
                src[u] = l.pixels + static_cast<std::size_t>(j) * l.stride + (scroll[use[u]] + from) % l.width;
            }
            u8* out = row + static_cast<std::size_t>(from) * bytes;
            // A single layer without key pixels needs no merging, just the palette lookup.
            if (used == 1 && opaqueBack) PaletteRow(out, src[0], to - from, table_);
            else PaletteLayersRow(out, src, used, to - from, table_, opaqueBack);
        }
    }
    return true;
}

}  // namespace plat
