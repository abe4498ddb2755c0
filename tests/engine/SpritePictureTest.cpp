// The renderer and sprite archives on the SDL display under a real X server:
// runs only when tests/e2e/test_sprite_picture.py starts it under its own
// Xvfb with PD_PICTURE_DIR set; elsewhere it skips.
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"

#include "platform/Bitmap.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

class Direct : public KSpriteTarget {
public:
    explicit Direct(KRenderer* r) : r_(r) {}
    bool Blt(const plat::Surface* s, const int src[4], const int dst[4], u8 m) override { return r_->Blt(s, src, dst, m); }
    bool BltFast(const plat::Surface* s, int w, int h, int x, int y, u8 k) override {
        return r_->BltFast(s, w, h, x, y, k);
    }
    void FillRect(const int rect[4], u32 colour) override { r_->FillRect(rect, colour); }
    bool Project(const float*, int*, int*, float*) override { return false; }
    void PushDrawItem(const KDrawItem*) override {}
    const float* CameraPosition() const override { return cam_; }
    float ReferenceWidth() const override { return 1.0f; }

private:
    KRenderer* r_;
    float cam_[3] = {};
};

// Disabled, so that the unit run leaves it out: it needs an X server, and
// tests/e2e/test_sprite_picture.py runs it on an Xvfb of its own. Run by hand
// without PD_PICTURE_DIR, it skips.
TEST(SdlSpritePicture, DISABLED_PresentsSpritesAndKoreanText) {
    const char* dir = std::getenv("PD_PICTURE_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "run by tests/e2e/test_sprite_picture.py under Xvfb";
    plat::Display& display = plat::GetDisplay();
    ASSERT_FALSE(display.IsNull()) << "no SDL display";
    display.SetTitle(plat::KR("피디롬 스프라이트"));

    KRenderer renderer;
    ASSERT_TRUE(renderer.Init(nullptr, 1, 640, 480, "NanumGothic"));
    KResourceManager rm;
    rm.SetBaseDir(PD_BINARY_DIR "/game/data");
    rm.Init(nullptr, &renderer);
    std::unique_ptr<KSprite> car(rm.LoadSprite("car01.nri", 0));
    std::unique_ptr<KSprite> lobby(rm.LoadSprite("lobby.nri", 0));
    std::unique_ptr<KSprite> item(rm.LoadSprite("item.nri", 1));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(item, nullptr);
    Direct t(&renderer);

    // Sky, then a ground of two colours below the horizon.
    int sky[4] = {0, 0, 640, 480};
    renderer.FillRect(sky, plat::Rgb(0, 101, 122));
    u8* table = renderer.GroundColorTable();
    table[1 * 4 + 1] = 120, table[1 * 4 + 2] = 40, table[1 * 4] = 40;  // index 1: green (B, G, R)
    table[2 * 4 + 1] = 90, table[2 * 4 + 2] = 90, table[2 * 4] = 90;   // index 2: grey
    renderer.ClearGround();
    renderer.BlitGround();
    // Cars in each of the seven colours, turning across the screen.
    for (int c = 0; c < 7; ++c) {
        ASSERT_TRUE(car->ChangePalette(static_cast<s8>(c), &rm, 1));
        car->Draw(&t, "0", c * 4, 60 + c * 80, 300, 0, 0, 1);
        car->DrawScaled(&t, "0", 16, 60 + c * 80, 400, 1.5f, 0, 0);
    }
    for (int k = 0; k < 4; ++k) lobby->Draw(&t, "car_class", k, 40 + k * 30, 60, 0, 0, 1);
    item->DrawScaled(&t, "item_1", 1, 300, 60, 2.0f, 0, 0);
    int line[4] = {0, 221, 640, 222};
    renderer.FillRect(line, 0xFFFFFF);
    renderer.DrawLine(20, 120, 620, 180, 0xFFFF00);
    renderer.DrawText(40, 140, plat::KR("피디롬: 스프라이트와 한글").c_str(), 0xFFFFFF, 14, 1);
    renderer.DrawText(40, 170, plat::KR("채널 1 로비에 오신 것을 환영합니다").c_str(), 0xFFFF00, 12, 2);
    renderer.DrawText(40, 190, plat::KR("작은 글씨 11").c_str(), 0xFFFFFF, 11, 0);

    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(renderer.Present());
        plat::MainLoop().DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    plat::Surface shown;
    ASSERT_TRUE(display.ReadBack(shown));
    int k = shown.Width() / 640;
    ASSERT_GE(k, 1);
    EXPECT_EQ(shown.Height(), 480 * k);
    EXPECT_EQ(shown.GetPixel(600 * k, 20 * k), plat::Rgb(0, 101, 122));
    EXPECT_EQ(shown.GetPixel(600 * k, 240 * k), plat::Rgb(40, 120, 40));
    EXPECT_EQ(shown.GetPixel(600 * k, 470 * k), plat::Rgb(90, 90, 90));
    // The car bodies are drawn over the ground; their corners stay keyed.
    int carInk = 0;
    for (int y = 276; y < 324; ++y)
        for (int x = 36; x < 84; ++x) carInk += shown.GetPixel(x * k, y * k) != plat::Rgb(90, 90, 90);
    EXPECT_GT(carInk, 300);
    EXPECT_EQ(shown.GetPixel(37 * k, 277 * k), plat::Rgb(90, 90, 90));
    int textInk = 0;
    for (int y = 140; y < 160; ++y)
        for (int x = 40; x < 400; ++x) textInk += shown.GetPixel(x * k, y * k) == 0xFFFFFFu;
    EXPECT_GT(textInk, 100);

    std::string shot = plat::JoinPath(dir, "sprites_frame.bmp");
    ASSERT_TRUE(renderer.SaveScreenshot(shot.c_str()));
    EXPECT_EQ(plat::FileSize(shot), 921654);
    ASSERT_TRUE(plat::SaveBmp24(plat::JoinPath(dir, "sprites_window.bmp"), shown));

    // Full screen and back keeps every surface.
    EXPECT_TRUE(renderer.SetWindowed(0));
    EXPECT_TRUE(renderer.Present());
    EXPECT_TRUE(renderer.SetWindowed(1));
    car->Draw(&t, "0", 0, 320, 100, 0, 0, 1);
    EXPECT_TRUE(renderer.Present());
    display.Close();
}

}  // namespace
