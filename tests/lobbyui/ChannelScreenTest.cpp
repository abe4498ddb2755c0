// The channel screen as a player uses it: joining a channel from the list
// (sorted or not), the user search, the stat bars of the current car,
// stepping through the owned cars, and quitting.
#include "ScreenTestEnv.h"

#include "lobbyui/CChannelScreen.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

class ChannelScreenTest : public ScreenTest {
protected:
    CChannelScreen& Screen() {
        if (!frame) {
            MakeScreens();
            frame->SetPage(Page::ChannelList);
        }
        return PageAs<CChannelScreen>(Page::ChannelList);
    }
    // Channels 0 to 2, named so that a sort by name reverses them.
    void FillChannels() {
        CChannelScreen& s = Screen();
        s.ClearChannels();
        const char* names[] = {"zulu", "mike", "alpha"};
        for (u8 c = 0; c < 3; ++c) {
            ChannelInfo info;
            info.channel = c;
            std::strcpy(info.name, names[c]);
            info.users = static_cast<u16>(c * 10 + 5);
            info.maximum = 300;
            info.maximumLevel = 21;
            Title().SetChannel(c, &info);
            s.AddChannel(info);
        }
    }
};

TEST_F(ChannelScreenTest, JoinNamesTheChannelOfTheRowEvenAfterASort) {
    FillChannels();
    CChannelScreen& s = Screen();
    EXPECT_EQ(s.ChannelList().GetItemText(1, 1), " 15/300");
    events.clear();
    // No row chosen: the join button sends nothing and plays nothing.
    Click(*s.GetDlgItem(CChannelScreen::kJoin));
    EXPECT_TRUE(network->sent.empty());
    EXPECT_TRUE(events.empty());

    // Sorted by name, the first row is "alpha", channel 2.
    s.ChannelList().OnColumnClick(0);
    ASSERT_EQ(s.ChannelList().GetItemText(0, 0), "alpha");
    DoubleClick(s.ChannelList(), RowPoint(s.ChannelList(), 0));
    // JoinChannelRequest: the channel and the current car's id (12).
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (std::pair<u8, std::vector<u8>>{5, {2, 12, 0}}));
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);

    // A click selects; the join button joins it; entering the page forgets it.
    plat::ui::TheDesktop().Click(RowPoint(s.ChannelList(), 2));
    Pump();
    Click(*s.GetDlgItem(CChannelScreen::kJoin));
    EXPECT_EQ(Sent().back(), (std::pair<u8, std::vector<u8>>{5, {0, 12, 0}}));
    plat::ui::TheDesktop().Click(RowPoint(s.ChannelList(), 1));
    Pump();
    frame->SetPage(Page::ChannelList);
    network->sent.clear();
    Click(*s.GetDlgItem(CChannelScreen::kJoin));
    EXPECT_TRUE(network->sent.empty());
}

TEST_F(ChannelScreenTest, EnterInTheFindEditSearchesAsTheButtonDoes) {
    CChannelScreen& s = Screen();
    // An empty edit sends nothing.
    Click(*s.GetDlgItem(CChannelScreen::kFind));
    EXPECT_TRUE(network->sent.empty());
    Click(s.FindEdit());
    Type("someone");
    Press(Key::Return);
    Click(*s.GetDlgItem(CChannelScreen::kFind));
    const std::pair<u8, std::vector<u8>> find{14, Str8("someone")};
    EXPECT_EQ(Sent(), (std::vector{find, find}));
    EXPECT_STREQ(s.FindText(), "someone");
    // Esc does nothing on the page.
    Press(Key::Escape);
    EXPECT_TRUE(s.IsWindowVisible());
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(ChannelScreenTest, StatBarsFollowTheCurrentCar) {
    CChannelScreen& s = Screen();
    struct Case {
        u32 maxSpeed;
        u8 performance;
        int speed, accel, handling;  // bar lengths in pixels
    };
    // 119-pixel frames: 130 to 170 km/h, and 16 steps.
    for (Case c : {Case{150000, 0xF8, 59, 111, 59}, Case{130000, 0x00, 0, 0, 0}, Case{170000, 0x10, 119, 7, 0},
                   Case{120000, 0x01, 0, 0, 7}, Case{200000, 0x00, 119, 0, 0}}) {
        Title().ownInfo->car.maxSpeed = c.maxSpeed;
        Title().ownInfo->car.performance = c.performance;
        s.UpdateStatBars();
        EXPECT_EQ(s.StatBarRight(0) - 493, c.speed) << c.maxSpeed;
        EXPECT_EQ(s.StatBarRight(1) - 493, c.accel) << c.maxSpeed;
        EXPECT_EQ(s.StatBarRight(2) - 493, c.handling) << c.maxSpeed;
    }
    // The speed bar as drawn: pink to x 551 for 150 km/h, then the background.
    Title().ownInfo->car.maxSpeed = 150000;
    s.UpdateStatBars();
    s.Invalidate(true);
    EXPECT_EQ(Pixel(551, 126), 0xF79CCEu);
    EXPECT_NE(Pixel(552, 126), 0xF79CCEu);
}

TEST_F(ChannelScreenTest, PreviousAndNextStepThroughTheOwnedCars) {
    CChannelScreen& s = Screen();
    auto current = [&] { return Title().ownInfo->car.carId; };
    struct Step {
        int button;
        u16 after;
    };
    // Cars 11, 12, 13 in entries 0 to 2, then empty entries; the current car is 12.
    for (Step st : {Step{CChannelScreen::kPreviousCar, 11}, Step{CChannelScreen::kPreviousCar, 11},
                    Step{CChannelScreen::kNextCar, 12}, Step{CChannelScreen::kNextCar, 13},
                    Step{CChannelScreen::kNextCar, 13}}) {
        Click(*s.GetDlgItem(st.button));
        EXPECT_EQ(current(), st.after);
    }
    EXPECT_EQ(Count("effect:lobby_cursor:lobby_cursor.wav"), 5u);
    // The last entry of the table has no next car.
    Title().ownedCars[99].carId = 40;
    Title().ownInfo->car = Title().ownedCars[99];
    Click(*s.GetDlgItem(CChannelScreen::kNextCar));
    EXPECT_EQ(current(), 40);
    EXPECT_TRUE(network->sent.empty());  // the car travels with the next join
}

TEST_F(ChannelScreenTest, QuitAsksAndOnlyOkCloses) {
    CChannelScreen& s = Screen();
    for (Key answer : {Key::Escape, Key::Return}) {
        plat::MainLoop().Post([answer] { plat::ui::TheDesktop().PressKey(answer); });
        Click(*s.GetDlgItem(CChannelScreen::kQuit));
        Pump();
        EXPECT_EQ(MainAlive(), answer == Key::Escape);
    }
}

}  // namespace
