// The first-car page as a new player uses it: the five starter cars, the
// swatches, the confirmation and its request, the answers of the lobby.
#include "CarScreensEnv.h"

#include "engine/resources/KResourceManager.h"
#include "lobbyui/CFirstCarScreen.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"

using namespace lobbytest;

namespace {

class FirstCarTest : public CarScreensTest {
protected:
    CFirstCarScreen& Screen() { return *static_cast<CFirstCarScreen*>(frame->GetPage(Page::FirstCar)); }
    void Enter() {
        frame->SetPage(Page::FirstCar);
        Pump();
    }
};

TEST_F(FirstCarTest, EnteringShowsTheFiveStarterCarsWithCarZeroAndColourZeroChosen) {
    Enter();
    CFirstCarScreen& s = Screen();
    EXPECT_TRUE(s.IsWindowVisible());
    for (int i = 0; i < CFirstCarScreen::kCars; ++i) {
        EXPECT_TRUE(s.CarButton(i).IsWindowVisible()) << i;
        EXPECT_EQ(s.CarButton(i).Label(), Text(info().FindCar(static_cast<u16>(i))->nameKey)) << i;
        EXPECT_EQ(s.CarButton(i).IsSelected(), i == 0) << i;
        EXPECT_EQ(s.Swatch(i).IsSelected(), i == 0) << i;
    }
    EXPECT_EQ(s.Selection(), 0);
    EXPECT_EQ(s.Colour(), 0);
    EXPECT_EQ(s.GetSelectedCar(), 0);
    ASSERT_NE(s.Preview().Pack(), nullptr);
    EXPECT_STREQ(s.Preview().Pack()->BaseName(), "car00.nri");
    // Car 0 of the tree: 134000 (4000 of 40000 over 120 pixels), acceleration
    // 2 of 16, handling 3 of 16 of 120 pixels (22.5, truncated).
    EXPECT_EQ(s.StatBar(0).right - s.StatBar(0).left, 12);
    EXPECT_EQ(s.StatBar(1).right - s.StatBar(1).left, 15);
    EXPECT_EQ(s.StatBar(2).right - s.StatBar(2).left, 22);
    // Each swatch shows entry 70 of its palette of the car's set.
    KPaletteSet set;
    ASSERT_TRUE(set.Load((treeDir() + "/data/local/austr/spr/car00.pal").c_str()));
    for (int i = 0; i < CFirstCarScreen::kCars; ++i) {
        const u8* rgb = set.Palette(i) + 210;
        EXPECT_EQ(s.Swatch(i).m_crFill, static_cast<u32>(rgb[0] << 16 | rgb[1] << 8 | rgb[2])) << i;
    }
}

TEST_F(FirstCarTest, ConfirmingSendsTheChosenCarAndColourWithTheScreenDisabledUntilTheAnswer) {
    Enter();
    CFirstCarScreen& s = Screen();
    ClickOn(s.CarButton(2));
    ClickOn(s.Swatch(3));
    EXPECT_EQ(s.Selection(), 2);
    EXPECT_EQ(s.Colour(), 3);
    // Pressing the chosen car again reloads nothing and sets colour 0 again.
    const KSprite* pack = s.Preview().Pack();
    ClickOn(s.CarButton(2));
    EXPECT_EQ(s.Preview().Pack(), pack);
    EXPECT_EQ(s.Colour(), 0);
    ClickOn(s.Swatch(3));

    auto* confirm = s.GetDlgItem(CFirstCarScreen::kConfirm);
    ASSERT_NE(confirm, nullptr);
    events.clear();
    ClickAnswering(*confirm, plat::ui::IDCANCEL);
    ASSERT_EQ(modalTexts.size(), 1u);
    EXPECT_EQ(modalTexts[0], Text("PANEL_CAR_CONFIRM"));
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(s.IsWindowEnabled());
    EXPECT_EQ(Count("effect:lobby_cancle:lobby_cancle.wav"), 1u);

    ClickAnswering(*confirm, plat::ui::IDOK);
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::ChooseFirstCarRequest), 2, 0, 3}));
    EXPECT_FALSE(s.IsWindowEnabled());
    EXPECT_EQ(Count("effect:lobby_car:lobby_car.wav"), 1u);

    // A refusal makes the screen usable again.
    Receive(LobbyMessage::ChooseFirstCarResult, {5});
    EXPECT_TRUE(s.IsWindowEnabled());
    EXPECT_EQ(title().ownedCarCount, 0);

    // Success: the chosen car in its colour is the first owned car and the
    // current one, and the login chain starts again at the car list.
    ClickAnswering(*confirm, plat::ui::IDOK);
    EXPECT_EQ(Sent()[0], ToInt(LobbyRequest::ChooseFirstCarRequest));
    Receive(LobbyMessage::ChooseFirstCarResult, {0});
    EXPECT_EQ(title().ownedCarCount, 1);
    EXPECT_EQ(title().ownedCars[0].carId, 2);
    EXPECT_EQ(title().ownedCars[0].classColour & 0x0F, 3);
    EXPECT_EQ(own().currentCarId, 2);
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::CarListRequest)}));
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::EnterChannelListRequest)}));
}

// Car information of the tree's cars 1 to 4 only.
class FirstCarWithoutCarZeroTest : public FirstCarTest {
protected:
    void SetUp() override {
        KInfoDatabase all;
        KResourceManager resources;
        resources.SetBaseDir((treeDir() + "/data").c_str());
        ASSERT_TRUE(all.LoadCarInfo("CarInfo.cri", &resources));
        std::vector<fixtures::CarRecord> cars;
        for (u16 id = 1; id <= 4; ++id) {
            const KCarInfo& c = *all.FindCar(id);
            fixtures::CarRecord r;
            r.carId = id;
            r.nameKey = c.nameKey;
            r.descriptionKey = c.descriptionKey;
            r.spriteFile = c.spriteFile;
            r.maxSpeed = c.maxSpeed;
            r.performance = c.performance;
            r.classColour = c.classColour;
            cars.push_back(r);
        }
        ASSERT_TRUE(fixtures::WriteFile(treeDir() + "/data/local/austr/info/NoCarZero.cri", fixtures::CarInfoFile(cars)));
        carInfoFile = "NoCarZero.cri";
        FirstCarTest::SetUp();
    }
};

TEST_F(FirstCarWithoutCarZeroTest, AStarterCarWithoutItsRecordHasNoButton) {
    Enter();
    CFirstCarScreen& s = Screen();
    EXPECT_FALSE(s.CarButton(0).IsWindowVisible());
    for (int i = 1; i < CFirstCarScreen::kCars; ++i) EXPECT_TRUE(s.CarButton(i).IsWindowVisible()) << i;
    // The first starter car there is, is chosen.
    EXPECT_EQ(s.Selection(), 1);
    EXPECT_EQ(s.GetSelectedCar(), 1);
    EXPECT_STREQ(s.Preview().Pack()->BaseName(), "car01.nri");
}

}  // namespace
