// Wrapped 8-bit layers drawn in one pass: exactly what keyed copies of the
// layers, back to front, each at its own scroll, draw.
#include "platform/WrappedLayers8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace plat;

namespace {

struct Layer {
    int width;
    std::vector<u8> pixels;  // 'width' a row
    std::vector<u8> rows;    // WrappedLayer8 row kinds for one format
};

// Rows of every kind: all key, all shown, and mixed ones with key runs of
// every length; index 7 is near black, the key itself at 16 bits a pixel
// but a colour at 32, so a row's kind depends on the format.
Layer MakeLayer(int width, int height, u32& seed) {
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    Layer l{width, std::vector<u8>(static_cast<std::size_t>(width) * height), {}};
    for (int y = 0; y < height; ++y) {
        u8* row = l.pixels.data() + static_cast<std::size_t>(y) * width;
        const u32 kind = y % 4;
        for (int x = 0; x < width; ++x) {
            const u32 r = next();
            if (kind == 0) row[x] = 0;
            else if (kind == 1) row[x] = static_cast<u8>(8 + r % 200);
            else if (kind == 2) row[x] = (x / 9) % 3 == 0 ? 0 : static_cast<u8>(r % 16);
            else row[x] = (r % 5 == 0) ? 7 : static_cast<u8>(r % 256);
        }
    }
    return l;
}

TEST(WrappedLayers8, DrawsWhatKeyedCopiesBackToFrontDraw) {
    u32 seed = 99;
    constexpr int kHeight = 24;
    Layer layers[3] = {MakeLayer(640, kHeight, seed), MakeLayer(37, kHeight, seed), MakeLayer(100, kHeight, seed)};
    Palette256 pal;
    for (int i = 0; i < 256; ++i) pal.colour[i] = (static_cast<u32>(i) * 0x9E3779B1u) & 0xFFFFFF;
    pal.colour[0] = 0;
    pal.colour[7] = 0x010101;
    const int scrolls[][3] = {{0, 0, 0}, {5, 36, 99}, {639, 1, 50}, {-3, 400, -101}};
    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        const u32 key = ColorToPixel(f, 0);
        for (Layer& l : layers) {
            l.rows.assign(kHeight, WrappedLayer8::kMixed);
            for (int y = 0; y < kHeight; ++y) {
                int keyed = 0;
                for (int x = 0; x < l.width; ++x)
                    keyed += ColorToPixel(f, pal.colour[l.pixels[static_cast<std::size_t>(y) * l.width + x]]) == key;
                if (keyed == l.width) l.rows[y] = WrappedLayer8::kAllKey;
                else if (keyed == 0) l.rows[y] = WrappedLayer8::kAllShown;
            }
        }
        // Rows stored as they are, or followed by copies of their first
        // columns: fewer than the window needs, or enough for any scroll.
        for (int repeat : {0, 10, 301}) {
            std::vector<u8> wide[3];
            for (int k = 0; k < 3; ++k) {
                const Layer& l = layers[k];
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < l.width + repeat; ++x)
                        wide[k].push_back(l.pixels[static_cast<std::size_t>(y) * l.width + x % l.width]);
            }
        for (bool marked : {false, true})
            for (const auto& s : scrolls)
                for (int count = 1; count <= 3; ++count) {
                    WrappedLayer8 in[3];
                    for (int k = 0; k < count; ++k)
                        in[k] = {wide[k].data(), layers[k].width, layers[k].width + repeat, s[k], repeat,
                                 marked ? layers[k].rows.data() : nullptr};
                    Surface want(320, 30, f), got(320, 30, f);
                    Fill(want, want.Bounds(), 0x345678);
                    Fill(got, got.Bounds(), 0x345678);
                    for (int k = 0; k < count; ++k) {
                        const Layer& l = layers[k];
                        const int scroll = ((s[k] % l.width) + l.width) % l.width;
                        for (int y = 0; y < kHeight; ++y)
                            for (int x = 0; x < 301; ++x) {
                                const u8 i = l.pixels[static_cast<std::size_t>(y) * l.width + (scroll + x) % l.width];
                                const u32 raw = ColorToPixel(f, pal.colour[i]);
                                if (raw != key) want.SetRaw(7 + x, 3 + y, raw);
                            }
                    }
                    WrappedLayers8 draw;
                    const bool drawn = draw.Draw(got, 7, 3, 301, kHeight, in, count, pal, 0);
                    if (!WrappedLayers8::Available()) {
                        EXPECT_FALSE(drawn);
                        Fill(want, want.Bounds(), 0x345678);
                    } else {
                        ASSERT_TRUE(drawn);
                    }
                    ASSERT_EQ(std::memcmp(want.Data(), got.Data(), want.ByteSize()), 0)
                        << "format " << int(f) << " layers " << count << " scroll " << s[0] << "," << s[1] << "," << s[2]
                        << " repeat " << repeat << (marked ? " marked" : "");
                }
        }
    }
}

// A rectangle not wholly inside the destination is left to the caller.
TEST(WrappedLayers8, RefusesWhatItCannotDrawWhole) {
    std::vector<u8> pixels(64 * 4, 9);
    Palette256 pal;
    pal.colour[9] = 0xABCDEF;
    WrappedLayer8 layer{pixels.data(), 64, 64, 0, 0, nullptr};
    Surface s(64, 4, PixelFormat::Xrgb8888);
    WrappedLayers8 draw;
    EXPECT_FALSE(draw.Draw(s, 1, 0, 64, 4, &layer, 1, pal, 0));
    EXPECT_FALSE(draw.Draw(s, 0, -1, 64, 4, &layer, 1, pal, 0));
    EXPECT_FALSE(draw.Draw(s, 0, 0, 64, 4, &layer, 0, pal, 0));
    // Repeated columns the rows have no room for.
    WrappedLayer8 cramped = layer;
    cramped.repeated = 1;
    EXPECT_FALSE(draw.Draw(s, 0, 0, 64, 4, &cramped, 1, pal, 0));
    EXPECT_EQ(s.GetRaw(0, 0), 0u);
    EXPECT_EQ(draw.Draw(s, 0, 0, 64, 4, &layer, 1, pal, 0), WrappedLayers8::Available());
}

}  // namespace
