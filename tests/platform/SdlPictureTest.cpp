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

#include <chrono>
#include <cstdlib>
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

// The window's picture read back, against the frame as the window lays it
// out (FrameLayout, a whole factor): every pixel of the frame the window
// holds (16-bit channels widened, so within 8), black beside it.
void ExpectShown(Display& display, const Surface& frame) {
    Surface shown;
    ASSERT_TRUE(display.ReadBack(shown));
    const Rect l = FrameLayout({shown.Width(), shown.Height()}, true, {frame.Width(), frame.Height()});
    const int k = l.Width() / frame.Width();
    ASSERT_GE(k, 1);
    const int slack = frame.Format() == PixelFormat::Xrgb8888 ? ScreenSlack() : 8;
    int wrong = 0;
    testing::Message first;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const bool inside = l.Contains({x, y});
            const u32 a = shown.GetPixel(x, y), b = inside ? frame.GetPixel((x - l.left) / k, (y - l.top) / k) : 0;
            if (!Near(a, b, slack) && wrong++ == 0)
                first << "first at " << x << ", " << y << ": " << std::hex << a << " for " << b;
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
        ASSERT_TRUE(display.SetWindowed(true));
        ASSERT_TRUE(display.Present(frame));
        WaitForWindowSize(display, window);
        ExpectShown(display, frame);
    }
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
}

TEST(SdlPicture, PresentsShapesAndKoreanText) {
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
