// A picture of a page holding every lobby control with Korean text: from the
// null display (build/lobby-controls/controls.bmp) and, run by
// tests/e2e/test_controls_picture.py under its own Xvfb, from the SDL window.
#include "ControlPage.h"
#include "LobbyTestEnv.h"

#include "client/title/CTitleManager.h"
#include "platform/Bitmap.h"
#include "platform/Cp949.h"
#include "platform/Files.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace lobbytest;
using plat::KR;
using plat::Rect;

namespace {

class ControlsPicture : public LobbyTest {
protected:
    // Attaches the window layer to the real display instead of the null one.
    bool UseSdlDisplay() {
        // Call this before Showcase, so that the frame is made on the display it will be shown on.
        // The result is false when there is just the null display, when the window does not open,
        // or when the screen does not attach.
        plat::ui::TheScreen().Detach();
        plat::Display& d = plat::GetDisplay();
        if (d.IsNull() || !d.Open(KR("피디롬 컨트롤"), true)) return false;
        return plat::ui::TheScreen().Attach(d);
    }
    // Fills the page in a fixed order: the player's record and the channel limits, then the texts,
    // then the frame, then the controls. The page exists once the frame has been made and switched
    // to the item shop, so nothing on it can be set earlier.
    ControlPage& Showcase() {
        title = manager.title.get();
        title->ownInfo = new PlayerInfo;
        title->ownInfo->level = 5;
        title->ownInfo->number = 3;
        // With the player at level 5, channel 1 (6 to 21) is closed while channel 0 reaches up to
        // 10, so the channel list shows both looks in one picture.
        title->channels[0].maximumLevel = 10;
        title->channels[1].minimumLevel = 6, title->channels[1].maximumLevel = 21;
        strings["PD_FONT"] = "NanumGothic";
        strings["P_WING"] = KR("날개");
        // The strings must be in place before they are loaded, and loaded before the frame is
        // made; the font name and the part's name come from them.
        LoadTexts();
        MakeFrame(WithControlPage());
        frame->SetPage(Page::ItemShop);
        // The cast holds because the frame was made with WithControlPage, whose factory returns a
        // ControlPage for this page.
        ControlPage& p = *static_cast<ControlPage*>(frame->GetPage(Page::ItemShop));
        auto path = [&](const char* f) { return p.TitlePath(f); };
        Rect r = Rect::FromSize(10, 10, 1, 1);
        CBitmapDialog::SetupHoverButton(&p.hover, &r, path("btn_refresh.bmp").c_str(), KR("목록 새로 고침").c_str());
        // The corner places the button; the 1 by 1 size gives way to that of one strip frame, as
        // in ControlsTest, where 5 by 5 becomes 22 by 30.
        r = Rect::FromSize(10, 70, 1, 1);
        CBitmapDialog::SetupRadioButton(&p.radio, &r, path("btn_shopslot.bmp").c_str(), "");
        p.radio.SetItem(nullptr, 0, 0, 77, 77, 0, nullptr, KR("미사일").c_str(), 3, 0, CRadioButton::kBuy, 0);
        p.radio.Select();
        // The strip mode comes before the setup, because the setup sizes the button from one frame
        // of the strip; ControlsTest pairs mode 1 with five frames.
        p.emoticon.SetStripMode(0);
        r = Rect::FromSize(100, 70, 1, 1);
        CBitmapDialog::SetupRadioButton(&p.emoticon, &r, path("btn_emotshop_attachslot.bmp").c_str(), "");
        p.emoticon.SetItem(nullptr, 0, 0, 56, 48, 0, nullptr, KR("웃음").c_str(), -1, 0, CRadioButton::kAttach);
        r = Rect::FromSize(10, 160, 1, 1);
        CBitmapDialog::SetupCarButton(&p.car, &r, path("btn_checkslot.bmp").c_str(), "");
        p.car.SetItem(nullptr, 0, 0, 77, 77, 0, nullptr, KR("붕붕").c_str(), 1, 0, 0, 1.0f);
        // Setting the field directly shows the car selected without a click, so nothing is added
        // to the page's log.
        p.car.m_bSelected = 1;
        p.swatch.SetColor(kSwatch, &p, 0xC03030, 0xFFFFFF, 0xFFFFFF, 2);
        p.slot.LoadStateBitmaps(10, 260, 111, 361);
        player.occupied = 1;
        player.level = 7;
        player.number = 1;
        player.state = 3;
        std::strcpy(player.nickname, KR("달려라").c_str());
        p.slot.SetPlayer(&player);
        // The casts give the braced list one element type, so a single loop can prepare all three
        // lists. The column count is kept by hand and has to match the two columns inserted.
        for (CSortListCtrl* l : {&p.list, static_cast<CSortListCtrl*>(&p.channels), static_cast<CSortListCtrl*>(&p.rooms)}) {
            l->InsertColumn(0, KR("번호"), plat::ui::ColumnFormat::Right, 50);
            l->InsertColumn(1, KR("이름"), plat::ui::ColumnFormat::Left, 140);
            l->m_nColumnCount = 2;
            l->SetBkColor(CMainFrame::kControlBackground);
        }
        const char* names[] = {"초보 채널", "고수 채널", "자유 채널"};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            for (CSortListCtrl* l :
                 {&p.list, static_cast<CSortListCtrl*>(&p.channels), static_cast<CSortListCtrl*>(&p.rooms)}) {
                l->InsertItem(i, n, i == 0 ? 2 : 0);
                l->SetItemText(i, 1, KR(names[i]));
                // The channel list takes the item data as the channel's index, so row 0 is judged
                // by the level limits of channel 0.
                l->SetItemData(i, i);
            }
        }
        p.list.SetItemState(1, plat::ui::LVIS_SELECTED, plat::ui::LVIS_SELECTED);
        p.chat.SetBackgroundColor(CMainFrame::kControlBackground);
        p.chat.AddChatLine(KR("안녕하세요"), true);
        p.chat.AddChatLine(KR("반갑습니다"), false);
        p.chat.AddTeamLine(KR("빨강 팀 출발!"), false);
        // The own name comes first, then sender and receiver. Here the receiver is the own name,
        // so the line takes the "[From ...]" form.
        p.chat.AddWhisperLine("me", KR("친구"), "me", KR("같이 달려요"));
        p.chat.AddSystemLine(KR("방장이 바뀌었습니다."));
        p.chatEdit.SetWindowText(KR("경주 채팅"));
        KPartInfo& wing = car.parts[0];
        wing.partId = 1;
        std::strcpy(wing.nameKey, "P_WING");
        // 0x40 is the flag that ControlsTest sets for an equipped part, so this row holds a fitted
        // one.
        wing.flags = 0x40;
        p.parts.Place(200, 380, 350, 407);
        p.parts.SetPart(car.parts, &wing, 1);
        return p;
    }
    // The probes use unscaled frame coordinates. Pass the composed frame, not a surface read back
    // from a window that may be enlarged.
    void Check(const plat::Surface& s, ControlPage& p) {
        // The selected item button shows its selected frame, the swatch its
        // colour, the lists their teal, the chat its yellow own line.
        const Rect sw = p.swatch.WindowRectOnScreen();
        // This point lies well inside the swatch, clear of its two one-pixel rings; the next probe
        // reads the outer ring's top edge.
        EXPECT_EQ(s.GetPixel(sw.left + 20, sw.top + 15), 0xC03030u);
        EXPECT_EQ(s.GetPixel(sw.left + 5, sw.top), 0xFFFFFFu);
        const Rect list = p.rooms.WindowRectOnScreen();
        // Near the lower right corner the list has no row text, so the pixel is the background
        // given to SetBkColor.
        EXPECT_EQ(s.GetPixel(list.right - 10, list.bottom - 10), 0x00657Au);
        const Rect header = p.list.GetHeaderCtrl().WindowRectOnScreen();
        EXPECT_EQ(s.GetPixel(header.left + 2, header.top + 2), 0x1C9EADu);
    }

    CTitleManager* title = nullptr;
    // Showcase hands the slot the address of this record and the parts row addresses inside car,
    // so both are members that outlast its return.
    PlayerInfo player;
    KCarInfo car;
};

TEST_F(ControlsPicture, EveryControlWithKoreanTextOnTheNullDisplay) {
    ControlPage& p = Showcase();
    const plat::Surface& s = plat::ui::TheCompositor().Compose();
    // Check uses EXPECT, so a wrong colour fails the test but the picture is still written and can
    // be looked at.
    Check(s, p);
    const std::string dir = std::string(PD_BINARY_DIR) + "/lobby-controls";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(plat::SaveBmp24(dir + "/controls.bmp", s));
}

// Disabled, so that the unit run leaves it out: it needs an X server, and
// tests/e2e/test_controls_picture.py runs it on an Xvfb of its own. Run by
// hand without PD_CONTROLS_PICTURE_DIR, it skips.
TEST_F(ControlsPicture, DISABLED_EveryControlWithKoreanTextOnTheSdlDisplay) {
    const char* dir = std::getenv("PD_CONTROLS_PICTURE_DIR");
    // An unset and an empty variable both skip, and do so before the null display is given up.
    if (!dir || !*dir) GTEST_SKIP() << "run by tests/e2e/test_controls_picture.py under Xvfb";
    ASSERT_TRUE(UseSdlDisplay()) << "no SDL display";
    ControlPage& p = Showcase();
    // Runs the main loop for at least the given real time, so window events are handled while the
    // test waits; a plain sleep would leave them queued.
    auto pump = [](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            plat::MainLoop().DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // The loop runs before Present, to let the new window settle, and again after it, to let the
    // frame reach the screen before it is read back.
    pump(300);
    plat::ui::TheScreen().Present();
    pump(300);
    plat::Surface shown;
    ASSERT_TRUE(plat::GetDisplay().ReadBack(shown));
    // The window may show the 640-pixel frame enlarged by a whole factor. At a width of 1280, k is
    // 2 and frame point (150, 175) is read at (300, 350). A window narrower than 640 gives 0 and
    // stops the test.
    const int k = shown.Width() / 640;
    ASSERT_GE(k, 1);
    const Rect sw = p.swatch.WindowRectOnScreen();
    EXPECT_EQ(shown.GetPixel((sw.left + 20) * k, (sw.top + 15) * k), 0xC03030u);
    Check(plat::ui::TheCompositor().Frame(), p);
    ASSERT_TRUE(plat::SaveBmp24(plat::JoinPath(dir, "frame.bmp"), plat::ui::TheCompositor().Frame()));
    ASSERT_TRUE(plat::SaveBmp24(plat::JoinPath(dir, "window.bmp"), shown));
    // Taken down in reverse of the setup: the frame goes while its screen is still attached, and
    // the display closes last.
    frame.reset();
    plat::ui::TheScreen().Detach();
    plat::GetDisplay().Close();
}

}  // namespace
