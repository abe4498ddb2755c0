// The window layer on the SDL display under a real X server: the demo
// dialog with every control, its tooltip shown. Runs only when
// tests/e2e/test_ui_picture.py starts it under its own Xvfb with
// PD_UI_PICTURE_DIR set; elsewhere it skips.
#include "UiDemoDialog.h"

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace plat;
using namespace plat::ui;
using namespace uidemo;

namespace {

struct Frame : Window {
    bool OnEraseBkgnd(PaintDC&) override { return true; }
};

void Pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MainLoop().DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Disabled, so that the unit run leaves it out: it needs an X server, and
// tests/e2e/test_ui_picture.py runs it on an Xvfb of its own. Run by hand
// without PD_UI_PICTURE_DIR, it skips.
TEST(UiPicture, DISABLED_DemoDialogOnTheSdlDisplay) {
    const char* dir = std::getenv("PD_UI_PICTURE_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "run by tests/e2e/test_ui_picture.py under Xvfb";
    MainLoop().Reset();
    MainLoop().BindToCurrentThread();
    Display& display = GetDisplay();
    ASSERT_FALSE(display.IsNull()) << "no SDL display";
    ASSERT_TRUE(display.Open(KR("피디롬"), true));
    ASSERT_TRUE(TheScreen().Attach(display));
    ASSERT_TRUE(CreateFrameFonts(KR("굴림")));

    Frame frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    DemoDialog dlg;
    ASSERT_TRUE(dlg.Create(&frame));
    dlg.ShowWindow(true);
    ToolTip tip;
    tip.Create(&dlg);
    tip.AddTool(&dlg.ok, KR("방을 만듭니다"), dlg.ok.GetClientRect());
    dlg.edit.SetFocus();
    TheDesktop().Composition(KR("하"));
    Pump(300);  // the window system's first events (the pointer entering) go by
    // The pointer rests on the button: its tooltip shows after the delay.
    Message move;
    move.kind = MsgKind::MouseMove;
    move.target = &dlg.ok;
    move.pt = {60, 30};
    TheDesktop().MouseMove(dlg.ok.ClientToScreen(move.pt));
    tip.RelayEvent(move);
    Pump(900);
    ASSERT_TRUE(tip.IsShown());
    Pump(300);

    Surface shown;
    ASSERT_TRUE(display.ReadBack(shown));
    int k = shown.Width() / 640;
    ASSERT_GE(k, 1);
    EXPECT_EQ(shown.GetPixel(5 * k, 5 * k), kTeal);
    Rect check = dlg.check.WindowRectOnScreen();
    EXPECT_EQ(shown.GetPixel((check.right - 3) * k, (check.top + 2) * k), kLight);
    Rect t = tip.WindowRectOnScreen();
    EXPECT_EQ(shown.GetPixel((t.left + 2) * k, (t.top + 2) * k), 0xFFFFE1u);

    ASSERT_TRUE(SaveBmp24(JoinPath(dir, "frame.bmp"), TheCompositor().Frame()));
    ASSERT_TRUE(SaveBmp24(JoinPath(dir, "window.bmp"), shown));

    tip.DestroyWindow();
    dlg.DestroyWindow();
    frame.DestroyWindow();
    TheScreen().Detach();
    display.Close();
    MainLoop().Reset();
}

}  // namespace
