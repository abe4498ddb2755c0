// The car-list popup as a player uses it from the channel list and the game
// room: the owned classes' tabs, the rows and the preview, and what OK does
// on each page.
#include "CarScreensEnv.h"

#include "lobbyui/CCarListPopup.h"
#include "lobbyui/CChannelScreen.h"

using namespace lobbytest;

namespace {

class CarListTest : public CarScreensTest {
protected:
    void SetUp() override {
        CarScreensTest::SetUp();
        // Car 1 twice (colours 0 and 4), car 2 (the current car), car 3 of class B.
        Own({{1, 0}, {2, 1}, {3, 2}, {1, 4}}, 1);
    }
    CCarListPopup& Popup() { return *static_cast<CCarListPopup*>(frame->GetPopup(::Popup::CarList)); }
    void Open(Page on) {
        frame->SetPage(on);
        frame->ShowPopup(PopupNumber::CarList);
        Pump();
    }
    void ClickRow(int row) {
        plat::Rect r;
        ASSERT_TRUE(Popup().List().GetItemRect(row, r, plat::ui::ItemRect::Bounds));
        ClickOn(Popup().List(), {r.left + 5, r.top + 3});
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Popup().List().GetItemCount(); ++i) rows.push_back(Popup().List().GetItemText(i, 0));
        return rows;
    }
    plat::ui::Window& Ok() { return *Popup().GetDlgItem(CCarListPopup::kOk); }
};

TEST_F(CarListTest, OpeningShowsTheOwnedClassesAndHighlightsTheCurrentCar) {
    Open(Page::ChannelList);
    CCarListPopup& p = Popup();
    EXPECT_TRUE(p.IsWindowVisible());
    EXPECT_EQ(frame->OverlayDialog(), &p);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.Tab(k).IsWindowVisible(), k <= 1) << k;
    EXPECT_EQ(p.SelectedClass(), 0);
    EXPECT_TRUE(p.Tab(0).IsSelected());
    const std::string car1 = Text("CAR_NAME_01"), car2 = Text("CAR_NAME_02");
    EXPECT_EQ(Rows(), (std::vector<std::string>{car1, car2, car1}));
    EXPECT_EQ(p.HighlightedRow(), 1);
    EXPECT_EQ(p.PreviewedCar(), &title().ownedCars[1]);
    ASSERT_NE(p.Preview().Pack(), nullptr);
    EXPECT_STREQ(p.Preview().Pack()->BaseName(), "car02.nri");

    // The selected class's tab only sounds.
    events.clear();
    ClickOn(p.Tab(0));
    EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_ok:lobby_ok.wav"}));
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(p.HighlightedRow(), 1);
    // Another tab lists its class with its first car highlighted.
    ClickOn(p.Tab(1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{Text("CAR_NAME_03")}));
    EXPECT_EQ(p.HighlightedRow(), 0);
    EXPECT_EQ(p.PreviewedCar(), &title().ownedCars[2]);
    // Rows of one name stay two cars: the row clicked is the car shown.
    ClickOn(p.Tab(0));
    ClickRow(2);
    EXPECT_EQ(p.PreviewedCar(), &title().ownedCars[3]);
    ClickRow(0);
    EXPECT_EQ(p.PreviewedCar(), &title().ownedCars[0]);

    // Cancel closes it, with the cancel sound from its file.
    events.clear();
    ClickOn(*p.GetDlgItem(CCarListPopup::kCancel));
    EXPECT_FALSE(p.IsWindowVisible());
    EXPECT_EQ(frame->OverlayDialog(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_cancel:lobby_cancle.wav"}));
    EXPECT_EQ(own().currentCarId, 2);
}

TEST_F(CarListTest, OkInTheGameRoomAsksForTheHighlightedCarOnly) {
    Open(Page::GameRoom);
    ClickRow(2);
    ClickOn(Ok());
    // The second car 1, in its colour: one request, not one per car of that name.
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::SelectCarRequest), 1, 0, 4}));
    EXPECT_TRUE(NothingSent());
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(own().currentCarId, 2);  // the answer changes it
}

TEST_F(CarListTest, OkOnTheChannelListMakesTheCarCurrentAtOnceAndElsewhereOnlyCloses) {
    Open(Page::Lobby);
    ClickRow(0);
    ClickOn(Ok());
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(own().currentCarId, 2);

    Open(Page::ChannelList);
    ClickRow(2);
    ClickOn(Ok());
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(own().currentCarId, 1);
    EXPECT_EQ(own().car.classColour & 0x0F, 4);
    auto* channel = static_cast<CChannelScreen*>(frame->GetPage(Page::ChannelList));
    ASSERT_NE(title().ownCarSprite, nullptr);
    EXPECT_EQ(channel->Preview().Pack(), title().ownCarSprite);
    EXPECT_STREQ(title().ownCarSprite->BaseName(), "car01.nri");
    EXPECT_TRUE(NothingSent());  // the next channel join carries it
}

TEST_F(CarListTest, WithoutAnOwnedCurrentCarNothingIsShownAndOkChangesNothing) {
    own().currentCarId = 999;
    own().car = KCarInfo();
    Open(Page::ChannelList);
    EXPECT_EQ(Popup().PreviewedCar(), nullptr);
    EXPECT_EQ(Popup().HighlightedRow(), -1);
    ClickOn(Ok());
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(own().currentCarId, 999);
    EXPECT_EQ(own().car.carId, 65535);
}

}  // namespace
