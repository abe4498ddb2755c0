// Painting into the composed frame, headless: the null display and the
// input device's injected events.
#include "UiDemoDialog.h"

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plat;
using namespace plat::ui;
using namespace uidemo;

namespace {

// Windows are driven here by injected input and a virtual clock, and the results are read back as
// pixels of the composed frame or of the frame last handed to the null display. The loop, desktop,
// input and screen are shared by the whole process, so the fixture resets or detaches them around
// each of its tests. It opens the display before attaching the screen to it, then creates the
// frame fonts. The scroll bar test at the end works on rectangles alone and does without the
// fixture.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop().Reset();
        MainLoop().BindToCurrentThread();
        TheDesktop().Reset();
        GetInput().Reset();
        display = CreateNullDisplay();
        display->Open("test", true);
        TheScreen().Attach(*display);
        CreateFrameFonts(KR("굴림"));
    }
    void TearDown() override {
        // The screen was attached to the display by reference, so it lets go here, while the
        // fixture's display member still exists.
        TheScreen().Detach();
        GetInput().Reset();
        MainLoop().Reset();
        TheDesktop().Reset();
    }
    // Declared before the scoped clock that refers to it: members are destroyed in reverse order,
    // so the scope ends first.
    VirtualClock clock{1000};
    ScopedClock scoped{clock};
    std::unique_ptr<Display> display;
};

// One flat colour per window, so that a pixel's value tells which window painted it. Returning
// true reports the background as erased.
struct Filled : Window {
    u32 colour = 0;
    bool OnEraseBkgnd(PaintDC& dc) override {
        dc.FillRect(GetClientRect(), colour);
        return true;
    }
};

TEST_F(PaintTest, WindowContextDrawingUnderAPopupStaysHidden) {
    Filled frame, page, popup;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    page.colour = kTeal;
    page.CreateWindowed(&frame, {0, 0, 640, 480}, StyleChild, 3, true);
    popup.colour = 0xFFFFFF;
    // The popup covers x 480 to 640 and y 340 to 480, so (500, 380) lies under it and (440, 320)
    // does not.
    popup.CreateWindowed(&frame, Rect::FromSize(480, 340, 160, 140), 0, 0, true);

    // The lobby's preview, drawn from the 100 ms tick on the page's context.
    ASSERT_TRUE(page.SetTimer(100, 100));
    struct Tick : Window {} dummy;
    int ticks = 0;
    // The address of ticks with the number 1 identifies this timer, and KillTimer below needs the
    // same pair. The callback holds locals by reference, so it must not outlive the test.
    MainLoop().SetTimer(&ticks, 1, 100, [&] {
        WindowDC dc(page);
        // The rectangle straddles the popup's corner: its part from (480, 340) on must be clipped
        // away, the rest must show.
        dc.FillRect({436, 309, 549, 403}, 0xFF0000);
        ++ticks;
    });
    // Due timers run inside Advance, which is why the tick is counted without dispatching the
    // loop.
    clock.Advance(100);
    ASSERT_EQ(ticks, 1);
    const Surface& f = TheCompositor().Compose();
    EXPECT_EQ(f.GetPixel(440, 320), 0xFF0000u);  // beside the popup: drawn
    EXPECT_EQ(f.GetPixel(500, 380), 0xFFFFFFu);  // under the popup: hidden
    EXPECT_EQ(f.GetPixel(10, 10), kTeal);
    // The popup goes: the page repaints what it uncovers.
    popup.ShowWindow(false);
    MainLoop().KillTimer(&ticks, 1);
    const Surface& g = TheCompositor().Compose();
    EXPECT_EQ(g.GetPixel(500, 380), kTeal);
    EXPECT_EQ(g.GetPixel(440, 320), 0xFF0000u);  // never invalidated: retained
    // Auto-present: the pump hands the frame to the display.
    page.InvalidateRect({0, 0, 10, 10}, true);
    // Only a 10 by 10 corner was invalidated, yet the pixel checked afterwards lies far from it:
    // the display receives the whole frame.
    MainLoop().DispatchPending();
    ASSERT_NE(display->LastFrame(), nullptr);
    EXPECT_EQ(display->LastFrame()->GetPixel(500, 380), kTeal);
    popup.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(PaintTest, AChildInsideTheBoxOfTwoUpdatesOfItsParentIsPaintedAgain) {
    Filled frame, page, child;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    page.colour = kTeal;
    page.CreateWindowed(&frame, {0, 0, 640, 480}, StyleChild, 3, true);
    child.colour = 0xFF0000;
    child.CreateWindowed(&page, Rect::FromSize(100, 100, 50, 50), StyleChild, 4, true);
    ASSERT_EQ(TheCompositor().Compose().GetPixel(120, 120), 0xFF0000u);
    // Two parts above and below the child: the page erases the box of both.
    page.InvalidateRect({0, 0, 300, 50}, true);
    // Neither strip touches the child at 100 to 150, but their common box, 0,0 to 300,250,
    // contains it. Were the child not painted after the page, the pixel at (120, 120) would turn
    // teal.
    page.InvalidateRect({0, 200, 300, 250}, true);
    EXPECT_EQ(TheCompositor().Compose().GetPixel(120, 120), 0xFF0000u);
    child.DestroyWindow();
    page.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(PaintTest, NullBackendInputDrivesTheDemoDialogAndItsFrameShowsEveryControl) {
    Filled frame;
    frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
    TheDesktop().SetMainWindow(&frame);
    DemoDialog dlg;
    ASSERT_TRUE(dlg.Create(&frame));
    dlg.ShowWindow(true);
    Input& in = GetInput();

    // A header click through the input device reaches the sort hook.
    Point h = dlg.list.ClientToScreen({230, 5});
    in.FeedMouseMove(h, 0, 0);
    in.FeedMouseButton(MouseButton::Left, true, h);
    in.FeedMouseButton(MouseButton::Left, false, h);
    EXPECT_EQ(dlg.list.sortClicks, (std::vector<int>{1}));

    // Typing into the edit: Korean text through the input method.
    clock.Advance(1000);
    Point e = dlg.edit.ClientToScreen({150, 5});
    in.FeedMouseMove(e, 0, 0);
    in.FeedMouseButton(MouseButton::Left, true, e);
    in.FeedMouseButton(MouseButton::Left, false, e);
    // Text fed next goes to the window with the focus, so the test stops here if the click did not
    // bring it to the edit.
    ASSERT_TRUE(dlg.edit.HasFocus());
    EXPECT_TRUE(in.TextInputActive());
    in.FeedText(KR("님"));
    EXPECT_EQ(dlg.edit.GetWindowText(), KR("안녕하세요님"));
    // Left uncommitted, so the frame presented next is taken with a composition in progress.
    in.FeedComposition(KR("ㅎ"));

    TheScreen().Present();
    const Surface* f = display->LastFrame();
    ASSERT_NE(f, nullptr);
    // Counts exact colour matches, with the right and bottom edges excluded. It reads through f,
    // which is not fetched again after the second Present, so the pressed-face check relies on the
    // display updating that same surface.
    auto count = [&](Rect r, u32 colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += f->GetPixel(x, y) == colour;
        return n;
    };
    EXPECT_EQ(f->GetPixel(5, 5), kTeal);
    // These are lower bounds: each colour has to be there in quantity, while the exact shape of
    // faces and glyphs stays free.
    EXPECT_GT(count(dlg.ok.WindowRectOnScreen(), kRowHigh), 100);
    EXPECT_GT(count(dlg.check.WindowRectOnScreen(), kLight), 100);
    EXPECT_GT(count(dlg.radio.WindowRectOnScreen(), kRadioBack), 100);
    EXPECT_GT(count(dlg.edit.WindowRectOnScreen(), 0xFFFFFF), 20);  // white text on teal
    EXPECT_GT(count(dlg.chat.WindowRectOnScreen(), 0xFFFF00), 5);
    EXPECT_GT(count(dlg.chat.WindowRectOnScreen(), 0x4AFF00), 5);
    Rect list = dlg.list.WindowRectOnScreen();
    EXPECT_GT(count({list.left, list.top, list.right, list.top + dlg.list.HeaderHeight()}, kRowHigh), 500);
    EXPECT_GT(count(list, 0xFF0000), 30);  // icons
    EXPECT_EQ(count(list, 0xFF00FF), 0);   // their magenta is transparent
    EXPECT_GT(count(dlg.combo.WindowRectOnScreen(), 0xFFFFFF), 10);

    // The owner-draw button through the input device: a click gives IDOK.
    clock.Advance(1000);
    Point b = dlg.ok.ClientToScreen({10, 10});
    in.FeedMouseMove(b, 0, 0);
    in.FeedMouseButton(MouseButton::Left, true, b);
    // Presented between press and release, the only time the button shows its pressed face.
    TheScreen().Present();
    EXPECT_GT(count(dlg.ok.WindowRectOnScreen(), kBorder), 100);  // the pressed face
    in.FeedMouseButton(MouseButton::Left, false, b);
    EXPECT_EQ(dlg.commands.back(), "1:0");
    EXPECT_FALSE(dlg.IsShownFlag());

    std::string dir = std::string(PD_BINARY_DIR) + "/ui-shots";
    std::filesystem::create_directories(dir);
    // The click on OK has hidden the dialog, so it is shown again to appear in the saved picture.
    dlg.ShowWindow(true);
    EXPECT_TRUE(TheScreen().SaveFrame(dir + "/demo-headless.bmp"));
    dlg.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(PaintTest, FrameFontsAndShadowedText) {
    const FrameFonts& f = GetFrameFonts();
    ASSERT_TRUE(f.normal && f.small && f.title);
    EXPECT_EQ(f.normal->Height(), 12);
    EXPECT_EQ(f.normal->Weight(), 400);
    EXPECT_EQ(f.small->Height(), 11);
    EXPECT_EQ(f.small->Weight(), 300);
    EXPECT_EQ(f.title->Height(), 14);
    EXPECT_EQ(f.title->Weight(), 700);

    Surface s(60, 20, PixelFormat::Xrgb8888);
    // Teal as the ground keeps the background out of both the white and the black pixels searched
    // for below.
    Fill(s, s.Bounds(), kTeal);
    Canvas dc(&s);
    dc.SelectFont(f.normal);
    DrawShadowText(dc, KR("가나"), Rect{2, 2, 58, 18}, kTextLeft | kTextSingleLine, 0xFFFFFF);
    // Both start empty and grow by one-pixel boxes into the bounding box of all pixels with
    // exactly that colour.
    Rect white, black;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            u32 c = s.GetPixel(x, y);
            if (c == 0xFFFFFF) white = white.Union(Rect::FromSize(x, y, 1, 1));
            if (c == 0x000000) black = black.Union(Rect::FromSize(x, y, 1, 1));
        }
    ASSERT_FALSE(white.IsEmpty());
    ASSERT_FALSE(black.IsEmpty());
    // The shadow is the text one pixel right and down, under it.
    EXPECT_EQ(black.right, white.right + 1);
    // The right and bottom edges are compared because the text, drawn over its shadow, cannot
    // cover the shadow's last column and row.
    EXPECT_EQ(black.bottom, white.bottom + 1);
    EXPECT_EQ(dc.GetTextColor(), 0x000000u);  // the context's colour is restored
}

TEST(ScrollBarTest, ArrowsPagesAndThumbDrag) {
    ScrollBar sb;
    sb.count = 40;
    sb.page = 10;
    Rect bar{0, 0, 16, 116};  // arrows 16, track 84
    EXPECT_TRUE(sb.Shown());
    EXPECT_EQ(sb.HitPart(bar, {5, 5}), ScrollBar::Part::Up);
    // Press tells whether the position changed: the up arrow at position 0 gives false, the down
    // arrow at y 110 gives true and moves by one.
    EXPECT_FALSE(sb.Press(bar, {5, 5}));  // already at the top
    EXPECT_TRUE(sb.Press(bar, {5, 110}));
    EXPECT_EQ(sb.pos, 1);
    // With the thumb 21 high and near the top of the track, which runs from 16 to 100, y 95 is
    // below it. A page of 10 takes position 1 to 11.
    EXPECT_TRUE(sb.Press(bar, {5, 95}));  // the track below the thumb: a page
    EXPECT_EQ(sb.pos, 11);
    Rect t = sb.Thumb(bar);
    EXPECT_EQ(t.Height(), 21);  // 84 * 10 / 40
    sb.Press(bar, {5, t.top + 2});
    ASSERT_TRUE(sb.dragging);
    // The pointer is far past the bar's end at 116, so the drag stops at 40 - 10 = 30.
    sb.Drag(bar, {5, 200});
    EXPECT_EQ(sb.pos, 30);  // clamped at count - page
    sb.Release();
    sb.count = 5;
    EXPECT_FALSE(sb.Shown());
    // Changing count leaves pos at 30 until Clamp is called. With 5 rows on a page of 10, count -
    // page is negative, and the position becomes 0.
    sb.Clamp();
    EXPECT_EQ(sb.pos, 0);
}

}  // namespace
