// The four friend panels in process: opening them as the main window's
// popups 7 to 10, their buttons, their closes and what those tell the
// manager and the messenger.
#include "FriendPanelFixture.h"

#include "friends/CFriendTable.h"
#include "platform/ui/Paint.h"

using friendtest::PanelTest;
using plat::KR;

namespace {

TEST_F(PanelTest, PopupsSevenToTenOpenOnceCentredWithTheirSound) {
    // Number 11 belongs to no panel: five calls leave four sounds below.
    for (u32 n : {7u, 8u, 9u, 10u, 11u}) panels->ShowPopup(n);
    EXPECT_TRUE(panels->Friend().m_bShown);
    EXPECT_TRUE(panels->Chat().m_bShown);
    EXPECT_TRUE(panels->Info().m_bShown);
    EXPECT_TRUE(panels->NoticeBox().m_bShown);
    EXPECT_EQ(effects, std::vector<std::string>(4, "lobby_ok:lobby_ok.wav"));
    const plat::Rect r = panels->Info().GetWindowRect();
    EXPECT_EQ(r.left, (640 - CFriendNoticeDlg::kWidth) / 2);
    EXPECT_EQ(r.top, (480 - CFriendNoticeDlg::kHeight) / 2);
    // Shown already: nothing, but the chat panel's number still switches
    // the friend panel's mode.
    EXPECT_EQ(panels->Friend().Mode(), 1);
    panels->ShowPopup(7);
    panels->ShowPopup(9);
    EXPECT_EQ(effects.size(), 4u);
    EXPECT_EQ(panels->Friend().Mode(), 1);
}

TEST_F(PanelTest, ClosingTheFriendPanelEndsTheSessionAndTheChat) {
    panels->ShowPopup(7);
    panels->ShowPopup(8);
    panels->ShowPopup(9);
    panels->ShowPopup(10);
    // Leaves a notice waiting, so that the empty queue checked below is the work of the close.
    manager.GuildNotReady();
    panels->Friend().SendCommand(plat::ui::IDCANCEL);  // its close button
    Pump();
    EXPECT_FALSE(panels->Friend().m_bShown);
    EXPECT_FALSE(panels->Chat().m_bShown);
    EXPECT_FALSE(panels->Info().m_bShown);
    EXPECT_FALSE(panels->NoticeBox().m_bShown);
    EXPECT_FALSE(panels->Friend().IsWindowVisible());
    EXPECT_EQ(manager.Notices()->Pending(), 0);
    // The chat panel reported its close to the messenger.
    const auto frames = peer.Frames();
    ASSERT_FALSE(frames.empty());
    // The number of close reports is left open; at least one must come, and every one must carry 1
    // as a four-byte little-endian value.
    for (const auto& f : frames) {
        EXPECT_EQ(f.opcode, 410);
        EXPECT_EQ(f.payload, (std::vector<u8>{1, 0, 0, 0}));
    }
}

TEST_F(PanelTest, ShowingTheFriendPanelClearsItsInputAndWhisperTarget) {
    panels->ShowPopup(7);
    panels->Friend().Input().SetWindowText("typed");
    // The name is six characters longer than the 64-character field, so the field shows a cut name
    // with no padding. An empty target, checked at the end, fills the same 64 places with spaces.
    panels->Friend().SetWhisperTarget(std::string(70, 'w').c_str(), 0);
    EXPECT_EQ(std::string(panels->Friend().WhisperField()), std::string(64, 'w'));
    EXPECT_TRUE(panels->Friend().Input().HasFocus());
    panels->Friend().Close(0);
    panels->ShowPopup(7);
    EXPECT_EQ(panels->Friend().Input().GetWindowText(), "");
    EXPECT_EQ(panels->Friend().WhisperTarget(), "");
    EXPECT_EQ(std::string(panels->Friend().WhisperField()), std::string(64, ' '));
}

TEST_F(PanelTest, TheInviteButtonIsThrottledOnTheClock) {
    panels->ShowPopup(7);
    const std::string refused = "=초대실패=\n초대는 3초에 한번만 가능합니다.";
    // The queue is emptied first, so the result holds the notices of this press alone.
    auto invite = [&] {
        ClearNotices();
        panels->Friend().SendCommand(CFriendPanelDlg::kInvite);
        return Notices();
    };
    EXPECT_NE(invite(), std::vector<std::string>{refused});
    clock.Advance(2999);
    EXPECT_EQ(invite(), std::vector<std::string>{refused});
    // Now 3001 ms have passed since the accepted press but only 2 ms since the refused one. The
    // invite goes through, which shows that a refused press does not start the wait again.
    clock.Advance(2);
    EXPECT_NE(invite(), std::vector<std::string>{refused});
}

TEST_F(PanelTest, TheOtherFriendPanelButtons) {
    panels->ShowPopup(7);
    panels->Friend().SendCommand(CFriendPanelDlg::kFriends);
    EXPECT_EQ(manager.Notices()->Pending(), 0);
    panels->Friend().SendCommand(CFriendPanelDlg::kGuild);
    panels->Friend().SendCommand(CFriendPanelDlg::kAddFriend);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"추후 서비스 예정입니다.", "새로운 친구의 아이뒤를 입력하세요."}));
    panels->Friend().SendCommand(CFriendPanelDlg::kInfo);
    EXPECT_TRUE(panels->Info().m_bShown);
    // Pressing the button for a panel already on screen makes no sound: the two effects are those
    // of the friend panel and the first info press.
    panels->Friend().SendCommand(CFriendPanelDlg::kInfo);
    EXPECT_EQ(effects.size(), 2u);

    // The input line is coloured blue on white.
    plat::ui::PaintDC dc;
    plat::ui::CtlColors colors;
    EXPECT_TRUE(panels->Friend().OnCtlColor(dc, panels->Friend().Input(), plat::ui::CtlType::Edit, colors));
    EXPECT_EQ(colors.text, 0x00657Au);
    EXPECT_EQ(colors.back, 0xFFFFFFu);
}

TEST_F(PanelTest, TheChatPanelsInviteBringsTheFriendPanelUp) {
    panels->ShowPopup(8);
    EXPECT_FALSE(panels->Friend().m_bShown);
    panels->Chat().SendCommand(CFriendChatDlg::kInvite);
    EXPECT_TRUE(panels->Friend().m_bShown);
    EXPECT_EQ(effects.size(), 2u);
    // With the friend panel already up, the same button just puts the focus in its input line, so
    // the sound count stays at two.
    panels->Chat().SendCommand(CFriendChatDlg::kInvite);
    EXPECT_TRUE(panels->Friend().Input().HasFocus());
    EXPECT_EQ(effects.size(), 2u);
    // Hiding the chat panel reports it and puts the friend panel in mode 0.
    panels->Friend().SetMode(1);
    // Hides the window directly instead of pressing its close button; the report and the mode
    // change must follow from the hiding itself.
    panels->Chat().ShowWindow(false);
    EXPECT_FALSE(panels->Chat().m_bShown);
    EXPECT_EQ(panels->Friend().Mode(), 0);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 410);
}

TEST_F(PanelTest, TheNoticeBoxAnswersTheOldestNotice) {
    // Queued before the guild notice, so this prompt is the oldest and the typed answer belongs to
    // it.
    manager.PromptAddFriend("");
    manager.GuildNotReady();
    panels->ShowPopup(10);
    panels->NoticeBox().Answer().SetWindowText("newpal");
    panels->NoticeBox().SendCommand(CFriendNoticeBoxDlg::kOk);
    // Two notices waited, the answered one left and the friend request added its own: 2 - 1 + 1 =
    // 2.
    EXPECT_EQ(panels->NoticeBox().Pending(), 2);
    EXPECT_FALSE(panels->NoticeBox().m_bShown);
    // The peer never replies in this test, so the friend enters the table when the request is
    // sent, not when the server confirms it.
    EXPECT_NE(manager.Friends()->FindFriend("newpal"), nullptr);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 304);
    // The guild notice and the request's own notice wait.
    EXPECT_EQ(manager.Notices()->Pending(), 2);
}

TEST_F(PanelTest, DestroyingTheFriendPanelClosesTheRestAndFreesTheTree) {
    panels->ShowPopup(7);
    panels->ShowPopup(9);
    // Gives the tree a group to lose; without it the count of zero below would prove nothing.
    Tree().AddGroup("g");
    ASSERT_TRUE(Ctrl().Created());
    panels->Friend().DestroyWindow();
    EXPECT_FALSE(Ctrl().Created());
    EXPECT_FALSE(Ctrl().IsWindow());
    EXPECT_FALSE(panels->Info().m_bShown);
    EXPECT_EQ(Tree().GroupCount(), 0);
    // Once the control is gone the view refuses new groups with -1, as it does before the panels
    // are created.
    EXPECT_EQ(Tree().AddGroup("g"), -1);
}

TEST_F(PanelTest, APanelIsDraggedByItsBody) {
    panels->ShowPopup(9);
    Pump();
    const plat::Rect before = panels->Info().GetWindowRect();
    auto& d = plat::ui::TheDesktop();
    const plat::Point grab{before.left + 40, before.top + 60};
    d.MouseMove(grab);
    d.MouseButton(true, true, grab);
    d.MouseMove({grab.x + 30, grab.y + 20});
    d.MouseButton(true, false, {grab.x + 30, grab.y + 20});
    Pump();
    // The panel moves by the pointer's travel, 30 across and 20 down, so the grabbed spot stays
    // under the pointer and the size is unchanged.
    EXPECT_EQ(panels->Info().GetWindowRect(), before.Offset(30, 20));
}

TEST_F(PanelTest, ThePanelsDrawTheirTexts) {
    panels->ShowPopup(7);
    panels->Friend().SetWhisperTarget("target", 0);
    panels->ShowPopup(10);
    panels->NoticeBox().SetNotice(KR("알림").c_str(), 0);
    const plat::Surface& frame = plat::ui::TheCompositor().Compose();
    // The whisper target's white background behind its text.
    const plat::Rect friendRect = panels->Friend().WindowRectOnScreen();
    // The mask drops the top byte, so just the three colour bytes are compared.
    EXPECT_EQ(frame.GetPixel(friendRect.left + 250, friendRect.top + 370) & 0xFFFFFF, 0xFFFFFFu);
    display->Present(frame);
    // The picture is written for viewing by eye and nothing compares it. PD_BINARY_DIR has to be
    // defined as a string literal by the build.
    plat::ui::TheScreen().SaveFrame(std::string(PD_BINARY_DIR) + "/test-friends-panels.bmp");
}

}  // namespace
