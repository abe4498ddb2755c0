// The SDL display under a real X server. Runs only when the picture test
// (tests/e2e/test_sdl_picture.py) starts it under its own Xvfb with
// PD_PICTURE_DIR set; elsewhere it skips.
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

TEST(SdlPicture, PresentsShapesAndKoreanText) {
    const char* dir = std::getenv("PD_PICTURE_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "run by tests/e2e/test_sdl_picture.py under Xvfb";
    Display& display = GetDisplay();
    ASSERT_FALSE(display.IsNull()) << "no SDL display";
    EXPECT_EQ(display.Mode().bits, 32);  // Xvfb depth 24 is four bytes a pixel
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
    EXPECT_EQ(shown.GetPixel(10 * k, 10 * k), Rgb(0, 101, 122));
    EXPECT_EQ(shown.GetPixel(72 * k, 332 * k), 0xFFFFFFu);
    EXPECT_EQ(shown.GetPixel(41 * k, 301 * k), Rgb(40, 120, 40));  // keyed corner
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
    display.Close();
    EXPECT_EQ(MainLoop().GetNativeEvents(), nullptr);
}

}  // namespace
