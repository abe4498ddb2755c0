/*
 * Opens the launcher's view on a null display and checks the frames and window placement it
 * produces. The view draws what the dialog holds, so the test changes the dialog's bars,
 * invalidates their area and reads pixels from the last frame. Display, input handler and main
 * loop are process-wide, so the fixture sets them up before a view exists and clears them
 * afterwards.
 */
#include "LauncherTestSupport.h"

#include "launcher/CLauncherApp.h"
#include "launcher/CLauncherDlg.h"
#include "launcher/CScreenLauncherView.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

class ScreenView : public launchertest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        display_ = plat::CreateNullDisplay();
        // The platform gets a bare pointer and display_ keeps the ownership, so TearDown must take
        // the pointer back before the fixture is destroyed.
        plat::SetDisplay(display_.get());
        plat::MainLoop().BindToCurrentThread();
        plat::MainLoop().Reset();
        plat::ClearRecordedBoxes();
    }
    void TearDown() override {
        plat::SetDisplay(nullptr);
        // A handler set during the test may belong to an object local to its body, which is gone
        // by now.
        plat::GetInput().SetHandler(nullptr);
        plat::MainLoop().Reset();
        ScratchDir::TearDown();
    }
    std::unique_ptr<plat::Display> display_;
};

TEST_F(ScreenView, PaintsBarsCutsTheHeightAndTheCloseControlRaisesTheClosingEvent) {
    CScreenLauncherView view;
    CLauncherDlg dlg(view, "127.0.0.1", {});
    int started = 0;
    // Replaces the real program start with a counter, whose value is returned as a nonzero result.
    dlg.SetStarter([&](const std::string&, const std::vector<std::string>&) { return ++started; });
    ASSERT_TRUE(view.Open(dlg, CLauncherDlg::kWidth, CLauncherDlg::kHeight));
    ASSERT_NE(display_->LastFrame(), nullptr);
    EXPECT_EQ(display_->LastFrame()->Width(), 400);
    EXPECT_EQ(display_->LastFrame()->Height(), 337);
    // Its own size, borderless, centred on the desktop.
    EXPECT_EQ(display_->Options().frame, (plat::Size{400, 337}));
    EXPECT_TRUE(display_->Options().borderless);
    // Matches a desktop of 1280 by 1024: (1280 - 400) / 2 = 440 and (1024 - 337) / 2 = 343,
    // rounded down.
    EXPECT_EQ(display_->WindowRect(), plat::Rect::FromSize(440, 343, 400, 337));
    view.PlaceTopmost(true);
    EXPECT_TRUE(display_->IsTopmost());
    view.PlaceTopmost(false);
    EXPECT_FALSE(display_->IsTopmost());

    // Bars: the frame gets the blocks where the bar is, nothing past them.
    dlg.FileBar().rect = CLauncherDlg::kFileBarRect;
    dlg.FileBar().value = 1;
    dlg.FileBar().total = 2;
    // Samples the empty background at the 41st place, before the bar is drawn, as the colour to
    // compare with. Blocks are 4 pixels apart.
    uint32_t before = view.Frame().GetPixel(86 + 4 * 40, 80);
    view.Invalidate(CLauncherDlg::kFileBarRect);
    const plat::Surface& f = *display_->LastFrame();
    EXPECT_NE(f.GetPixel(86, 80), before);
    EXPECT_EQ(f.GetPixel(86 + 4 * 33, 80), before);  // 33 blocks: the 34th place is empty
    EXPECT_NE(f.GetPixel(86 + 4 * 32, 80), before);

    // The cut keeps the window's corner at 440, 343 and does not centre it again.
    view.SetHeight(CLauncherDlg::kNoNewsHeight);
    EXPECT_EQ(display_->LastFrame()->Height(), 158);
    EXPECT_EQ(display_->WindowRect(), plat::Rect::FromSize(440, 343, 400, 158));

    // The news page's close control raises the page's closing event.
    view.SetHeight(CLauncherDlg::kHeight);
    view.Navigate("http://127.0.0.1:1/none");
    dlg.NewsShown() = true;
    // Builds a second news view just to ask where its close control lies.
    plat::Rect c = CNewsView(CLauncherDlg::kNewsRect, nullptr, nullptr).CloseRect();
    view.OnMouseDown(plat::MouseButton::Left, {c.left + 2, c.top + 2});
    // The starter has run by the time the click returns; the dispatch then runs queued work before
    // the close request is checked.
    EXPECT_EQ(started, 1);
    plat::MainLoop().DispatchPending();
    EXPECT_TRUE(dlg.CloseRequested());
    // dlg is declared after view and so is destroyed first; this closes the view while its dialog
    // still exists.
    view.Destroy();
}

}  // namespace
