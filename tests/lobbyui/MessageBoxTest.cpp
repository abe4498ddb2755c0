// The message box: button layout per kind, Enter and Esc per kind, the
// modal copies, the text and its drawing.
#include "LobbyTestEnv.h"

#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/Trace.h"
#include "platform/ui/Paint.h"

#include <sstream>

using namespace lobbytest;
using plat::Rect;
using plat::ui::Key;

namespace {

// Drives the client's message box through the desktop and the main loop, both as the frame's one
// reusable box and as modal copies built on the stack. Keys and clicks come in as the player's
// would, and a box that closes the client does so only when the loop runs, so the tests pump
// before they ask whether the main window lives. Where a case may end the client, the frame is
// dropped and the quit flag cleared before the next. Trace and answer settings come from the
// environment, which is reloaded after each change.
class MessageBoxTest : public LobbyTest {};

// Kind 1 is left out of the loop because it alone shows Cancel as well; the modal copies cover it.
TEST_F(MessageBoxTest, TheFramesBoxShowsOkAloneInTheMiddleForEveryKindButOne) {
    CMainFrame& f = MakeFrame();
    for (int kind : {0, 2, 3}) {
        SCOPED_TRACE(kind);
        f.ShowMessageBox("text", MessageBoxKind(kind));
        CMessageBox& b = Box();
        EXPECT_TRUE(b.IsWindowVisible());
        // The box is centred on the 640 by 480 screen: (640 - 360) / 2 is 140 and (480 - 160) / 2
        // is 160.
        EXPECT_EQ(b.GetWindowRect(), Rect::FromSize(140, 160, 360, 160));
        // Button rectangles count from the box's corner, not the screen's. OK alone is centred:
        // 146 plus half of 67 is 179.5, the middle of 360.
        EXPECT_TRUE(b.OkButton().IsWindowVisible());
        EXPECT_FALSE(b.CancelButton().IsWindowVisible());
        // One frame of the 201-pixel strip, at the middle rectangle's corner.
        EXPECT_EQ(b.OkButton().GetWindowRect(), Rect::FromSize(146, 110, 67, 45));
        // One box serves all three kinds, so it is put away by hand; answering it would close the
        // client for kind 3.
        b.ShowWindow(false);
        b.Reset();
    }
}

// Both keys do the same within a kind: they put away kinds 0 and 2 and close the client for kind
// 3.
TEST_F(MessageBoxTest, EnterAndEscPerKind) {
    struct Case {
        int kind;
        Key key;
        bool closesClient;
    };
    const Case cases[] = {
        {0, Key::Return, false}, {0, Key::Escape, false}, {2, Key::Return, false},
        {2, Key::Escape, false}, {3, Key::Return, true},  {3, Key::Escape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " key " << int(c.key));
        events.clear();
        // Each case needs its own frame, since kind 3 takes the main window down.
        CMainFrame& f = MakeFrame();
        f.ShowMessageBox("text", MessageBoxKind(c.kind));
        Press(c.key);
        Pump();
        EXPECT_EQ(MainAlive(), !c.closesClient);
        if (!c.closesClient) {
            EXPECT_FALSE(f.IsMessageBoxShown());
            EXPECT_EQ(Box().GetKind(), MessageBoxKind::None);  // the next notice can use it
        } else {
            // An exact match: the game closes before the lobby, and nothing else is recorded on
            // the way.
            EXPECT_EQ(events, (std::vector<std::string>{"closeGame", "closeLobby"}));
        }
        // The old frame goes before the next is made, and the quit left by kind 3 is cleared so
        // that the next case's loop can run.
        frame.reset();
        plat::MainLoop().ResetQuit();
    }
}

TEST_F(MessageBoxTest, KindThreesOkButtonClosesTheClientAndTheBoxStaysUntilThen) {
    CMainFrame& f = MakeFrame();
    f.ShowMessageBox("bye", MessageBoxKind::Closes);
    // Box corner, button corner and 10 pixels inwards add up to the screen point (296, 280).
    plat::ui::TheDesktop().Click({140 + 146 + 10, 160 + 110 + 10});
    // These two checks must stand before Pump: the click only queues the closing, and the box
    // keeps its kind meanwhile.
    EXPECT_TRUE(f.IsMessageBoxShown());
    EXPECT_EQ(Box().GetKind(), MessageBoxKind::Closes);
    Pump();
    EXPECT_FALSE(MainAlive());
}

TEST_F(MessageBoxTest, ModalCopiesLayOutTheirButtonsAndAnswer) {
    MakeFrame();
    struct Case {
        int kind;
        Key key;  // Key::None: a click of the Cancel button
        int answer;
    };
    const Case cases[] = {
        {1, Key::Return, plat::ui::IDOK}, {1, Key::Escape, plat::ui::IDCANCEL}, {1, Key::None, plat::ui::IDCANCEL},
        {0, Key::Return, plat::ui::IDOK}, {0, Key::Escape, plat::ui::IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " key " << int(c.key));
        CMessageBox box(*context);
        box.SetBackgroundPath(titleDir + "/bg_msgbox.bmp");
        box.SetText("sure?", MessageBoxKind(c.kind), 1);
        // Shows that the posted checks ran; without it, a DoModal that returned early would skip
        // them unnoticed.
        bool checked = false;
        // Posted before DoModal, which returns only once the box is answered; its own loop runs
        // this. The captured references stay valid because the call is still on the stack.
        plat::MainLoop().Post([&] {
            checked = true;
            EXPECT_TRUE(box.IsWindowVisible());
            EXPECT_TRUE(box.HasBitmap());
            EXPECT_EQ(box.GetWindowRect(), Rect::FromSize(140, 160, 360, 160));
            EXPECT_TRUE(box.OkButton().IsWindowVisible());
            EXPECT_EQ(box.CancelButton().IsWindowVisible(), c.kind == 1);
            // With two buttons the pair is centred: it spans 85 to 274, whose middle is again
            // about 180.
            EXPECT_EQ(box.OkButton().GetWindowRect().left, c.kind == 1 ? 85 : 146);
            if (c.kind == 1) {
                EXPECT_EQ(box.CancelButton().GetWindowRect(), Rect::FromSize(207, 110, 67, 45));
            }
            if (c.key == Key::None) plat::ui::TheDesktop().Click({140 + 207 + 10, 160 + 110 + 10});
            else plat::ui::TheDesktop().PressKey(c.key);
        });
        EXPECT_EQ(box.DoModal(), c.answer);
        EXPECT_TRUE(checked);
        // The answer destroys the copy's window but leaves the main window alone, even on Cancel.
        EXPECT_FALSE(box.IsWindow());
        EXPECT_TRUE(MainAlive());
    }
}

TEST_F(MessageBoxTest, HeadlessRunsAnswerFromTheScript) {
    MakeFrame();
    CMessageBox::SetAutoAnswer(true);
    // The answers are used up in order, one for each DoModal: the first box gets ok, the second
    // cancel.
    setenv("PDROME_ANSWERS", "ok,cancel", 1);
    plat::env::Reload();
    for (auto [answer, expected] : {std::pair{plat::BoxAnswer::Ok, plat::ui::IDOK},
                                    std::pair{plat::BoxAnswer::Cancel, plat::ui::IDCANCEL}}) {
        CMessageBox box(*context);
        box.SetText("sure?", MessageBoxKind::OkCancel, 1);
        EXPECT_EQ(box.DoModal(), expected);
    }
    unsetenv("PDROME_ANSWERS");
    plat::env::Reload();
}

TEST_F(MessageBoxTest, TextIsCutAndTracedAndDrawnOnTwoCentredLinesWithAShadow) {
    const std::string trace = titleDir + "/trace.txt";
    setenv("PDROME_TRACE", trace.c_str(), 1);
    plat::env::Reload();
    CMainFrame& f = MakeFrame();
    f.ShowMessageBox(std::string(200, 'a').c_str(), MessageBoxKind::Ok);
    // Of 200 bytes the box keeps 127, and the trace below shows the same cut text.
    EXPECT_EQ(std::string(Box().GetText()), std::string(127, 'a'));
    // Puts the first text away so that the frame's one box can take the second.
    Box().OnOK();
    f.ShowMessageBox("FIRST LINE\nSECOND", MessageBoxKind::Notice);
    plat::trace::Close();
    unsetenv("PDROME_TRACE");
    plat::env::Reload();
    std::string traced;
    ASSERT_TRUE(plat::ReadWholeFile(trace, traced));
    EXPECT_NE(traced.find("box\tcmb0\t\t" + std::string(127, 'a') + "\n"), std::string::npos);
    // The line break is traced as a backslash and an n, so one box stays one line of the trace.
    EXPECT_NE(traced.find("box\tcmb2\t\tFIRST LINE\\nSECOND\n"), std::string::npos);

    const plat::Surface& image = plat::ui::TheCompositor().Compose();
    // Adds the three colour channels, giving 0 for black up to 765 for white.
    auto sum = [](u32 c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
    // The bright text of the area (box at 140, 160), split at the middle of
    // its height into the two lines.
    struct Extent {
        // Starts inside out, so the first bright pixel sets both ends.
        int left = 640, right = 0;
    };
    int top = 480, bottom = 0, dark = 0;
    for (int y = 160 + 29; y < 160 + 91; ++y)
        for (int x = 140 + 26; x < 140 + 331; ++x) {
            const int v = sum(image.GetPixel(x, y));
            if (v < 40) ++dark;
            // Bright means a sum of at least 672, an average of 0xE0 per channel; the first pass
            // finds only the rows.
            if (v >= 3 * 0xE0) top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Also stops the test when nothing bright was drawn, as the difference is then 0 - 480.
    ASSERT_GE(bottom - top, 18);  // two lines of the 12-pixel font
    Extent upper, lower;
    for (int y = top; y <= bottom; ++y)
        for (int x = 140 + 26; x < 140 + 331; ++x) {
            if (sum(image.GetPixel(x, y)) < 3 * 0xE0) continue;
            Extent& e = y < (top + bottom) / 2 ? upper : lower;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
        }
    // Neither extent can be empty: the top row has a bright pixel and falls in the upper half, the
    // bottom row in the lower.
    for (const Extent& e : {upper, lower}) EXPECT_NEAR((e.left + e.right) / 2, 140 + 178, 3);
    // FIRST LINE is wider than SECOND, so this also proves the order of the lines.
    EXPECT_GT(upper.right - upper.left, lower.right - lower.left);
    EXPECT_GT(dark, 20);  // the black shadow
}

TEST_F(MessageBoxTest, TheLimitNoticesAskInAModalSkinnedBoxTracedOnceAndCloseOnOk) {
    const std::string trace = titleDir + "/limit-trace.txt";
    setenv("PDROME_TRACE", trace.c_str(), 1);
    plat::env::Reload();
    strings["PANEL_EVENT_LIMIT_PLAYCOUNT"] = "no more races today";
    LoadTexts();
    // Holds copies, because the modal box is gone by the time the test looks at them.
    struct Asked {
        std::string text, background;
        MessageBoxKind kind;
    };
    std::vector<Asked> asked;
    // Posts a single look at the active window. If that is no message box, or the frame's own one,
    // nothing is recorded and the count check fails.
    auto answerTheQuestion = [&] {
        plat::MainLoop().Post([&] {
            auto* box = dynamic_cast<CMessageBox*>(plat::ui::TheDesktop().GetActiveWindow());
            if (!box || box == &Box()) return;
            asked.push_back({box->GetText(), box->BackgroundPath(), box->GetKind()});
            box->SendCommand(plat::ui::IDOK);
        });
    };
    const struct {
        LobbyMessage type;
        std::vector<u8> payload;
        std::string text;
    } cases[] = {
        {LobbyMessage::PlayLimitNotice, {16}, "no more races today"},
        {LobbyMessage::ChannelLevelLimit, {1, 3, 0}, ""},  // a value without a text: an empty box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToInt(c.type));
        asked.clear();
        events.clear();
        MakeFrame();
        // Posted ahead of the packet, so that it is already waiting when the modal box starts its
        // loop.
        answerTheQuestion();
        manager.title->OnPacket(static_cast<u8>(ToInt(c.type)), c.payload.data(), static_cast<u32>(c.payload.size()));
        Pump();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, c.text);
        EXPECT_EQ(asked[0].kind, MessageBoxKind::Ok);
        EXPECT_EQ(asked[0].background, std::string(manager.resources->GetTitleDir()) + "\\bg_msgbox.bmp");
        // No system box; OK closes the client.
        for (const std::string& e : events) EXPECT_NE(e.rfind("box:", 0), 0u) << e;
        EXPECT_FALSE(MainAlive());
        frame.reset();
        plat::MainLoop().ResetQuit();
    }
    plat::trace::Close();
    unsetenv("PDROME_TRACE");
    plat::env::Reload();
    std::string traced, boxes;
    ASSERT_TRUE(plat::ReadWholeFile(trace, traced));
    std::istringstream lines(traced);
    // Searching back from position 0 matches only at the start of a line, so this keeps the box
    // lines alone and restores the line ends.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("box\t", 0) == 0) boxes += line + "\n";
    // Each box once, as the client's own box of kind 0.
    EXPECT_EQ(boxes, "box\tcmb0\t\tno more races today\nbox\tcmb0\t\t\n");
}

}  // namespace
