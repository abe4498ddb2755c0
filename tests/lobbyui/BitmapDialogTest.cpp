// The dialog base and the hover button: the background, the global keys,
// pages that ignore the dialog manager's cancel, strips and their frames.
#include "LobbyTestEnv.h"

#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Paint.h"
#include "tests/fixtures/BmpWrite.h"
#include "tests/fixtures/FileWrite.h"

using namespace lobbytest;
using plat::Rect;
using plat::ui::Key;

namespace {

enum : int { kEdit = 1001, kDefault = plat::ui::IDOK, kButton = 1002 };
const plat::ui::ControlRow kRows[] = {
    {kEdit, plat::ui::ControlKind::Edit, Rect::FromSize(10, 10, 200, 16), plat::ui::StyleTabStop, true, ""},
    {kDefault, plat::ui::ControlKind::PushButton, Rect::FromSize(10, 40, 60, 20), plat::ui::StyleTabStop, true, ""},
    {kButton, plat::ui::ControlKind::OwnerDrawButton, Rect::FromSize(0, 0, 10, 10), 0, true, ""},
};

struct Screen : CBitmapDialog {
    Screen(const LobbyContext& context, bool page, plat::Size size = {640, 480})
        : CBitmapDialog(context, &tmpl, 300), tmpl{page, size, 0, kRows, plat::ui::kUnitsSansSerif8, true, false} {}
    void DoDataExchange(plat::ui::DataExchange& dx) override {
        plat::ui::DDX_Control(dx, kEdit, edit);
        plat::ui::DDX_Control(dx, kButton, button);
    }
    void OnTick() override {}
    bool OnCommand(int id, plat::ui::Cmd code) override {
        if (code == plat::ui::Cmd::Clicked) commands.push_back(id);
        return CBitmapDialog::OnCommand(id, code);
    }
    plat::ui::DialogTemplate tmpl;
    struct : plat::ui::Edit {
        std::vector<Key> keys;
        void OnKeyDown(Key k, unsigned m) override {
            keys.push_back(k);
            plat::ui::Edit::OnKeyDown(k, m);
        }
    } edit;
    CHoverButton button;
    std::vector<int> commands;
};

class BitmapDialogTest : public LobbyTest {
protected:
    // A page of the frame with a background of the given size.
    Screen& MakePage(plat::Size bg) {
        MakeFrame();
        const std::string path = titleDir + "/bg_test.bmp";
        fixtures::WriteFile(path, fixtures::Bmp24(bg.cx, bg.cy, std::vector<u32>(std::size_t(bg.cx) * bg.cy, 0x123456)));
        page = std::make_unique<Screen>(*context, true);
        page->SetBackgroundPath(path);
        page->Create(300, frame.get(), 640, 480, 1);
        page->edit.SetFocus();
        return *page;
    }
    void TearDown() override {
        page.reset();
        LobbyTest::TearDown();
    }
    std::unique_ptr<Screen> page;
};

TEST_F(BitmapDialogTest, TheBackgroundIsDrawnAtTheCornerAtItsOwnSize) {
    Screen& s = MakePage({100, 50});
    EXPECT_TRUE(s.HasBitmap());
    EXPECT_EQ(s.Width(), 100);
    const plat::Surface& image = plat::ui::TheCompositor().Compose();
    EXPECT_EQ(image.GetPixel(99, 49), 0x123456u);
    EXPECT_EQ(image.GetPixel(99, 30), 0x123456u);
    EXPECT_NE(image.GetPixel(100, 30), 0x123456u);  // the rest is not painted by the background
    EXPECT_NE(image.GetPixel(300, 49), 0x123456u);
    EXPECT_NE(image.GetPixel(50, 50), 0x123456u);

    // A missing file leaves no background and no message.
    Screen other(*context, true);
    other.SetBackgroundPath(titleDir + "/none.bmp");
    other.Create(300, frame.get(), 640, 480, 0);
    EXPECT_FALSE(other.HasBitmap());
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    // A path longer than the field is cut to 127 bytes.
    other.SetBackgroundPath(std::string(300, 'p'));
    EXPECT_EQ(std::string(other.BackgroundPath()), std::string(127, 'p'));
}

TEST_F(BitmapDialogTest, PrintScreenCapturesAtMostOnceInFourSeconds) {
    MakePage({10, 10});
    clock.Advance(10000);
    Press(Key::Snapshot);
    clock.Advance(4000);  // exactly 4000 ms: skipped
    Press(Key::Snapshot);
    clock.Advance(1);
    Press(Key::Snapshot);
    EXPECT_EQ(Count("screenshot"), 2u);
}

// As a player presses them, through the input device: the login page has
// no control, and nothing has the focus.
TEST_F(BitmapDialogTest, TheGlobalKeysReachAPageWithoutAFocus) {
    MakeFrame();
    ASSERT_EQ(plat::ui::TheDesktop().GetFocus(), nullptr);
    clock.Advance(5000);
    for (u8 dik : {plat::dik::SysRq, plat::dik::F11}) {
        plat::GetInput().FeedKey(dik, true);
        plat::GetInput().FeedKey(dik, false);
    }
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"screenshot", "toggle"}));
}

TEST_F(BitmapDialogTest, F11TogglesTheScreenModeOutsideTheRace) {
    MakePage({10, 10});
    inGame = true;
    Press(Key::F11);
    EXPECT_EQ(Count("toggle"), 0u);
    inGame = false;
    loading = true;
    Press(Key::F11);
    EXPECT_EQ(Count("toggle"), 1u);
}

TEST_F(BitmapDialogTest, EnterReachesTheFocusedEditAndNeverClosesADialog) {
    Screen& s = MakePage({10, 10});
    Press(Key::Return);
    EXPECT_EQ(s.edit.keys, std::vector<Key>{Key::Return});
    EXPECT_TRUE(s.commands.empty());  // the default button did not fire
    EXPECT_TRUE(s.IsWindowVisible());
    // Esc is the dialog manager's cancel, which a page ignores.
    Press(Key::Escape);
    EXPECT_TRUE(s.IsWindowVisible());
    EXPECT_EQ(s.m_bShown, 1);

    // A popup built on the base still closes on Esc.
    Screen popup(*context, false, {200, 100});
    popup.Create(301, frame.get(), 200, 100, 1);
    EXPECT_EQ(popup.GetWindowRect(), Rect::FromSize(220, 190, 200, 100));  // given size, centred
    popup.edit.SetFocus();
    Press(Key::Escape);
    EXPECT_FALSE(popup.IsWindowVisible());
    EXPECT_EQ(popup.m_bShown, 0);
}

TEST_F(BitmapDialogTest, HoverButtonsTakeOneFrameOfTheirStripAndShowTheirStates) {
    Screen& s = MakePage({10, 10});
    const std::string strip = titleDir + "/btn_test.bmp";
    std::vector<u32> px(90 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 90; ++x) px[y * 90 + x] = x < 30 ? 0xFF0000 : x < 60 ? 0x00FF00 : 0x0000FF;
    fixtures::WriteFile(strip, fixtures::Bmp24(90, 20, px));
    const Rect at = Rect::FromSize(300, 200, 5, 5);
    CBitmapDialog::SetupHoverButton(&s.button, &at, strip.c_str(), "tip");
    EXPECT_EQ(s.button.GetWindowRect(), Rect::FromSize(300, 200, 30, 20));
    EXPECT_EQ(s.button.Tooltip().GetToolCount(), 1);
    EXPECT_TRUE(s.button.Tooltip().IsActive());

    auto colour = [&] { return plat::ui::TheCompositor().Compose().GetPixel(310, 210); };
    EXPECT_EQ(colour(), 0xFF0000u);  // normal
    plat::ui::TheDesktop().MouseMove({310, 210});
    clock.Advance(5);
    EXPECT_TRUE(s.button.IsHovered());
    EXPECT_EQ(colour(), 0x0000FFu);  // hovered
    plat::ui::TheDesktop().MouseButton(true, true, {310, 210});
    EXPECT_EQ(colour(), 0x00FF00u);  // held down
    plat::ui::TheDesktop().MouseButton(true, false, {310, 210});
    EXPECT_EQ(s.commands, std::vector<int>{kButton});
    plat::ui::TheDesktop().MouseMove({500, 400});
    clock.Advance(5);
    EXPECT_FALSE(s.button.IsHovered());
    EXPECT_EQ(colour(), 0xFF0000u);

    // A strip that does not load leaves a button of no size.
    CBitmapDialog::SetupHoverButton(&s.button, &at, (titleDir + "/none.bmp").c_str(), nullptr);
    EXPECT_EQ(s.button.GetWindowRect(), Rect::FromSize(300, 200, 0, 0));
}

}  // namespace
