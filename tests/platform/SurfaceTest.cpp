// Surfaces: colour conversion per depth, colour keys, blits, fills, lines,
// 8-bit transfers and BMP files.
#include "platform/Bitmap.h"
#include "platform/Surface.h"

#include "tests/fixtures/BmpWrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

using namespace plat;

namespace {

// The order matters: KeyedBlitAtEachDepth uses an index into this array to pick the column of its
// transparent table.
const PixelFormat kFormats[] = {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555};

// Views the string's own storage without copying, so the string must outlive the pointer and stay
// unchanged while it is used.
const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

TEST(SurfaceColour, ConversionsPerDepth) {
    // Each case gives a colour, the raw pixel it becomes and the colour read back. Low bits are
    // cut and come back as zero, not filled in: 0x123456 in 565 keeps 2, 13 and 10, which widen to
    // 0x10, 0x34 and 0x50. In 555 green keeps five bits, 6, and comes back as 0x30.
    struct Case {
        PixelFormat f;
        u32 rgb, pixel, back;
    } cases[] = {
        {PixelFormat::Xrgb8888, 0x123456, 0x123456, 0x123456},
        {PixelFormat::Xrgb8888, 0xFF123456, 0x123456, 0x123456},
        {PixelFormat::Rgb565, 0xFFFFFF, 0xFFFF, 0xF8FCF8},
        {PixelFormat::Rgb565, 0xFF0000, 0xF800, 0xF80000},
        {PixelFormat::Rgb565, 0x00FF00, 0x07E0, 0x00FC00},
        {PixelFormat::Rgb565, 0x0000FF, 0x001F, 0x0000F8},
        {PixelFormat::Rgb565, 0x123456, (0x12 >> 3 << 11) | (0x34 >> 2 << 5) | (0x56 >> 3), 0x103450},
        {PixelFormat::Rgb555, 0xFFFFFF, 0x7FFF, 0xF8F8F8},
        {PixelFormat::Rgb555, 0xFF0000, 0x7C00, 0xF80000},
        {PixelFormat::Rgb555, 0x00FF00, 0x03E0, 0x00F800},
        {PixelFormat::Rgb555, 0x123456, (0x12 >> 3 << 10) | (0x34 >> 3 << 5) | (0x56 >> 3), 0x103050},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToPixel(c.f, c.rgb), c.pixel) << std::hex << c.rgb;
        EXPECT_EQ(PixelToColor(c.f, c.pixel), c.back) << std::hex << c.rgb;
        Surface s(2, 2, c.f);
        // The pixel is set at the last column and row, so the surface's own addressing is checked
        // along with the conversion.
        s.SetPixel(1, 1, c.rgb);
        EXPECT_EQ(s.GetRaw(1, 1), c.pixel);
        EXPECT_EQ(s.GetPixel(1, 1), c.back);
    }
}

// Black keys out exactly black at 32 bits, and every colour that truncates
// to the black pixel at 16 bits.
TEST(SurfaceColour, KeyedBlitAtEachDepth) {
    // The key is compared as a stored pixel. 0x070307 becomes 0 in both 16-bit formats, since 7 >>
    // 3 and 3 >> 2 are 0. 0x000400 becomes 0 in 555 only, as the six-bit green of 565 keeps 4 >> 2
    // = 1.
    struct Case {
        u32 rgb;
        bool transparent[3];  // 8888, 565, 555
    } cases[] = {
        {0x000000, {true, true, true}},
        {0x070307, {false, true, true}},
        {0x000400, {false, false, true}},
        {0x080000, {false, false, false}},
        {0x0000FF, {false, false, false}},
    };
    for (int fi = 0; fi < 3; ++fi) {
        PixelFormat f = kFormats[fi];
        const int n = static_cast<int>(std::size(cases));
        Surface src(n, 1, f), dst(n, 1, f);
        for (int i = 0; i < n; ++i) src.SetPixel(i, 0, cases[i].rgb);
        src.SetColorKey(0x000000);
        EXPECT_EQ(src.ColorKeyPixel(), 0u);
        Fill(dst, dst.Bounds(), 0xFFFFFF);
        ASSERT_TRUE(Blit(dst, 0, 0, src, src.Bounds(), kBlitKeyed));
        // Twice as wide, so source pixel i lands on columns 2i and 2i + 1; the second of each pair
        // is read below.
        Surface sdst(n * 2, 1, f);
        Fill(sdst, sdst.Bounds(), 0xFFFFFF);
        ASSERT_TRUE(StretchBlit(sdst, sdst.Bounds(), src, src.Bounds(), kBlitKeyed));
        for (int i = 0; i < n; ++i) {
            // A transparent pixel leaves the white fill in place. White is compared after a trip
            // through the format, because 565 gives it back as 0xF8FCF8.
            bool kept = dst.GetPixel(i, 0) == PixelToColor(f, ColorToPixel(f, 0xFFFFFF));
            EXPECT_EQ(kept, cases[i].transparent[fi]) << "format " << fi << " colour " << std::hex << cases[i].rgb;
            bool skept = sdst.GetPixel(i * 2 + 1, 0) == PixelToColor(f, ColorToPixel(f, 0xFFFFFF));
            EXPECT_EQ(skept, cases[i].transparent[fi]);
        }
    }
}

TEST(SurfaceColour, KeyedRowsLongerThanOneVector) {
    // Rows of odd length exercise both the wide loop and its tail.
    for (PixelFormat f : kFormats) {
        Surface src(37, 3, f), dst(37, 3, f);
        // A key at every third pixel drifts against any vector width that is a power of two, so
        // key pixels turn up in each position of a vector.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 37; ++x) src.SetPixel(x, y, (x % 3 == 0) ? 0 : 0x808080);
        src.SetColorKey(0);
        Fill(dst, dst.Bounds(), 0xFF0000);
        Blit(dst, 0, 0, src, src.Bounds(), kBlitKeyed);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 37; ++x)
                EXPECT_EQ(dst.GetPixel(x, y), PixelToColor(f, ColorToPixel(f, x % 3 == 0 ? 0xFF0000 : 0x808080)));
    }
}

// Keyed blits and stretches from a surface with key runs draw exactly what
// they draw without them: rows all key, all opaque, opaque runs with gaps shorter and
// longer than the merge distance, single pixels at both ends; whole and
// partial source rectangles, clipped at every side.
TEST(SurfaceKeyRuns, BlitsDrawWhatThePlainKeyedBlitDraws) {
    // Rows 0 to 7 each have a pattern of their own in isKey; rows 8 to 11 take its default.
    const int w = 150, h = 12;
    // Row patterns: true where the pixel is the key.
    auto isKey = [](int y, int x) {
        switch (y) {
            case 0: return true;
            case 1: return false;
            case 2: return x % 40 >= 35;              // gaps of 5 between runs of 35
            case 3: return x % 80 >= 40;              // gaps of 40
            case 4: return x != 0 && x != w - 1;      // a pixel at each end
            case 5: return (x * 7 + 3) % 11 < 4;      // scattered
            case 6: return x < 60 || x >= 61;         // one pixel in the middle
            case 7: return x >= 30 && x < 120;        // a long gap
            // The top four bits of a multiplicative hash, 0 to 15: values under 7 are key, so
            // roughly 7 in 16. Dividing x by 3 gives neighbours the same value, which makes short
            // runs of three pixels or more, and the same picture each time.
            default: return ((x / 3 + y) * 2654435761u >> 28) < 7;
        }
    };
    for (PixelFormat f : kFormats) {
        Surface plain(w, h, f);
        // Opaque pixels must not turn into the key at any depth. Red runs from 40 to 189 and green
        // from 200 down to 101, so both stay above zero in five bits.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plain.SetPixel(x, y, isKey(y, x) ? 0 : Rgb(40 + x, 200 - y * 9, 77));
        plain.SetColorKey(0);
        // Copied after the pixels and the key are set, so the two surfaces differ in the runs
        // alone.
        Surface runs = plain;
        runs.FindKeyRuns();
        ASSERT_TRUE(runs.HasKeyRuns());
        ASSERT_FALSE(plain.HasKeyRuns());
        // The second source cuts off the single pixels at both ends of row 4. The fourth is three
        // columns around the lone pixel at x = 60 in row 6. The last is one key pixel, as (0 * 7 +
        // 3) % 11 is 3, so it draws nothing.
        const Rect sources[] = {{0, 0, w, h}, {1, 0, w - 1, h}, {37, 2, 81, 9}, {59, 0, 62, h}, {0, 5, 1, 6}};
        // The targets are 120 x 16, so the whole source runs over the right edge or the left one.
        // At x = -100 the 44 columns of the third source lie wholly outside.
        const Point at[] = {{0, 0}, {5, 3}, {-20, -4}, {40, 1}, {-100, 0}};
        // The third clip is a single column and reaches below the 16 rows of the target, so it
        // must itself be cut to the surface.
        const std::optional<Rect> clips[] = {std::nullopt, Rect{10, 2, 90, 11}, Rect{61, 0, 62, 20}};
        for (const Rect& src : sources)
            for (const Point& p : at)
                for (const auto& clip : clips) {
                    Surface a(120, 16, f), b(120, 16, f);
                    Fill(a, a.Bounds(), 0x123456);
                    Fill(b, b.Bounds(), 0x123456);
                    Blit(a, p.x, p.y, plain, src, kBlitKeyed, clip);
                    Blit(b, p.x, p.y, runs, src, kBlitKeyed, clip);
                    // Whole buffers are compared, so a pixel drawn outside the clip or the target
                    // rectangle fails too, not just a wrong colour inside.
                    ASSERT_EQ(std::memcmp(a.Data(), b.Data(), a.ByteSize()), 0)
                        << "format " << int(f) << " source " << src.left << "," << src.top << " at " << p.x << ","
                        << p.y;
                }
        // BltFast goes the same way.
        Surface a(w, h, f), b(w, h, f);
        // BltFast refuses what does not fit, so these targets are exactly as large as the source.
        BltFast(a, 0, 0, plain, w, h, true);
        BltFast(b, 0, 0, runs, w, h, true);
        EXPECT_EQ(std::memcmp(a.Data(), b.Data(), a.ByteSize()), 0);
        // Stretched larger and smaller, mirrored or not, clipped.
        const Rect stretches[] = {{0, 0, 300, 30}, {-40, 2, 70, 9}, {10, -5, 600, 40}, {3, 1, 4, 2}};
        // The source part is 142 x 12. The targets are larger than the surface, narrower and
        // partly off the left, much wider and off three sides, and a single pixel.
        for (const Rect& to : stretches)
            for (unsigned mirror : {0u, unsigned{kBlitMirror}}) {
                Surface sa(200, 24, f), sb(200, 24, f);
                Fill(sa, sa.Bounds(), 0x123456);
                Fill(sb, sb.Bounds(), 0x123456);
                // The clip stops 10 columns and 4 rows short of the surface, so a stretch that
                // ignores it would show.
                StretchBlit(sa, to, plain, {5, 0, w - 3, h}, kBlitKeyed | mirror, Rect{0, 0, 190, 20});
                StretchBlit(sb, to, runs, {5, 0, w - 3, h}, kBlitKeyed | mirror, Rect{0, 0, 190, 20});
                EXPECT_EQ(std::memcmp(sa.Data(), sb.Data(), sa.ByteSize()), 0)
                    << "format " << int(f) << " stretch to " << to.left << "," << to.right << " mirror " << mirror;
            }
    }
}

// A change of the pixels or of the key after the runs were found forgets
// them, so that a blit never draws from stale runs.
TEST(SurfaceKeyRuns, ForgottenWhenThePixelsOrTheKeyChange) {
    // Looks at column 4, the one pixel the steps below change. Blue means it was keyed out and the
    // background shows through; another colour is the source's own.
    auto blitRow = [](const Surface& src) {
        Surface dst(8, 1, PixelFormat::Xrgb8888);
        Fill(dst, dst.Bounds(), 0x0000FF);
        Blit(dst, 0, 0, src, src.Bounds(), kBlitKeyed);
        return dst.GetPixel(4, 0);
    };
    // A new surface is all zero, so with key 0 the whole row is one gap and the first blit leaves
    // the blue.
    Surface s(8, 1, PixelFormat::Xrgb8888);
    s.SetColorKey(0);
    s.FindKeyRuns();
    EXPECT_EQ(blitRow(s), 0x0000FFu);  // all key
    s.SetPixel(4, 0, 0xFF0000);
    EXPECT_FALSE(s.HasKeyRuns());
    EXPECT_EQ(blitRow(s), 0xFF0000u);
    s.FindKeyRuns();
    // Pixel 4 is red by now, so the new key makes it transparent. Runs found for the old key would
    // still draw it.
    s.SetColorKey(0xFF0000);
    EXPECT_FALSE(s.HasKeyRuns());
    EXPECT_EQ(blitRow(s), 0x0000FFu);
    s.FindKeyRuns();
    // This write goes through a row pointer and not through SetPixel. The runs just found hold
    // pixel 4 as key, so blitting from them would leave blue where green is expected.
    reinterpret_cast<u32*>(s.Row(0))[4] = 0x00FF00;
    EXPECT_EQ(blitRow(s), 0x00FF00u);
}

TEST(SurfaceFill, ExcludesRightAndBottomAndClips) {
    Surface s(8, 8, PixelFormat::Xrgb8888);
    // Left and top are inside, right and bottom are not: columns 2 to 4 and rows 3 to 5, nine
    // pixels in all.
    Fill(s, {2, 3, 5, 6}, 0xABCDEF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool in = x >= 2 && x < 5 && y >= 3 && y < 6;
            EXPECT_EQ(s.GetPixel(x, y), in ? 0xABCDEFu : 0u) << x << "," << y;
        }
    Surface t(8, 8, PixelFormat::Rgb565);
    // The rectangle overhangs the surface on all four sides and the clip leaves columns and rows 1
    // and 2. (3, 2) is the first pixel to the right of it.
    Fill(t, {-5, -5, 100, 100}, 0xFFFFFF, Rect{1, 1, 3, 3});
    EXPECT_EQ(t.GetRaw(1, 1), 0xFFFFu);
    EXPECT_EQ(t.GetRaw(2, 2), 0xFFFFu);
    EXPECT_EQ(t.GetRaw(3, 2), 0u);
    EXPECT_EQ(t.GetRaw(0, 0), 0u);
    // Left equals right, so the width is 0 and nothing may be painted, although the rectangle has
    // five rows.
    Fill(t, {4, 4, 4, 9}, 0xFFFFFF);  // empty
    EXPECT_EQ(t.GetRaw(4, 4), 0u);
}

// A source whose pixel (x, y) encodes its position.
Surface Numbered(int w, int h) {
    // Blue is fixed at 1 so that a copy of pixel (0, 0) still differs from an untouched zero
    // pixel. Width and height must not go over 256, as each position has one byte, and the 32-bit
    // format keeps these bytes exact.
    Surface s(w, h, PixelFormat::Xrgb8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, Rgb(x, y, 1));
    return s;
}
// An unpainted pixel gives 0 here, just like source column 0, so the tests compare GetPixel with 0
// where nothing should be drawn.
int SrcX(const Surface& s, int x, int y) { return static_cast<int>((s.GetPixel(x, y) >> 16) & 255); }
int SrcY(const Surface& s, int x, int y) { return static_cast<int>((s.GetPixel(x, y) >> 8) & 255); }

TEST(SurfaceStretch, NearestPixelAndMirror) {
    Surface src = Numbered(100, 10);
    Surface dst(640, 40, PixelFormat::Xrgb8888);
    // 100 wide stretched to 200 at x = -50: the screen's column 0 shows source column 25.
    ASSERT_TRUE(StretchBlit(dst, {-50, 0, 150, 20}, src, src.Bounds(), kBlitPlain));
    EXPECT_EQ(SrcX(dst, 0, 0), 25);
    EXPECT_EQ(SrcX(dst, 1, 0), 25);
    EXPECT_EQ(SrcX(dst, 2, 0), 26);
    // The target's last column is 199 of 200, and 199 * 100 / 200 rounds down to 99, the last
    // source column. Column 150 is the excluded right edge.
    EXPECT_EQ(SrcX(dst, 149, 0), 99);
    EXPECT_EQ(dst.GetPixel(150, 0), 0u);
    // Rows follow the same rule, 10 stretched to 20: row 19 takes 9, row 1 takes 0 and row 2 takes
    // 1.
    EXPECT_EQ(SrcY(dst, 0, 19), 9);
    EXPECT_EQ(SrcY(dst, 0, 1), 0);
    EXPECT_EQ(SrcY(dst, 0, 2), 1);
    // Shrinking takes every other column; mirrored, from the right edge.
    Surface small(5, 1, PixelFormat::Xrgb8888);
    Surface src10 = Numbered(10, 1);
    StretchBlit(small, small.Bounds(), src10, src10.Bounds(), kBlitPlain);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SrcX(small, i, 0), 2 * i);
    StretchBlit(small, small.Bounds(), src10, src10.Bounds(), kBlitMirror);
    // Mirroring counts back from the last source column, giving 9, 7, 5, 3, 1. Reversing the plain
    // result would give 8, 6, 4, 2, 0 instead.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SrcX(small, i, 0), 9 - 2 * i);
    Surface same(10, 1, PixelFormat::Xrgb8888);
    StretchBlit(same, same.Bounds(), src10, src10.Bounds(), kBlitMirror);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(SrcX(same, i, 0), 9 - i);
    // Sub-rectangles of the source; a source rectangle outside it is refused.
    StretchBlit(same, {0, 0, 4, 1}, src10, {3, 0, 5, 1}, kBlitPlain);
    // Two source columns over four pixels give 3, 3, 4, 4.
    EXPECT_EQ(SrcX(same, 0, 0), 3);
    EXPECT_EQ(SrcX(same, 3, 0), 4);
    // The right edge, 11, is past the width of 10. The call fails and does not shrink the source,
    // which would change the scale.
    EXPECT_FALSE(StretchBlit(same, same.Bounds(), src10, {5, 0, 11, 1}, kBlitPlain));
    Surface other(10, 1, PixelFormat::Rgb565);
    // Source and target must have the same format; a stretch does not convert.
    EXPECT_FALSE(StretchBlit(other, other.Bounds(), src10, src10.Bounds(), kBlitPlain));
}

TEST(SurfaceStretch, HalftoneAveragesAndCopiesAtOne) {
    Surface src(4, 4, PixelFormat::Xrgb8888);
    // A checkerboard: each 2 x 2 block has two white and two black pixels, whose mean of 127.5 is
    // expected to round up to 128, 0x80.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, ((x + y) & 1) ? 0xFFFFFF : 0x000000);
    Surface half(2, 2, PixelFormat::Xrgb8888);
    StretchHalftone(half, half.Bounds(), src, src.Bounds());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(half.GetPixel(x, y), 0x808080u);
    Surface same(4, 4, PixelFormat::Xrgb8888);
    // At equal size each pixel must come through unblended, so the buffers match byte for byte.
    StretchHalftone(same, same.Bounds(), src, src.Bounds());
    EXPECT_EQ(std::memcmp(same.Data(), src.Data(), src.ByteSize()), 0);
    // 0.7 of a uniform colour stays that colour.
    Surface flat(10, 10, PixelFormat::Rgb565);
    Fill(flat, flat.Bounds(), 0x3060A0);
    Surface seven(7, 7, PixelFormat::Rgb565);
    // Each target pixel covers 10 / 7 of a source pixel each way, so the weights are fractions.
    // Their rounding must not shift a flat colour by even one raw step.
    StretchHalftone(seven, seven.Bounds(), flat, flat.Bounds());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(seven.GetRaw(x, y), flat.GetRaw(0, 0));
}

TEST(SurfaceBlit, FastBlitDrawsNothingWhenItDoesNotFit) {
    for (PixelFormat f : kFormats) {
        Surface src(4, 4, f), dst(10, 10, f);
        Fill(src, src.Bounds(), 0xFFFFFF);
        // The rectangle is a single pixel, (1, 1), which the key will take out.
        Fill(src, {1, 1, 2, 2}, 0);
        src.SetColorKey(0);
        struct Case {
            int x, y, w, h;
            bool drawn;
        } cases[] = {
            {6, 6, 4, 4, true}, {7, 6, 4, 4, false}, {-1, 0, 4, 4, false}, {0, -1, 4, 4, false},
            {0, 0, 5, 4, false},  // wider than the source
            {0, 0, 0, 4, false},  // nothing to draw
        };
        // A blit here is all or nothing: x = 6 with width 4 ends at 10 and fits, while x = 7 ends
        // at 11 and paints no pixel at all, not even the part inside.
        for (const Case& c : cases) {
            // Cleared before each case, so that the count below sees this case's pixels alone.
            FillRaw(dst, dst.Bounds(), 0);
            bool ok = BltFast(dst, c.x, c.y, src, c.w, c.h, true);
            int painted = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) painted += dst.GetRaw(x, y) != 0;
            EXPECT_EQ(painted, c.drawn ? 15 : 0) << c.x << "," << c.y;  // 16 less the keyed pixel
            // An empty blit paints nothing yet still reports success, unlike one that does not
            // fit.
            EXPECT_EQ(ok, c.drawn || c.w == 0);
        }
        // Unkeyed: the key pixel is copied too.
        FillRaw(dst, dst.Bounds(), ColorToPixel(f, 0x00FF00));
        BltFast(dst, 0, 0, src, 4, 4, false);
        EXPECT_EQ(dst.GetRaw(1, 1), 0u);
    }
}

TEST(SurfaceBlit, ClippedToSurfaceAndClipRect) {
    Surface src = Numbered(6, 6);
    Surface dst(10, 10, PixelFormat::Xrgb8888);
    // Cutting two columns off the left moves the source start with it: columns 0 to 3 show source
    // 2 to 5, and rows 7 to 9 show source 0 to 2.
    Blit(dst, -2, 7, src, src.Bounds());
    EXPECT_EQ(SrcX(dst, 0, 7), 2);
    EXPECT_EQ(SrcY(dst, 0, 9), 2);
    EXPECT_EQ(dst.GetPixel(4, 7), 0u);
    Surface c(10, 10, PixelFormat::Xrgb8888);
    // The clip hides pixels without moving the picture. The source starts at 1, so target (2, 2)
    // shows source 3. Column 4 is inside the blit but is the clip's excluded right edge.
    Blit(c, 0, 0, src, {1, 1, 6, 6}, kBlitPlain, Rect{2, 2, 4, 4});
    EXPECT_EQ(c.GetPixel(1, 1), 0u);
    EXPECT_EQ(SrcX(c, 2, 2), 3);
    EXPECT_EQ(SrcY(c, 3, 3), 4);
    EXPECT_EQ(c.GetPixel(4, 3), 0u);
}

TEST(SurfaceShapes, LineFrameAndFocusRect) {
    Surface s(10, 10, PixelFormat::Xrgb8888);
    Line(s, {1, 1}, {5, 1}, 0xFF0000);
    EXPECT_EQ(s.GetPixel(1, 1), 0xFF0000u);
    EXPECT_EQ(s.GetPixel(4, 1), 0xFF0000u);
    EXPECT_EQ(s.GetPixel(5, 1), 0u);  // the end point is left out
    // A rising diagonal keeps the same rule: it stops at (8, 1), and its end point (9, 0) stays
    // unpainted.
    Line(s, {0, 9}, {9, 0}, 0x00FF00);
    EXPECT_EQ(s.GetPixel(0, 9), 0x00FF00u);
    EXPECT_EQ(s.GetPixel(8, 1), 0x00FF00u);
    EXPECT_EQ(s.GetPixel(9, 0), 0u);

    for (PixelFormat f : kFormats) {
        Surface t(12, 12, f);
        Fill(t, t.Bounds(), 0x336699);
        // Kept so that both the changed pixels and the full restoration can be checked.
        Surface before = t;
        FocusRect(t, {2, 2, 9, 8});
        int changed = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // The edge is the outline just inside the rectangle: columns 2 and 8, rows 2 and
                // 7, 22 pixels in all.
                bool edge = (x == 2 || x == 8 || y == 2 || y == 7) && x >= 2 && x <= 8 && y >= 2 && y <= 7;
                if (t.GetRaw(x, y) != before.GetRaw(x, y)) {
                    ++changed;
                    EXPECT_TRUE(edge) << x << "," << y;
                }
            }
        // More than 6 of the 22 leaves room for a dotted outline while still demanding that
        // something is drawn.
        EXPECT_GT(changed, 6);
        // Drawing the same focus rectangle again must undo the first, so that a caller can remove
        // it without saving the background.
        FocusRect(t, {2, 2, 9, 8});
        EXPECT_EQ(std::memcmp(t.Data(), before.Data(), t.ByteSize()), 0);
    }
    Surface r(6, 6, PixelFormat::Xrgb8888);
    // The frame lies inside the rectangle: its last column is 4 and its last row 3, and the middle
    // stays empty.
    FrameRect(r, {1, 1, 5, 4}, 0xFFFFFF);
    EXPECT_EQ(r.GetPixel(1, 1), 0xFFFFFFu);
    EXPECT_EQ(r.GetPixel(4, 3), 0xFFFFFFu);
    EXPECT_EQ(r.GetPixel(2, 2), 0u);
    EXPECT_EQ(r.GetPixel(5, 3), 0u);
}

TEST(Surface8Bit, TopDownPaddedRowsThroughTheTable) {
    u8 rgb[768] = {};
    // Red rises with the index and green falls, so entry 10 is 0x0AF507 and a wrong index shows as
    // a wrong colour.
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = static_cast<u8>(i);
        rgb[i * 3 + 1] = static_cast<u8>(255 - i);
        rgb[i * 3 + 2] = 7;
    }
    Palette256 pal = Palette256::FromRgb(rgb);
    // 3 x 2, rows of 4 bytes; the padding byte must never show.
    const u8 pixels[] = {10, 20, 30, 99, 40, 50, 60, 99};
    for (PixelFormat f : kFormats) {
        Surface s(5, 3, f);
        Transfer8(s, 1, 1, pixels, 3, 2, Stride8(3), false, pal);
        EXPECT_EQ(s.GetRaw(1, 1), ColorToPixel(f, pal.colour[10]));
        EXPECT_EQ(s.GetRaw(3, 1), ColorToPixel(f, pal.colour[30]));
        // Target (2, 2) is column 1 of the second source row. A reader that took rows of 3 bytes
        // would find 40 there instead of 50.
        EXPECT_EQ(s.GetRaw(2, 2), ColorToPixel(f, pal.colour[50]));
        // A fourth pixel of the row, the padding byte 99, would land here.
        EXPECT_EQ(s.GetRaw(4, 1), 0u);
        EXPECT_EQ(s.GetRaw(0, 1), 0u);
    }
}

TEST(Surface8Bit, BottomUpGroundToRows222To479) {
    // 258 rows placed at y = 222 end exactly at 480, the bottom of the frame.
    std::vector<u8> ground(640 * 258, 3);
    std::fill(ground.begin(), ground.begin() + 640, 1);  // first in memory: the bottom row
    std::fill(ground.end() - 640, ground.end(), 2);      // last in memory: the top row
    u8 quads[1024] = {};
    // Table entries are stored blue, green, red and an unused byte, the reverse of the order
    // FromRgb reads.
    auto set = [&](int i, u8 r, u8 g, u8 b) {
        quads[i * 4] = b;
        quads[i * 4 + 1] = g;
        quads[i * 4 + 2] = r;
    };
    set(1, 255, 0, 0);
    set(2, 0, 255, 0);
    set(3, 0, 0, 255);
    Palette256 pal = Palette256::FromBgrx(quads);
    EXPECT_EQ(pal.colour[1], 0xFF0000u);
    Surface frame(640, 480, PixelFormat::Xrgb8888);
    Fill(frame, frame.Bounds(), 0x123456);
    Transfer8(frame, 0, 222, ground.data(), 640, 258, 640, true, pal);
    EXPECT_EQ(frame.GetPixel(0, 221), 0x123456u);
    // The last row in memory, index 2, comes out on top in green; the first, index 1, is red at
    // row 479.
    EXPECT_EQ(frame.GetPixel(0, 222), 0x00FF00u);
    EXPECT_EQ(frame.GetPixel(639, 300), 0x0000FFu);
    EXPECT_EQ(frame.GetPixel(639, 479), 0xFF0000u);
}

// The cached transfer, in every form this processor has, draws what the
// plain transfer draws: rows not a multiple of any vector long, either row
// order, clipped at the surface and at a clip rectangle, and again after the
// palette or the destination's format changes under the same cache.
TEST(Surface8Bit, CachedTransferDrawsWhatThePlainTransferDraws) {
    // Rows are 211 bytes apart but 203 pixels are drawn, so 8 bytes of each row must not show up.
    std::vector<u8> pixels(211 * 37);
    // A fixed seed makes a failure repeatable. The bytes come from bits 16 to 23, as the low bits
    // of such a generator repeat quickly.
    u32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<u8>(seed >> 16);
    };
    for (u8& p : pixels) p = next();
    u8 rgb[768];
    for (u8& c : rgb) c = next();
    const Palette256 first = Palette256::FromRgb(rgb);
    Palette256 changed = first;
    // Alters the colour of an index that is in use, so drawing from an old table shows. Flipping
    // the top bit of each channel survives the cut to 16 bits.
    changed.colour[pixels[0]] ^= 0x808080;
    const Palette256& second = changed;
    struct Case {
        int x, y;
        bool bottomUp;
        std::optional<Rect> clip;
    } cases[] = {
        {0, 0, false, std::nullopt},
        {3, 5, true, std::nullopt},
        {-17, -3, false, std::nullopt},
        {120, 40, true, std::nullopt},
        {2, 1, true, Rect{9, 4, 150, 30}},
    };
    for (Transfer8Cache::Form form : {Transfer8Cache::Form::Pairs, Transfer8Cache::Form::Permutes}) {
        // One cache serves all the formats, palettes and positions of its form. Anything it keeps
        // must be renewed when the palette or format changes, or the comparison fails.
        Transfer8Cache cache;
        // A form the processor lacks is passed over, but UseForm and FormAvailable must agree
        // about it.
        if (!cache.UseForm(form)) {
            EXPECT_FALSE(Transfer8Cache::FormAvailable(form));
            continue;
        }
        for (PixelFormat f : kFormats)
            for (const Palette256* pal : {&first, &second})
                for (const Case& c : cases) {
                    Surface want(260, 60, f), got(260, 60, f);
                    Fill(want, want.Bounds(), 0x345678);
                    Fill(got, got.Bounds(), 0x345678);
                    // The plain transfer is the reference. Both targets start from the same fill,
                    // so pixels outside the clip are compared as well.
                    Transfer8(want, c.x, c.y, pixels.data(), 203, 37, 211, c.bottomUp, *pal, Transfer8Mode::Copy, c.clip);
                    cache.Draw(got, c.x, c.y, pixels.data(), 203, 37, 211, c.bottomUp, *pal, c.clip);
                    ASSERT_EQ(std::memcmp(want.Data(), got.Data(), want.ByteSize()), 0)
                        << "form " << int(form) << " format " << int(f) << " at " << c.x << "," << c.y;
                }
    }
}

TEST(Surface8Bit, MaskedTransferLeavesExactBlackAlone) {
    Palette256 pal;
    pal.colour[0] = 0x000000;
    // Black is judged by the table's colour, not by the stored pixel. In 16 bits 0x010000 is
    // stored as 0, yet it is drawn over the green, where a keyed blit would have skipped it.
    pal.colour[1] = 0x010000;  // near black is drawn
    pal.colour[2] = 0xFFFFFF;
    pal.colour[3] = 0x000000;  // any entry that is exactly black
    const u8 pixels[] = {0, 1, 2, 3};
    for (PixelFormat f : kFormats) {
        Surface s(4, 1, f);
        Fill(s, s.Bounds(), 0x00FF00);
        Transfer8(s, 0, 0, pixels, 4, 1, 4, false, pal, Transfer8Mode::SkipBlack);
        EXPECT_EQ(s.GetPixel(0, 0), PixelToColor(f, ColorToPixel(f, 0x00FF00)));
        EXPECT_EQ(s.GetRaw(1, 0), ColorToPixel(f, 0x010000));
        EXPECT_EQ(s.GetRaw(2, 0), ColorToPixel(f, 0xFFFFFF));
        EXPECT_EQ(s.GetPixel(3, 0), PixelToColor(f, ColorToPixel(f, 0x00FF00)));
    }
}

// Reads four bytes, lowest first; at + 3 must be inside the vector. The top byte is made unsigned
// before its shift, since 128 << 24 does not fit in an int.
u32 Le32(const std::vector<u8>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

TEST(Bmp, ScreenshotHeaderAndBottomUpRows) {
    Surface frame(640, 480, PixelFormat::Rgb565);
    Fill(frame, frame.Bounds(), 0x102030);
    Fill(frame, {0, 0, 640, 1}, 0xFF0000);  // the top row comes last in the file
    std::vector<u8> b = EncodeBmp24(frame);
    // 54 bytes of headers and 640 * 480 * 3 = 921600 of pixels. A row is 1920 bytes, already a
    // multiple of 4, so it has no padding.
    ASSERT_EQ(b.size(), 921654u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 921654u);
    EXPECT_EQ(Le32(b, 6), 0u);
    // The pixels start right after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 640u);
    EXPECT_EQ(Le32(b, 22), 480u);
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
    for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(Le32(b, at), 0u) << at;
    u32 c = PixelToColor(PixelFormat::Rgb565, ColorToPixel(PixelFormat::Rgb565, 0x102030));
    EXPECT_EQ(b[54], c & 255);         // blue
    EXPECT_EQ(b[55], (c >> 8) & 255);  // green
    EXPECT_EQ(b[56], c >> 16);         // red
    // The last of the 480 rows in the file is the top one. Offset 2 in a pixel is red, and 0xFF
    // comes back from 565 as 0xF8.
    EXPECT_EQ(b[54 + 479 * 1920 + 2], 0xF8);
    EXPECT_EQ(b[54 + 479 * 1920], 0);
}

TEST(Bmp, RoundTripWithRowPadding) {
    Surface s(3, 2, PixelFormat::Xrgb8888);
    // Six different colours, so a swapped row, column or channel cannot pass unseen.
    const u32 colours[] = {0x010203, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) s.SetPixel(i % 3, i / 3, colours[i]);
    std::vector<u8> b = EncodeBmp24(s);
    ASSERT_EQ(b.size(), 54u + 2 * 12);  // 9 bytes of pixels padded to 12
    // The first padding byte of the first row, which must be written as zero.
    EXPECT_EQ(b[54 + 9], 0);
    Surface back;
    ASSERT_TRUE(ReadBmp(b.data(), b.size(), PixelFormat::Xrgb8888, back));
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.GetPixel(i % 3, i / 3), colours[i]);
}

TEST(Bmp, ReadsEightTwentyFourAndThirtyTwoBits) {
    std::vector<u32> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF};
    std::vector<u8> idx = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};  // 5 x 2, rows padded to 8
    // The same picture is written in both row orders and must read back the same, with row 0 on
    // top.
    for (bool topDown : {false, true}) {
        std::string f8 = fixtures::Bmp8(5, 2, idx, pal, topDown);
        IndexedImage img;
        ASSERT_TRUE(ReadBmpIndexed(Bytes(f8), f8.size(), img));
        EXPECT_EQ(img.width, 5);
        EXPECT_EQ(img.paletteCount, 5);
        // The padded rows are kept: 2 rows of 8 bytes. The next row therefore starts at 8, and
        // index 8 + 4 is its last pixel, idx[9].
        EXPECT_EQ(img.pixels.size(), 16u);
        EXPECT_EQ(img.pixels[0], 1);
        EXPECT_EQ(img.pixels[8 + 4], 0);
        EXPECT_EQ(img.palette.colour[4], 0xFF00FFu);
        Surface s;
        ASSERT_TRUE(ReadBmp(Bytes(f8), f8.size(), PixelFormat::Xrgb8888, s));
        EXPECT_EQ(s.GetPixel(0, 0), 0xFF0000u);
        EXPECT_EQ(s.GetPixel(3, 1), 0xFF00FFu);

        std::vector<u32> px = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
        std::string f24 = fixtures::Bmp24(3, 2, px, topDown);
        std::string f32 = fixtures::Bmp32(3, 2, px, topDown);
        for (const std::string* f : {&f24, &f32}) {
            Surface t;
            ASSERT_TRUE(ReadBmp(Bytes(*f), f->size(), PixelFormat::Xrgb8888, t));
            for (int i = 0; i < 6; ++i) EXPECT_EQ(t.GetPixel(i % 3, i / 3), px[i]);
        }
        IndexedImage no;
        // The indexed reader takes palette images and refuses 24 bits rather than reducing the
        // colours.
        EXPECT_FALSE(ReadBmpIndexed(Bytes(f24), f24.size(), no));
    }
    // An index past the file's table is black.
    std::string past = fixtures::Bmp8(2, 1, {1, 5}, {0x000000, 0xFFFFFF});
    Surface s;
    std::string why;
    // A bad index does not make the whole file fail: index 1 gives white, while index 5 in a table
    // of two gives black.
    ASSERT_TRUE(ReadBmp(Bytes(past), past.size(), PixelFormat::Xrgb8888, s, &why)) << why;
    EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(s.GetPixel(1, 0), 0u);
}

TEST(Bmp, RefusesBadSizesAndOffsets) {
    std::vector<u32> pal = {0, 0xFFFFFF};
    const std::string good = fixtures::Bmp8(4, 4, std::vector<u8>(16, 1), pal);
    // Changes one little-endian header field in a copy of the good file, so that a refusal can be
    // put down to that field alone.
    auto patch32 = [&](std::size_t at, u32 v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // Some values are aimed at the arithmetic. 1 << 30 pixels of 4 bytes are 2^32, which is 0 in
    // 32 bits. Height 0x80000000 has no positive counterpart in an int, and a negative height
    // marks top-down rows. A table of 200 colours needs 800 bytes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"headers only", good.substr(0, 30)},
        {"pixel offset past the end", patch32(10, 100000)},
        {"pixel offset inside the table", patch32(10, 54)},
        {"header size too big", patch32(14, 100000)},
        {"header size too small", patch32(14, 16)},
        {"zero width", patch32(18, 0)},
        {"huge width", patch32(18, 1u << 30)},
        {"zero height", patch32(22, 0)},
        {"most negative height", patch32(22, 0x80000000u)},
        {"unknown compression", patch32(30, 7)},
        {"bit fields on 8 bits", patch32(30, 3)},
        {"colour count over 256", patch32(46, 300)},
        {"table past the end", patch32(46, 200)},
        {"not BM", "XM" + good.substr(2)},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so the checks see what this failed read left behind: a
        // reason in why, and a surface that is still not valid.
        Surface s;
        IndexedImage img;
        std::string why;
        EXPECT_FALSE(ReadBmp(Bytes(c.bytes), c.bytes.size(), PixelFormat::Xrgb8888, s, &why)) << c.what;
        EXPECT_FALSE(ReadBmpIndexed(Bytes(c.bytes), c.bytes.size(), img)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_FALSE(s.Valid());
    }
    Surface s;
    // The unpatched file must be readable, or the refusals above would prove nothing. Its pixels
    // are index 1, white, which is 0x7FFF in 555.
    EXPECT_TRUE(ReadBmp(Bytes(good), good.size(), PixelFormat::Rgb555, s));
    EXPECT_EQ(s.GetRaw(0, 0), 0x7FFFu);
}

}  // namespace
