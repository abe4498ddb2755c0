// The renderer over the null display: depth checks and their boxes, the
// clamped fill, stretched and mirrored blits with their cuts, the fast blit,
// lines, the ground transfer, present, the screenshot file and text.
#include "engine/graphics/KRenderer.h"

#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using plat::PixelFormat;

namespace {

// Gives each test its own null display and undoes the process-wide settings afterwards, so no
// forced mode or recorded box reaches the next test.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = plat::CreateNullDisplay();
        plat::SetDisplay(display_.get());
        plat::ClearRecordedBoxes();
    }
    void TearDown() override {
        plat::ForceMode(std::nullopt);
        // SetDisplay gets a raw pointer while display_ keeps ownership, so it must be unset before
        // the fixture frees the display.
        plat::SetDisplay(nullptr);
        plat::ClearRecordedBoxes();
    }
    // The mode has to be forced before Init, which chooses the pixel format from it.
    bool InitAt(PixelFormat f, KRenderer& r) {
        plat::ForceMode(plat::ModeOf(f));
        return r.Init(nullptr, 1, 640, 480, "NanumGothic");
    }
    std::unique_ptr<plat::Display> display_;
};

// Reads four bytes, lowest first: 36 10 0E 00 in hex gives 0x0E1036 = 921654. Each char goes
// through u8 so that a negative one is not sign-extended, and the top byte is widened to u32
// before the shift.
u32 Read(const std::string& b, std::size_t at) {
    return static_cast<u8>(b[at]) | static_cast<u8>(b[at + 1]) << 8 | static_cast<u8>(b[at + 2]) << 16 |
           static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

// Depths below 16 share one message, 48 and 64 share another, and 24 has its own caption and text.
// Init must fail with exactly one box for each of them.
TEST_F(RendererTest, RefusedDepthsShowTheirBoxes) {
    struct Case {
        int bits;
        const char* caption;
        std::string text;
    } cases[] = {
        {24, "Kistu Error Message System",
         "24bit mode does not support. 16bit mode or 32bit mode change screen of window."},
        {8, "Plinker Drome", plat::KR("윈도우 화면을 16비트이상으로 바꾸어주시기 바랍니다.")},
        {4, "Plinker Drome", plat::KR("윈도우 화면을 16비트이상으로 바꾸어주시기 바랍니다.")},
        {0, "Plinker Drome", plat::KR("윈도우 화면을 16비트이상으로 바꾸어주시기 바랍니다.")},
        {48, "Plinker Drome", plat::KR("윈도우 화면을 16비트 또는 32비트로 바꾸어주시기 바랍니다.")},
        {64, "Plinker Drome", plat::KR("윈도우 화면을 16비트 또는 32비트로 바꾸어주시기 바랍니다.")},
    };
    for (const auto& c : cases) {
        // Drops the box of the previous case; without this the count of one below would fail from
        // the second case on.
        plat::ClearRecordedBoxes();
        plat::DisplayMode m;
        m.bits = c.bits;
        plat::ForceMode(m);
        KRenderer r;
        EXPECT_FALSE(r.Init(nullptr, 1, 640, 480, "NanumGothic")) << c.bits;
        auto boxes = plat::RecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.bits;
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_FALSE(boxes[0].owned);
        // After a failed Init, Present must report failure as well.
        EXPECT_FALSE(r.Present());
    }
}

TEST_F(RendererTest, AcceptedDepthsChooseTheirFormatAndKey) {
    struct Case {
        PixelFormat f;
        int depth;
        // Reads 0 for the 555 format alone; the 32 bit format reports 1 like 565.
        u8 is565;
    } cases[] = {{PixelFormat::Xrgb8888, 32, 1}, {PixelFormat::Rgb565, 16, 1}, {PixelFormat::Rgb555, 16, 0}};
    for (const auto& c : cases) {
        KRenderer r;
        ASSERT_TRUE(InitAt(c.f, r));
        EXPECT_EQ(r.Format(), c.f);
        EXPECT_EQ(r.DisplayDepth(), c.depth);
        EXPECT_EQ(r.Is565(), c.is565);
        EXPECT_EQ(r.RenderTarget().Width(), 640);
        EXPECT_EQ(r.RenderTarget().Height(), 480);
        EXPECT_EQ(r.RenderTarget().Format(), c.f);
        EXPECT_TRUE(r.RenderTarget().HasColorKey());
        for (int i = 0; i < 4; ++i) EXPECT_NE(r.Font(i), nullptr);
        EXPECT_EQ(r.Font(KRenderer::kFont14Bold)->Weight(), 700);
        EXPECT_EQ(r.Font(KRenderer::kFont11)->Height(), 11);
        // A key colour maps to the format's pixel value; so does every colour
        // that truncates to it.
        auto s = r.CreateSurface(4, 1, 1, 0x000000);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ColorKeyPixel(), 0u);
        // The channels 08, 04 and F8 truncate to 1, 1 and 31 in 565. In 555 the green 4 is below
        // one step and becomes 0, so the expected key value differs with the format.
        auto keyed = r.CreateSurface(4, 1, 1, 0x0804F8);
        ASSERT_NE(keyed, nullptr);
        EXPECT_EQ(r.ColorKeyValue(), plat::ColorToPixel(c.f, 0x0804F8));
        EXPECT_EQ(r.CreateSurface(4, 1, 1, KRenderer::kNoColorKey)->HasColorKey(), false);
        // A width of zero yields no surface, so callers must be ready for null.
        EXPECT_EQ(r.CreateSurface(0, 5, 1, 0), nullptr);
    }
    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

TEST_F(RendererTest, FillRectClampsTo639And479) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    // The right and bottom edges are exclusive and are clamped to 639 and 479. A full-screen
    // rectangle therefore ends at column 638 and row 478, and the last column and row keep their
    // old colour.
    int all[4] = {0, 0, 640, 480};
    r.FillRect(all, 0x123456);
    auto& rt = r.RenderTarget();
    EXPECT_EQ(rt.GetPixel(0, 0), 0x123456u);
    EXPECT_EQ(rt.GetPixel(638, 478), 0x123456u);
    EXPECT_EQ(rt.GetPixel(639, 478), 0u);
    EXPECT_EQ(rt.GetPixel(638, 479), 0u);
    int off[4] = {700, 10, 900, 20};  // clamps to 639..639: empty
    r.FillRect(off, 0xFFFFFF);
    EXPECT_EQ(rt.GetPixel(639, 15), 0u);
    // Negative edges clamp to 0, which leaves columns 0 and 1 of row 0.
    int neg[4] = {-50, -50, 2, 1};
    r.FillRect(neg, 0xFF0000);
    EXPECT_EQ(rt.GetPixel(1, 0), 0xFF0000u);
    EXPECT_EQ(rt.GetPixel(2, 0), 0x123456u);
}

// A 100 x 10 source whose column i has blue = i.
std::unique_ptr<plat::Surface> Ramp(KRenderer& r) {
    auto s = r.CreateSurface(100, 10, 1, 0);
    // Blue is x + 1, so column 0 holds 1 and column 99 holds 100. No pixel equals the key colour
    // 0, and a zero read from the target means nothing was drawn there.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x) s->SetPixel(x, y, 0x400000 | static_cast<u32>(x + 1));
    return s;
}

TEST_F(RendererTest, StretchedBltCutsTheSourceInProportion) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    auto s = Ramp(r);
    int src[4] = {0, 0, 100, 10};
    // 100 source columns spread over 200, a scale of 2. The 50 columns cut on the left cost 25
    // source columns, so x = 0 shows column 25 with blue 26, and x = 149 shows (149 + 50) / 2 = 99
    // with blue 100.
    int dst[4] = {-50, 0, 150, 10};
    r.Blt(s.get(), src, dst, 0);
    auto& rt = r.RenderTarget();
    // Source columns 25 onward at destination 0, two destination columns each.
    EXPECT_EQ(rt.GetPixel(0, 0) & 0xFF, 26u);
    EXPECT_EQ(rt.GetPixel(1, 0) & 0xFF, 26u);
    EXPECT_EQ(rt.GetPixel(2, 0) & 0xFF, 27u);
    EXPECT_EQ(rt.GetPixel(149, 9) & 0xFF, 100u);
    EXPECT_EQ(rt.GetPixel(150, 0), 0u);

    // Unscaled, cut on the right edge: the source loses the same columns.
    int dst2[4] = {600, 20, 700, 30};
    // Only 40 of the 100 columns fit before 640, so x = 639 shows source column 39 with blue 40.
    r.Blt(s.get(), src, dst2, 0);
    EXPECT_EQ(rt.GetPixel(600, 20) & 0xFF, 1u);
    EXPECT_EQ(rt.GetPixel(639, 20) & 0xFF, 40u);

    // Mirrored and cut on the left: the visible part is the source's left end,
    // as it is in the unclipped mirrored picture.
    int dst3[4] = {-60, 40, 40, 50};
    // Mirrored, x shows source column 99 - (x + 60): column 39 with blue 40 at x = 0, and column 0
    // with blue 1 at x = 39.
    r.Blt(s.get(), src, dst3, 1);
    EXPECT_EQ(rt.GetPixel(0, 40) & 0xFF, 40u);
    EXPECT_EQ(rt.GetPixel(39, 40) & 0xFF, 1u);

    // Empty destination or fully cut: nothing.
    int dst4[4] = {10, 100, 10, 120};
    // Having nothing to draw counts as success, not as an error.
    EXPECT_TRUE(r.Blt(s.get(), src, dst4, 0));
    int dst5[4] = {-200, 100, -100, 120};
    EXPECT_TRUE(r.Blt(s.get(), src, dst5, 0));
    EXPECT_EQ(rt.GetPixel(10, 100), 0u);
}

TEST_F(RendererTest, BltFastDrawsOnlyWhatFitsWhole) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Rgb565, r));
    auto s = r.CreateSurface(8, 8, 1, 0);
    plat::Fill(*s, s->Bounds(), 0xFFFFFF);
    // One pixel in the key colour, to tell a keyed copy from a plain one.
    s->SetPixel(3, 3, 0x000000);
    auto& rt = r.RenderTarget();
    EXPECT_TRUE(r.BltFast(s.get(), 0, 8, 10, 10, 1));  // width 0
    EXPECT_EQ(rt.GetPixel(10, 10), 0u);
    // 636 + 8 = 644 is past 640. The whole blit is dropped instead of being clipped, so even
    // column 637, which is on screen, stays black.
    EXPECT_TRUE(r.BltFast(s.get(), 8, 8, 636, 10, 1));  // does not fit
    EXPECT_EQ(rt.GetPixel(637, 11), 0u);
    int fill[4] = {20, 20, 40, 40};
    r.FillRect(fill, 0xFF0000);
    EXPECT_TRUE(r.BltFast(s.get(), 8, 8, 20, 20, 1));
    // White reads back as F8FCF8 because 565 keeps 5, 6 and 5 bits and the lost low bits return as
    // zero.
    EXPECT_EQ(rt.GetPixel(20, 20), 0xF8FCF8u);
    EXPECT_EQ(rt.GetPixel(23, 23), 0xF80000u);  // keyed: the red shows through
    // The red fill reaches column and row 39, so it lies under (33, 33) and would show there if
    // the key were applied.
    r.BltFast(s.get(), 8, 8, 30, 30, 0);
    EXPECT_EQ(rt.GetPixel(33, 33), 0u);  // not keyed: black copied
}

TEST_F(RendererTest, LinesFollowTheStepRule) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    auto& rt = r.RenderTarget();
    // With dy = 2 added for each column, the error goes 2, 4, 6 without passing 6, then 8 at x =
    // 14, where y steps. It drops back to 2 and only reaches 6 again at x = 16, so the line ends
    // at y = 11 and not at the 12 it was given.
    r.DrawLine(10, 10, 16, 12, 0xFFFFFF);
    // 7 pixels; y steps when the error passes 6.
    std::vector<std::pair<int, int>> want = {{10, 10}, {11, 10}, {12, 10}, {13, 10},
                                             {14, 11}, {15, 11}, {16, 11}};
    // Counts over a box with a margin around the line, so that stray pixels fail the test as well
    // as missing ones.
    int count = 0;
    for (int y = 8; y < 15; ++y)
        for (int x = 8; x < 20; ++x) count += rt.GetPixel(x, y) != 0;
    EXPECT_EQ(count, 7);
    for (auto [x, y] : want) EXPECT_EQ(rt.GetPixel(x, y), 0xFFFFFFu) << x << "," << y;
    // Steep: x steps as soon as the error is positive.
    r.DrawLine(100, 100, 101, 103, 0x00FF00);
    EXPECT_EQ(rt.GetPixel(100, 100), 0x00FF00u);
    EXPECT_EQ(rt.GetPixel(101, 101), 0x00FF00u);
    EXPECT_EQ(rt.GetPixel(101, 103), 0x00FF00u);
    r.DrawLine(5, 5, 5, 5, 0x0000FF);  // one pixel
    EXPECT_EQ(rt.GetPixel(5, 5), 0x0000FFu);
    r.DrawLine(630, 470, 700, 500, 0xFFFFFF);  // off-screen ends write nothing outside
    EXPECT_EQ(rt.GetPixel(630, 470), 0xFFFFFFu);
}

TEST_F(RendererTest, GroundImageGoesBelowTheHorizonBottomUp) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Rgb555, r));
    // Four bytes per entry, with blue first, then green, then red; the helper leaves the fourth
    // byte alone.
    u8* table = r.GroundColorTable();
    auto set = [&](int i, u32 rgb) {
        table[i * 4] = rgb & 0xFF;
        table[i * 4 + 1] = (rgb >> 8) & 0xFF;
        table[i * 4 + 2] = (rgb >> 16) & 0xFF;
    };
    set(1, 0x00FF00);
    set(2, 0x0000FF);
    set(3, 0xFF0000);
    EXPECT_EQ(r.GroundImage()[0], 2);  // reset to index 2
    r.ClearGround();
    r.GroundImage()[0] = 3;  // the bottom row's first pixel
    r.BlitGround();
    auto& rt = r.RenderTarget();
    // Row 221 is above the ground area and must stay untouched; the transfer starts at row 222.
    EXPECT_EQ(rt.GetPixel(0, 221), 0u);
    EXPECT_EQ(rt.GetPixel(0, 222), 0x00F800u);
    EXPECT_EQ(rt.GetPixel(639, 269), 0x00F800u);
    EXPECT_EQ(rt.GetPixel(0, 270), 0x0000F8u);
    // The first byte of the image lands on the last screen row, since the image is stored bottom
    // row first. Red FF reads back as F8 from five bits.
    EXPECT_EQ(rt.GetPixel(0, 479), 0xF80000u);
    // In 555 red starts at bit 10 and green at bit 5, and an 8 bit channel loses 3 bits to fit
    // into 5.
    EXPECT_EQ(r.ChannelTable()[0].shift, 10);
    EXPECT_EQ(r.ChannelTable()[1].shift, 5);
    EXPECT_EQ(r.ChannelTable()[2].loss, 3);
}

TEST_F(RendererTest, PresentShowsTheRenderTargetAndModeSwitchesKeepSurfaces) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    // Made before the mode switches and drawn after them, so its pixels must survive both.
    auto s = r.CreateSurface(4, 4, 1, 0);
    plat::Fill(*s, s->Bounds(), 0xABCDEF);
    int fill[4] = {0, 0, 100, 100};
    r.FillRect(fill, 0x445566);
    ASSERT_TRUE(r.Present());
    EXPECT_TRUE(display_->IsOpen());
    ASSERT_NE(display_->LastFrame(), nullptr);
    EXPECT_EQ(display_->LastFrame()->GetPixel(50, 50), 0x445566u);
    EXPECT_TRUE(r.SetWindowed(0));
    EXPECT_FALSE(display_->IsWindowed());
    EXPECT_TRUE(r.SetWindowed(1));
    EXPECT_TRUE(display_->IsWindowed());
    r.BltFast(s.get(), 4, 4, 200, 200, 1);
    ASSERT_TRUE(r.Present());
    EXPECT_EQ(display_->LastFrame()->GetPixel(201, 201), 0xABCDEFu);
}

TEST_F(RendererTest, ScreenshotIsTheComposedFrameAsBottomUpBgr) {
    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565}) {
        KRenderer r;
        ASSERT_TRUE(InitAt(f, r));
        // The bottom edge 240 is below the clamp, so rows 0 to 239 are filled; the right edge
        // still stops at column 638.
        int top[4] = {0, 0, 640, 240};
        r.FillRect(top, 0xFF8040);
        std::string path = testing::TempDir() + "/renderer_shot.bmp";
        // Both formats write to the same path, so a file left from an earlier pass could otherwise
        // hide a failed save.
        plat::RemoveFile(path);
        ASSERT_TRUE(r.SaveScreenshot(path.c_str()));
        std::string b;
        ASSERT_TRUE(plat::ReadWholeFile(path, b));
        // 54 header bytes plus 480 rows of 640 * 3 = 1920 bytes. 1920 divides by 4, so the rows
        // need no padding.
        ASSERT_EQ(b.size(), 921654u);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Read(b, 2), 921654u);
        EXPECT_EQ(Read(b, 6), 0u);
        EXPECT_EQ(Read(b, 10), 54u);
        EXPECT_EQ(Read(b, 14), 40u);
        EXPECT_EQ(Read(b, 18), 640u);
        // A positive height marks the rows as stored bottom-up.
        EXPECT_EQ(Read(b, 22), 480u);
        // Two 16 bit fields read at once: 1 plane in the low half, 24 bits per pixel in the high
        // half.
        EXPECT_EQ(Read(b, 26), 1u | (24u << 16));
        // Compression, image size, both resolutions and both palette counts are all written as
        // zero.
        for (int at = 30; at < 54; at += 4) EXPECT_EQ(Read(b, at), 0u) << at;
        // The colour goes through the format and back, because 565 has already dropped low bits:
        // FF8040 becomes F88040, while the 32 bit format keeps it whole.
        u32 expect = plat::PixelToColor(f, plat::ColorToPixel(f, 0xFF8040));
        // The file's first row is the screen's bottom row (black); row 479 of
        // the file is screen row 0, filled.
        auto px = [&](int fileRow, int x) {
            std::size_t at = 54 + static_cast<std::size_t>(fileRow) * 1920 + x * 3;
            return static_cast<u32>(static_cast<u8>(b[at])) | static_cast<u8>(b[at + 1]) << 8 |
                   static_cast<u8>(b[at + 2]) << 16;
        };
        EXPECT_EQ(px(0, 0), 0u);
        EXPECT_EQ(px(479, 0), expect);
        // Screen row 239 is the last filled one and lies in file row 240; the next check takes
        // file row 239, which is screen row 240 and black.
        EXPECT_EQ(px(479 - 239, 638), expect);
        EXPECT_EQ(px(479 - 240, 0), 0u);
    }
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    // The directory does not exist, so the save must return false.
    EXPECT_FALSE(r.SaveScreenshot((testing::TempDir() + "/no/such/dir/shot.bmp").c_str()));
}

// The shot is what the display shows: a lobby screen presented by the window
// layer after the last race frame, never the stale render target.
TEST_F(RendererTest, ScreenshotTakesTheFrameTheDisplayShows) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    int all[4] = {0, 0, 640, 480};
    r.FillRect(all, 0xFF0000);
    ASSERT_TRUE(r.Present());
    plat::Surface lobby(640, 480, PixelFormat::Xrgb8888);
    plat::Fill(lobby, lobby.Bounds(), 0x00FF00);
    // Goes straight to the display, past the renderer, whose own target still holds the red frame.
    ASSERT_TRUE(display_->Present(lobby));
    r.FillRect(all, 0x0000FF);  // drawn, not yet shown
    std::string path = testing::TempDir() + "/renderer_shown.bmp";
    ASSERT_TRUE(r.SaveScreenshot(path.c_str()));
    std::string b;
    ASSERT_TRUE(plat::ReadWholeFile(path, b));
    ASSERT_EQ(b.size(), 921654u);
    // The first pixel after the header is the bottom left one. FillRect never reaches that row,
    // but plat::Fill covers the whole lobby surface, so full green can only come from the lobby
    // frame.
    EXPECT_EQ(static_cast<u8>(b[54]), 0x00);  // blue
    EXPECT_EQ(static_cast<u8>(b[55]), 0xFF);  // green
    EXPECT_EQ(static_cast<u8>(b[56]), 0x00);  // red
}

TEST_F(RendererTest, TextStylesDrawTheirShadows) {
    KRenderer r;
    ASSERT_TRUE(InitAt(PixelFormat::Xrgb8888, r));
    auto& rt = r.RenderTarget();
    // Counts exact matches only; a pixel blended between text and background is left out.
    auto countInk = [&](u32 rgb) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += rt.GetPixel(x, y) == rgb;
        return n;
    };
    int bg[4] = {0, 0, 640, 480};
    // Grey differs from both the white text and the black shadow. Repeating the fill before each
    // style wipes the previous text.
    r.FillRect(bg, 0x808080);
    r.DrawText(20, 20, plat::KR("가나다").c_str(), 0xFFFFFF, 12, 0);
    EXPECT_GT(countInk(0xFFFFFF), 0);
    // Column 639 has 480 pixels and row 479 adds 639 more, 1119 in all. Style 0 must add no black
    // to that.
    EXPECT_EQ(countInk(0x000000), 640 + 479);  // only the unfilled edge is black
    r.FillRect(bg, 0x808080);
    r.DrawText(20, 20, plat::KR("가나다").c_str(), 0xFFFFFF, 14, 1);
    int outline = countInk(0x000000);
    r.FillRect(bg, 0x808080);
    r.DrawText(20, 20, plat::KR("가나다").c_str(), 0xFFFFFF, 14, 2);
    int shadow = countInk(0x000000);
    EXPECT_GT(shadow, 640 + 479);
    // Both counts include the same 1119 edge pixels, so the comparison is between the styles
    // alone: style 1 must draw more black than style 2.
    EXPECT_GT(outline, shadow);
}

}  // namespace
