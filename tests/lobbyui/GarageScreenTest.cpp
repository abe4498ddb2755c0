// The garage as a player uses it: the owned cars by class, the colours, the
// parts shop and the parts rows, the requests they send and the answers
// that refresh them, and leaving with the selected car as the current one.
#include "CarScreensEnv.h"

#include "lobbyui/CChannelScreen.h"
#include "lobbyui/CGarageScreen.h"

#include <cstdio>

using namespace lobbytest;

namespace {

class GarageTest : public CarScreensTest {
protected:
    void SetUp() override {
        CarScreensTest::SetUp();
        // Cars 1, 2 and 0 of class C (0 has no parts shop), 3 of class B;
        // the current car is car 2, which owns the spoiler (not fitted).
        Own({{1, 0}, {2, 0}, {3, 2}, {0, 2}}, 1);
        GivePart(0, 1, true);
        GivePart(1, 1, false);
        GivePart(3, 1, true);
    }
    CGarageScreen& Garage() { return *static_cast<CGarageScreen*>(frame->GetPage(Page::Garage)); }
    void Enter() {
        frame->SetPage(Page::Garage);
        Pump();
    }
    plat::ui::Window& Button(int id) { return *Garage().GetDlgItem(id); }
    bool Wears(u8 id) {
        for (const KPartInfo& p : Garage().PreviewCar().parts)
            if (p.partId == id && (p.flags & 0x40)) return true;
        return false;
    }
    int VisibleRows() {
        int n = 0;
        for (int i = 0; i < 7; ++i) n += Garage().PartsRow(i).IsWindowVisible();
        return n;
    }
};

TEST_F(GarageTest, EnteringShowsTheCurrentCarOfItsClassWithItsShopAndItsParts) {
    Enter();
    CGarageScreen& g = Garage();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.ClassButton(k).IsWindowVisible(), k <= 1) << k;
    EXPECT_EQ(g.SelectedClass(), 0);
    ASSERT_EQ(g.ClassCarCount(), 3);
    EXPECT_EQ(g.ClassCar(0)->carId, 1);
    EXPECT_EQ(g.ClassCar(1)->carId, 2);
    EXPECT_EQ(g.ClassCar(2)->carId, 0);
    EXPECT_EQ(g.SelectedCar(), 1);
    EXPECT_TRUE(g.CarButton(1).IsSelected());
    EXPECT_FALSE(g.CarButton(3).IsWindowVisible());
    ASSERT_NE(g.Preview().Pack(), nullptr);
    EXPECT_STREQ(g.Preview().Pack()->BaseName(), "car02.nri");
    // Car 2's file has the spoiler (owned) and the light: the light is for sale.
    ASSERT_EQ(g.ShopCount(), 1);
    EXPECT_EQ(g.ShopPart(0)->partId, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.ShopButton(i).IsWindowVisible(), i == 0) << i;
    EXPECT_EQ(g.OwnedPartsCount(), 1);
    EXPECT_EQ(VisibleRows(), 1);
    EXPECT_EQ(g.PartsRow(0).Part()->partId, 1);
    // Five colours, four to a page; none selected.
    EXPECT_EQ(g.SelectedColour(), -1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(g.Swatch(i).IsWindowVisible()) << i;
    events.clear();
    ClickOn(Button(CGarageScreen::kNextColourPage));
    EXPECT_TRUE(g.Swatch(0).IsWindowVisible());
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(g.Swatch(i).IsWindowVisible()) << i;
    ClickOn(Button(CGarageScreen::kNextColourPage));
    EXPECT_EQ(g.ColourPage(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_cursor:lobby_cursor.wav",
                                                "effect:lobby_cancle:lobby_cancle.wav"}));
    // Car 0 has no parts shop; its own parts are still listed.
    ClickOn(g.CarButton(2));
    EXPECT_EQ(g.ShopCount(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(g.ShopButton(i).IsWindowVisible()) << i;
    EXPECT_EQ(VisibleRows(), 1);
    EXPECT_EQ(g.PartsRow(0).Part()->partId, 1);
}

TEST_F(GarageTest, AStatBarNeverLeavesItsFrame) {
    // Car 5 goes 180 km/h, past the 170 that fills the top-speed bar of
    // (296, 57)-(416, 61); car 1, slowed to 120, below the 130 of an empty one.
    Own({{5, 0}, {1, 0}}, 0);
    title().ownedCars[1].maxSpeed = 120000;
    Enter();
    CGarageScreen& g = Garage();
    ASSERT_EQ(g.ClassCar(g.SelectedCar())->carId, 5);
    EXPECT_EQ(g.Bar(0).left, 296);
    EXPECT_EQ(g.Bar(0).right, 416);
    ClickOn(g.ClassButton(0));
    ClickOn(g.CarButton(0));
    ASSERT_EQ(g.ClassCar(g.SelectedCar())->carId, 1);
    EXPECT_EQ(g.Bar(0).right, 296);
}

TEST_F(GarageTest, TheDemoPlayersCarsShowTheirSpeedAndPartsForSale) {
    // What the scripted lobby's world gives: cars 1 and 2, car 1's spoiler
    // and wheel, car 2's light.
    Own({{1, 0}, {2, 0}}, 0);
    GivePart(0, 1, false);
    GivePart(0, 2, false);
    GivePart(1, 3, false);
    Enter();
    CGarageScreen& g = Garage();
    for (int car = 0; car < 2; ++car) {
        ClickOn(g.CarButton(car));
        SCOPED_TRACE(g.ClassCar(g.SelectedCar())->carId);
        EXPECT_GT(g.Bar(0).right, g.Bar(0).left);
        ASSERT_GE(g.ShopCount(), 1);
        EXPECT_TRUE(g.ShopButton(0).IsWindowVisible());
    }
}

TEST_F(GarageTest, TheCurrentCarBeyondTheFirstFiveIsSelectedWithoutAHighlightedButton) {
    Own({{0, 0}, {1, 0}, {2, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, 6);
    Enter();
    CGarageScreen& g = Garage();
    EXPECT_EQ(g.SelectedCar(), 6);
    EXPECT_EQ(g.CarPage(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(g.CarButton(i).IsSelected()) << i;
    EXPECT_STREQ(g.Preview().Pack()->BaseName(), "car09.nri");
}

TEST_F(GarageTest, AColourAndAShopPartAreBoughtWithTheirRequestsAndTheAnswersRefresh) {
    Enter();
    CGarageScreen& g = Garage();
    own().money = 0;  // the garage checks no money: the server decides
    // A shop part tried on the preview, then a colour: the part comes off.
    ClickOn(g.ShopButton(0));
    EXPECT_TRUE(Wears(3));
    ClickOn(g.Swatch(1));
    EXPECT_EQ(g.SelectedColour(), 1);
    EXPECT_EQ(g.SelectedShopPart(), -1);
    EXPECT_FALSE(Wears(3));

    ClickAnswering(Button(CGarageScreen::kBuy), plat::ui::IDOK);
    char expected[200];
    std::snprintf(expected, sizeof expected, "%s :     %s\n%s : %10u PD\n%s : %10u PD\n\n%s\n", Text("PD_CODE").c_str(),
                  Text("PD_COLR_CHANGE").c_str(), Text("PD_PRICE").c_str(),
                  static_cast<unsigned>(std::stoul(Text("PD_COLOR_CHANGE_COST"))), Text("PD_USER_MONEY").c_str(), 0u,
                  Text("PD_CHANGE_CARCOLOR").c_str());
    ASSERT_EQ(modalTexts.size(), 1u);
    EXPECT_EQ(modalTexts[0], std::string(expected).substr(0, 127));
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::ChangeColorRequest), 2, 0, 1}));
    EXPECT_TRUE(g.IsWindowEnabled());
    Receive(LobbyMessage::ChangeColorResult, {0, 100, 0, 0, 0, 2, 0, 1});
    EXPECT_EQ(title().ownedCars[1].classColour & 0x0F, 1);
    EXPECT_EQ(own().car.classColour & 0x0F, 1);
    EXPECT_EQ(g.SelectedColour(), -1);

    // A shop part: the colour selection goes, the box offers the part.
    ClickOn(g.Swatch(2));
    ClickOn(g.ShopButton(0));
    EXPECT_EQ(g.SelectedColour(), -1);
    modalTexts.clear();
    ClickAnswering(Button(CGarageScreen::kBuy), plat::ui::IDCANCEL);
    ASSERT_EQ(modalTexts.size(), 1u);
    EXPECT_NE(modalTexts[0].find(Text("PART_LIGHT_01")), std::string::npos);
    EXPECT_TRUE(NothingSent());
    ClickAnswering(Button(CGarageScreen::kBuy), plat::ui::IDOK);
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::BuyPartRequest), 2, 0, 3}));
    Receive(LobbyMessage::BuyPartResult, {0, 0, 0, 0, 0, 2, 0, 3, 0, 0});
    EXPECT_TRUE(title().HasPart(2, 3));
    EXPECT_EQ(g.ShopCount(), 0);
    EXPECT_EQ(g.OwnedPartsCount(), 2);
    EXPECT_EQ(VisibleRows(), 2);
    EXPECT_FALSE(Wears(3));  // bought, not fitted
}

TEST_F(GarageTest, TheRowsActOnTheRefreshedCarsAfterAnEquipAnswer) {
    Enter();
    CGarageScreen& g = Garage();
    ClickOn(g.PartsRow(0), {20, 10});
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::EquipPartsRequest), 2, 0, 1, 0}));
    // The answer refills the class cars the rows pointed into.
    Receive(LobbyMessage::EquipPartsResult, {0, 2, 0, 1, 0});
    ASSERT_EQ(VisibleRows(), 1);
    EXPECT_TRUE(g.PartsRow(0).Equipped());
    const KPartInfo* part = g.PartsRow(0).Part();
    const KCarInfo* car = g.ClassCar(g.SelectedCar());
    EXPECT_TRUE(part >= car->parts && part < car->parts + KCarInfo::kPartSlots);
    ClickOn(g.PartsRow(0), {20, 10});
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::EquipPartsRequest), 2, 0, 255, 1, 1}));
}

TEST_F(GarageTest, LeavingMakesTheSelectedCarTheCurrentCar) {
    Enter();
    ClickOn(Garage().CarButton(0));
    ClickOn(Button(CGarageScreen::kExit));
    EXPECT_EQ(frame->CurrentPage(), Page::ChannelList);
    EXPECT_EQ(own().currentCarId, 1);
    EXPECT_EQ(own().car.carId, 1);
    EXPECT_TRUE(own().car.parts[0].partId == 1 && (own().car.parts[0].flags & 0x40));
    ASSERT_NE(title().ownCarSprite, nullptr);
    EXPECT_STREQ(title().ownCarSprite->BaseName(), "car01.nri");
    // The channel page shows it.
    EXPECT_EQ(static_cast<CChannelScreen*>(frame->GetPage(Page::ChannelList))->Preview().Pack(), title().ownCarSprite);
    EXPECT_TRUE(NothingSent());  // the next channel join carries it
}

TEST_F(GarageTest, ACurrentCarThatIsNotOwnedLeavesNothingSelectedAndNothingToBuy) {
    own().currentCarId = 999;
    Enter();
    CGarageScreen& g = Garage();
    EXPECT_EQ(g.SelectedCar(), -1);
    EXPECT_EQ(g.Preview().Pack(), nullptr);
    EXPECT_EQ(g.ShopCount(), 0);
    EXPECT_EQ(VisibleRows(), 0);
    ClickOn(g.ShopButton(0));
    ClickAnswering(Button(CGarageScreen::kBuy), plat::ui::IDOK);
    EXPECT_TRUE(modalTexts.empty());
    EXPECT_TRUE(NothingSent());
    ClickOn(Button(CGarageScreen::kExit));
    EXPECT_EQ(frame->CurrentPage(), Page::ChannelList);
    EXPECT_EQ(own().currentCarId, 999);
}

}  // namespace
