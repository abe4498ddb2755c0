// The SDL display under a real X server. Runs only when the picture test
// (tests/e2e/test_sdl_picture.py) starts it under its own Xvfb with
// PD_PICTURE_DIR set, once for each depth the server offers (the depth in
// PD_PICTURE_DEPTH); elsewhere it skips.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace plat;

namespace {

// The X server's depth, and how far a channel read back from it may be from
// the frame's: a screen of five or six bits a channel keeps only those.
int ScreenDepth() {
    const char* d = std::getenv("PD_PICTURE_DEPTH");
    return d && *d ? std::atoi(d) : 24;
}
int ScreenSlack() { return ScreenDepth() < 24 ? 8 : 0; }

bool Near(u32 a, u32 b, int slack) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > slack) return false;
    return true;
}

void Compose(Surface& frame) {
    Canvas c(&frame);
    c.FillRect({0, 0, 640, 480}, Rgb(0, 101, 122));
    c.FillRect({0, 222, 640, 480}, Rgb(40, 120, 40));
    c.FillRect({40, 40, 200, 140}, 0xFF0000);
    c.Rectangle({220, 40, 380, 140}, 0xFFFF00, Rgb(28, 158, 173));
    c.DrawFocusRect({230, 50, 370, 130});
    c.MoveTo(400, 40);
    c.LineTo(600, 140, 0xFFFFFF);
    // A keyed "sprite": a white diamond on black.
    Surface sprite(64, 64, frame.Format());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (std::abs(x - 32) + std::abs(y - 32) < 30) sprite.SetPixel(x, y, 0xFFFFFF);
    sprite.SetColorKey(0);
    BltFast(frame, 40, 300, sprite, 64, 64, true);
    StretchBlit(frame, {140, 300, 268, 428}, sprite, sprite.Bounds(), kBlitKeyed | kBlitMirror);

    c.SetBkMode(BkMode::Transparent);
    c.SelectFont(CreateFont(KR("굴림"), 14, 700));
    Rect title{0, 160, 640, 200};
    c.SetTextColor(0);
    Rect shadow = title.Offset(1, 1);
    c.DrawText(KR("피디롬: 한글 글꼴 시험"), shadow, kTextCenter | kTextVCenter | kTextSingleLine);
    c.SetTextColor(0xFFFFFF);
    c.DrawText(KR("피디롬: 한글 글꼴 시험"), title, kTextCenter | kTextVCenter | kTextSingleLine);
    c.SelectFont(CreateFont(KR("굴림"), 12, 400));
    c.SetTextColor(0xFFFF00);
    c.TextOut(300, 320, KR("안녕하세요, 채널 1 입니다."));
    Rect box{300, 340, 600, 400};
    c.SetTextColor(0xFFFFFF);
    c.DrawText(KR("긴 문장은 글자 단위로 줄이 바뀌고 끝이 잘리면 말줄임표가 붙습니다 가나다라마바사아자차카타파하"), box,
               kTextWordBreak | kTextEndEllipsis);
}

// An 8-bit channel as a screen channel of `bits` stores it: its top bits,
// itself, or ten bits widened with its top bits repeated below.
u32 StoredChannel(u32 v, int bits) {
    switch (bits) {
    case 5:
    case 6: return v >> (8 - bits);
    case 8: return v;
    case 10: return (v << 2) | (v >> 6);
    default: ADD_FAILURE() << "a channel of " << bits << " bits"; return 0;
    }
}

// A frame's pixel (as Rgb) as the screen of the mode stores it.
u32 Stored(u32 rgb, const DisplayMode& mode) {
    u32 out = 0;
    int shift = 16;
    for (u32 mask : {mode.redMask, mode.greenMask, mode.blueMask}) {
        out |= StoredChannel((rgb >> shift) & 255, std::popcount(mask)) << std::countr_zero(mask);
        shift -= 8;
    }
    return out;
}

// A stored pixel's channels as their top 8 bits.
u32 TopBits(u32 stored, const DisplayMode& mode) {
    u32 out = 0;
    int shift = 16;
    for (u32 mask : {mode.redMask, mode.greenMask, mode.blueMask}) {
        const int bits = std::popcount(mask);
        const u32 v = (stored & mask) >> std::countr_zero(mask);
        out |= (bits >= 8 ? v >> (bits - 8) : v << (8 - bits)) << shift;
        shift -= 8;
    }
    return out;
}

// The window's pixels as the X server stores them, against the frame as the
// window lays it out (FrameLayout, a whole factor), black beside it. Exact
// where the display itself puts the frame's pixels on the window: a 32-bit
// frame on a window of 8 or 10 bits a channel (ten bits: v << 2 | v >> 6),
// a frame of the window's own format. Where SDL or the GL converts a frame
// to another format (16 bits to 32, 32 to 16), within 8 of each 8-bit
// channel. (The GL's window may be of another depth than the screen.)
void ExpectShown(Display& display, const Surface& frame) {
    std::vector<u32> shown;
    Size size;
    DisplayMode mode;
    ASSERT_TRUE(display.ReadBackStored(shown, size, mode));
    const Rect l = FrameLayout(size, true, {frame.Width(), frame.Height()});
    const int k = l.Width() / frame.Width();
    ASSERT_GE(k, 1);
    const bool exact = (frame.Format() == PixelFormat::Xrgb8888 && mode.bits == 32) || ModeOf(frame.Format()) == mode;
    int wrong = 0;
    testing::Message first;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            // Only the channels: a GL's window of 32 bits stores alpha too.
            const u32 a = shown[static_cast<std::size_t>(y) * size.cx + x] & (mode.redMask | mode.greenMask | mode.blueMask);
            const u32 b = l.Contains({x, y}) ? frame.GetPixel((x - l.left) / k, (y - l.top) / k) : 0;
            if (exact ? a == Stored(b, mode) : Near(TopBits(a, mode), b, 8)) continue;
            if (wrong++ == 0)
                first << "first at " << x << ", " << y << ": " << std::hex << a << " for " << b << " (" << Stored(b, mode)
                      << " stored)";
        }
    EXPECT_EQ(wrong, 0) << first;
}

// The full-screen picture of a 32-bit frame as the X server stores it, against
// the whole frame stretched into the fit, black beside it.
void ExpectStretched(Display& display, const Surface& frame, const Rect& fit) {
    std::vector<u32> shown;
    Size size;
    DisplayMode mode;
    ASSERT_TRUE(display.ReadBackStored(shown, size, mode));
    Surface whole(size.cx, size.cy, PixelFormat::Xrgb8888);
    Fill(whole, whole.Bounds(), 0);
    ASSERT_FALSE(StretchRows(whole.Data(), whole.Pitch(), size, fit, frame.Data(), frame.Pitch(),
                             {frame.Width(), frame.Height()}, 4, 0, frame.Height(), true)
                     .IsEmpty());
    int wrong = 0;
    testing::Message first;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const u32 a = shown[static_cast<std::size_t>(y) * size.cx + x] & (mode.redMask | mode.greenMask | mode.blueMask);
            const u32 b = Stored(whole.GetPixel(x, y) & 0xFFFFFF, mode);
            if (a != b && wrong++ == 0) first << "first at " << x << ", " << y << ": " << std::hex << a << " for " << b;
        }
    EXPECT_EQ(wrong, 0) << first;
}

// Until SDL has seen the window take its new size (a resize is an event).
void WaitForWindowSize(Display& display, Size size) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((display.WindowRect().Width() != size.cx || display.WindowRect().Height() != size.cy) &&
           std::chrono::steady_clock::now() < end) {
        MainLoop().WaitForEvents(50);
        MainLoop().DispatchPending();
    }
    ASSERT_EQ(display.WindowRect().Width(), size.cx);
    ASSERT_EQ(display.WindowRect().Height(), size.cy);
}

// Both ways a frame reaches the window (the window's own picture, "0", and
// the renderer's texture, "1"), whichever the GL of the machine would choose:
// a frame, a band of it changed, the same frame again, the first again, the
// 16-bit formats, and full screen at a fit that is not whole.
void PresentsEachWay(Display& display, const Surface& frame) {
    for (const char* way : {"0", "1"}) {
        SCOPED_TRACE(way);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", way, 1);
        ASSERT_TRUE(display.Open(KR("피디롬"), true));
        const Size window{display.WindowRect().Width(), display.WindowRect().Height()};
        ASSERT_TRUE(display.Present(frame));
        ExpectShown(display, frame);
        Surface changed = frame;
        Fill(changed, {100, 200, 500, 260}, Rgb(48, 80, 160));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(display.Present(changed));
            ExpectShown(display, changed);
        }
        ASSERT_TRUE(display.Present(frame));
        ExpectShown(display, frame);
        for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
            Surface f16(640, 480, f);
            Compose(f16);
            ASSERT_TRUE(display.Present(f16));
            ExpectShown(display, f16);
            Fill(f16, {0, 0, 640, 20}, 0xFFFFFF);
            ASSERT_TRUE(display.Present(f16));
            ExpectShown(display, f16);
        }

        // The window made smaller than its frame across, down and both
        // ways, as a window manager or the launcher's cut makes it: the
        // frame's centre, before the next frame (the cut's own repaint) and
        // with every later one, at each depth.
        const int k = window.cx / 640;
        ASSERT_TRUE(display.Present(frame));
        for (Size small : {Size{400, 300}, Size{1280, 400}, Size{300, 700}}) {
            SCOPED_TRACE(testing::Message() << small.cx << " x " << small.cy);
            ASSERT_TRUE(display.SetFrameSize({small.cx / k, small.cy / k}));
            WaitForWindowSize(display, small);
            ExpectShown(display, frame);
            ASSERT_TRUE(display.Present(changed));
            ExpectShown(display, changed);
            for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
                Surface f16(640, 480, f);
                Compose(f16);
                ASSERT_TRUE(display.Present(f16));
                ExpectShown(display, f16);
            }
            ASSERT_TRUE(display.Present(frame));
            ExpectShown(display, frame);
        }
        // Grown again, the next frames fill it. (On a software GL the
        // renderer's back buffer can keep the old size through the repaint
        // the growth itself makes; the picture path is used there.)
        ASSERT_TRUE(display.SetFrameSize({640, 480}));
        WaitForWindowSize(display, window);
        ASSERT_TRUE(display.Present(changed));
        ExpectShown(display, changed);
        ASSERT_TRUE(display.Present(frame));
        ExpectShown(display, frame);

        // 600 x 400 on the 1280 x 1024 screen: 1280 x 853, filtered, in the middle.
        ASSERT_TRUE(display.SetWindowed(false));
        WaitForWindowSize(display, display.DesktopSize());
        Surface odd(600, 400, PixelFormat::Xrgb8888);
        Fill(odd, {0, 0, 300, 400}, 0xFF0000);
        Fill(odd, {300, 0, 600, 400}, 0x0000FF);
        ASSERT_TRUE(display.Present(odd));
        Surface shown;
        ASSERT_TRUE(display.ReadBack(shown));
        ASSERT_EQ(shown.Width(), 1280);
        ASSERT_EQ(shown.Height(), 1024);
        const Rect fit = FrameLayout({1280, 1024}, false, {600, 400});
        EXPECT_EQ(fit, (Rect{0, 85, 1280, 938}));
        EXPECT_EQ(shown.GetPixel(640, fit.top - 1), 0u);
        EXPECT_EQ(shown.GetPixel(640, fit.bottom), 0u);
        EXPECT_EQ(shown.GetPixel(320, 512), 0xFF0000u);
        EXPECT_EQ(shown.GetPixel(960, 512), 0x0000FFu);
        EXPECT_EQ(shown.GetPixel(5, fit.top + 2), 0xFF0000u);
        // A band changed and a row at each edge: the window's picture
        // stretches again only the rows they reach, and shows what the whole
        // frame stretched shows (the filter's rows above and below them too).
        if (std::string(way) == "0" && display.Mode().bits == 32) {
            Fill(odd, {100, 150, 500, 170}, Rgb(30, 200, 90));
            Fill(odd, {0, 0, 600, 1}, Rgb(200, 30, 90));
            ASSERT_TRUE(display.Present(odd));
            ExpectStretched(display, odd, fit);
            Fill(odd, {0, 399, 600, 400}, Rgb(90, 30, 200));
            ASSERT_TRUE(display.Present(odd));
            ExpectStretched(display, odd, fit);
        }
        ASSERT_TRUE(display.SetWindowed(true));
        ASSERT_TRUE(display.Present(frame));
        WaitForWindowSize(display, window);
        ExpectShown(display, frame);
    }
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
}

// Disabled, so that the unit run leaves it out: it needs an X server, and
// tests/e2e/test_sdl_picture.py runs it on an Xvfb of its own. Run by hand
// without PD_PICTURE_DIR, it skips.
TEST(SdlPicture, DISABLED_PresentsShapesAndKoreanText) {
    const char* dir = std::getenv("PD_PICTURE_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "run by tests/e2e/test_sdl_picture.py under Xvfb";
    Display& display = GetDisplay();
    ASSERT_FALSE(display.IsNull()) << "no SDL display";
    // Bits as stored, and the masks: depth 15 is two bytes a pixel, 24 and 30 four.
    const DisplayMode modes[] = {{16, 0x7C00, 0x3E0, 0x1F},
                                 {16, 0xF800, 0x7E0, 0x1F},
                                 {32, 0xFF0000, 0xFF00, 0xFF},
                                 {32, 0x3FF00000, 0xFFC00, 0x3FF}};
    const int depth = ScreenDepth();
    const DisplayMode want = modes[depth == 15 ? 0 : depth == 16 ? 1 : depth == 24 ? 2 : 3];
    EXPECT_EQ(display.Mode(), want) << depth;
    ASSERT_TRUE(FormatForMode(display.Mode()));
    ASSERT_TRUE(display.Open(KR("피디롬"), true));
    EXPECT_EQ(MainLoop().GetNativeEvents() != nullptr, true);

    Surface frame(640, 480, PixelFormat::Xrgb8888);
    Compose(frame);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(display.Present(frame));
        MainLoop().DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Surface shown;
    ASSERT_TRUE(display.ReadBack(shown));
    EXPECT_EQ(shown.Width() % 640, 0);
    int k = shown.Width() / 640;
    ASSERT_GE(k, 1);
    EXPECT_EQ(shown.Height(), 480 * k);
    // Samples of the scaled picture.
    EXPECT_EQ(shown.GetPixel(100 * k, 90 * k), 0xFF0000u);
    EXPECT_PRED3(Near, shown.GetPixel(10 * k, 10 * k), Rgb(0, 101, 122), ScreenSlack());
    EXPECT_EQ(shown.GetPixel(72 * k, 332 * k), 0xFFFFFFu);
    EXPECT_PRED3(Near, shown.GetPixel(41 * k, 301 * k), Rgb(40, 120, 40), ScreenSlack());  // keyed corner
    int ink = 0;
    for (int y = 160 * k; y < 200 * k; ++y)
        for (int x = 0; x < shown.Width(); ++x) ink += shown.GetPixel(x, y) == 0xFFFFFFu;
    EXPECT_GT(ink, 200);

    ASSERT_TRUE(SaveBmp24(JoinPath(dir, "frame.bmp"), frame));
    ASSERT_TRUE(SaveBmp24(JoinPath(dir, "window.bmp"), shown));

    // The 16-bit frames are shown in their own format.
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        Surface f16(640, 480, f);
        Compose(f16);
        ASSERT_TRUE(display.Present(f16));
        Surface back;
        ASSERT_TRUE(display.ReadBack(back));
        u32 red = back.GetPixel(100 * k, 90 * k);
        EXPECT_GE(red >> 16, 0xF8u);
        EXPECT_EQ(red & 0xFFFF, 0u);
        u32 teal = back.GetPixel(10 * k, 10 * k);
        EXPECT_NEAR(static_cast<int>((teal >> 8) & 255), 101, 8);
        EXPECT_NEAR(static_cast<int>(teal & 255), 122, 8);
    }

    // A post from another thread wakes the SDL wait at once.
    auto t0 = std::chrono::steady_clock::now();
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MainLoop().Post([] {});
    });
    MainLoop().WaitForEvents(5000);
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    MainLoop().DispatchPending();

    EXPECT_EQ(display.ShowCursor(false), -1);
    EXPECT_EQ(display.ShowCursor(true), 0);
    EXPECT_TRUE(display.SetWindowed(false));
    display.Present(frame);
    EXPECT_TRUE(display.SetWindowed(true));

    PresentsEachWay(display, frame);
    display.Close();
    EXPECT_EQ(MainLoop().GetNativeEvents(), nullptr);
}

}  // namespace
