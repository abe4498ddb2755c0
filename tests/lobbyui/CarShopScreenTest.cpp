// The car shop as a player uses it: the catalogue by class and page, the
// parts tried on the preview, the purchase's checks, its request and answer.
#include "CarScreensEnv.h"

#include "lobbyui/CCarShopScreen.h"
#include "lobbyui/CWebShopPopup.h"

#include <cstdio>

using namespace lobbytest;

namespace {

class CarShopTest : public CarScreensTest {
protected:
    void SetUp() override {
        CarScreensTest::SetUp();
        Own({{1, 0}, {2, 1}}, 0);
    }
    CCarShopScreen& Shop() { return *static_cast<CCarShopScreen*>(frame->GetPage(Page::CarShop)); }
    void Enter() {
        frame->SetPage(Page::CarShop);
        Pump();
    }
    plat::ui::Window& Button(int id) { return *Shop().GetDlgItem(id); }
    std::vector<u16> CatalogueIds() {
        std::vector<u16> ids;
        for (int i = 0; i < Shop().CatalogueCount(); ++i) ids.push_back(Shop().Catalogue(i)->carId);
        return ids;
    }
    // Selects the class and the car of the catalogue with that id.
    void Choose(int classIndex, u16 carId) {
        if (Shop().SelectedClass() != classIndex) ClickOn(Shop().ClassButton(classIndex));
        for (int i = 0; i < Shop().CatalogueCount(); ++i)
            if (Shop().Catalogue(i)->carId == carId) {
                while (Shop().CarPage() < i / 5) ClickOn(Button(CCarShopScreen::kNextCarPage));
                while (Shop().CarPage() > i / 5) ClickOn(Button(CCarShopScreen::kPrevCarPage));
                ClickOn(Shop().CarButton(i % 5));
                return;
            }
        ADD_FAILURE() << "car " << carId << " is not in the catalogue";
    }
};

TEST_F(CarShopTest, AStatBarNeverLeavesItsFrame) {
    Enter();
    // Car 5 goes 180 km/h, past the 170 that fills the top-speed bar of
    // (294, 96)-(414, 100).
    Choose(3, 5);
    ASSERT_EQ(Shop().Catalogue(Shop().SelectedCar())->carId, 5);
    EXPECT_EQ(Shop().Bar(0).left, 294);
    EXPECT_EQ(Shop().Bar(0).right, 414);
    // Acceleration 5 and handling 6 of 16 over 120 pixels.
    EXPECT_EQ(Shop().Bar(1).right - Shop().Bar(1).left, 37);
    EXPECT_EQ(Shop().Bar(2).right - Shop().Bar(2).left, 45);
}

TEST_F(CarShopTest, TheCatalogueListsTheClassesBuyableCarsFiveToAPage) {
    Enter();
    CCarShopScreen& s = Shop();
    // The class of the current car; the owned cars (1, 2) and the car not
    // sold in the shop (0) are left out, in the car information's order.
    EXPECT_EQ(s.SelectedClass(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(s.ClassButton(k).IsWindowVisible()) << k;
    EXPECT_EQ(CatalogueIds(), (std::vector<u16>{6, 7, 8, 9, 10, 11}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(s.CarButton(i).IsWindowVisible()) << i;
        EXPECT_EQ(s.CarButton(i).Label(), Text(s.Catalogue(i)->nameKey)) << i;
    }
    EXPECT_EQ(s.SelectedCar(), 0);
    EXPECT_TRUE(s.CarButton(0).IsSelected());
    ASSERT_NE(s.Preview().Pack(), nullptr);
    EXPECT_STREQ(s.Preview().Pack()->BaseName(), "car06.nri");
    // A set of seven palettes gives five swatches, the first one selected.
    EXPECT_EQ(s.ColourCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(s.Swatch(i).IsWindowVisible()) << i;
        EXPECT_EQ(s.Swatch(i).IsSelected(), i == 0) << i;
    }

    // Paging: the second page has the sixth car; past the end the page stays
    // and the end's sound plays.
    events.clear();
    ClickOn(Button(CCarShopScreen::kNextCarPage));
    EXPECT_EQ(s.CarPage(), 1);
    EXPECT_TRUE(s.CarButton(0).IsWindowVisible());
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(s.CarButton(i).IsWindowVisible()) << i;
    ClickOn(Button(CCarShopScreen::kNextCarPage));
    EXPECT_EQ(s.CarPage(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_cursor:lobby_cursor.wav",
                                                "effect:lobby_cancle:lobby_cancle.wav"}));

    // Car 11 goes 150 km/h: 20000 of 40000 over 120 pixels is 60.
    ClickOn(s.CarButton(0));
    EXPECT_EQ(s.Catalogue(s.SelectedCar())->carId, 11);
    EXPECT_EQ(s.Bar(0).right - s.Bar(0).left, 60);

    // A class all of whose cars are owned shows no car, preview, colour or part.
    Own({{1, 0}, {3, 0}}, 0);
    ClickOn(s.ClassButton(1));
    EXPECT_EQ(s.CatalogueCount(), 0);
    EXPECT_EQ(s.SelectedCar(), -1);
    EXPECT_EQ(s.Preview().Pack(), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(s.CarButton(i).IsWindowVisible() || s.Swatch(i).IsWindowVisible()) << i;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.PartButton(i).IsWindowVisible()) << i;
    events.clear();
    ClickOn(Button(CCarShopScreen::kBuy));
    EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_ok:lobby_ok.wav"}));
    EXPECT_FALSE(Box().IsWindowVisible());
}

TEST_F(CarShopTest, PartsAreTriedOnThePreviewAndAnIncompatiblePartComesOff) {
    Enter();
    // Car 11's parts file holds the spoiler (1) and the decal (4), which
    // cannot be worn together; both are offered although the file's ids do
    // not start at 0.
    Choose(0, 11);
    CCarShopScreen& s = Shop();
    ASSERT_EQ(s.PartsCount(), 2);
    EXPECT_EQ(s.PartOfList(0)->partId, 1);
    EXPECT_EQ(s.PartOfList(1)->partId, 4);
    EXPECT_TRUE(s.PartButton(0).IsWindowVisible() && s.PartButton(1).IsWindowVisible());
    EXPECT_FALSE(s.PartButton(2).IsWindowVisible());
    auto wears = [&](u8 id) {
        for (const KPartInfo& p : s.PreviewCar().parts)
            if (p.partId == id && (p.flags & 0x40)) return true;
        return false;
    };
    ClickOn(s.PartButton(0));
    EXPECT_TRUE(wears(1));
    EXPECT_EQ(s.PartButton(0).m_bSelected, 1);
    ClickOn(s.PartButton(1));
    EXPECT_TRUE(wears(4));
    EXPECT_FALSE(wears(1));
    EXPECT_EQ(s.PartButton(0).m_bSelected, 0);
    EXPECT_EQ(s.PartButton(1).m_bSelected, 1);
    ClickOn(s.PartButton(1));
    EXPECT_FALSE(wears(4));
    EXPECT_EQ(s.PartButton(1).m_bSelected, 0);
    // Another car: nothing tried stays on, no part button stays selected.
    ClickOn(s.PartButton(0));
    Choose(0, 10);
    EXPECT_FALSE(wears(1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.PartButton(i).m_bSelected, 0) << i;
}

TEST_F(CarShopTest, BuyingChecksTheLevelTheMoneyAndTheCarCountBeforeItAsks) {
    // Car 12 is of class S for 20000 PD, car 3 of class B for 4000 PD, car 5
    // of class S sold through the web shop.
    struct Case {
        int classIndex;
        u16 car;
        u8 level;
        u32 money;
        int owned;
        const char* refusal;  // null: the confirmation is asked
    } cases[] = {
        {3, 12, 15, 99999, 2, "PANEL_WRONG_CAR_RANK"},
        {3, 12, 16, 99999, 2, nullptr},
        {3, 12, 16, 20000, 2, nullptr},  // money equal to the price is enough
        {3, 12, 16, 19999, 2, "PANEL_HAVE_NOT_MONEY"},
        {1, 3, 3, 99999, 2, "PANEL_WRONG_CAR_RANK"},
        {1, 3, 4, 99999, 2, nullptr},
        {3, 12, 16, 99999, 99, nullptr},
        // The table holds 100 cars: the 101st is refused here.
        {3, 12, 16, 99999, 100, "PANEL_CAR_FULL"},
        {3, 5, 15, 0, 2, "PANEL_WRONG_CAR_RANK"},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "car " << c.car << " level " << int(c.level) << " money " << c.money
                                        << " cars " << c.owned);
        own().level = c.level;
        own().money = c.money;
        title().ownedCarCount = c.owned;
        Choose(c.classIndex, c.car);
        modalTexts.clear();
        ClickAnswering(Button(CCarShopScreen::kBuy), plat::ui::IDCANCEL);
        if (c.refusal) {
            EXPECT_EQ(Notice(), Text(c.refusal));
            EXPECT_TRUE(modalTexts.empty());
            Box().SendCommand(plat::ui::IDOK);
            Pump();
        } else {
            EXPECT_EQ(Notice(), "");
            EXPECT_EQ(modalTexts.size(), 1u);
        }
        EXPECT_TRUE(NothingSent());
        EXPECT_TRUE(Shop().IsWindowEnabled());
        title().ownedCarCount = 2;
    }
    // A refusal is not shown, nor anything sent, while the frame's box shows.
    own().level = 15;
    Choose(3, 12);
    frame->ShowMessageBox("an earlier notice", MessageBoxKind::Notice);
    ClickOn(Button(CCarShopScreen::kBuy));
    EXPECT_EQ(Notice(), "an earlier notice");
    EXPECT_TRUE(NothingSent());
}

TEST_F(CarShopTest, ACarSoldForRealMoneyOpensTheWebShopWithoutPdButNotBelowItsClassLevel) {
    Enter();
    own().level = 16;
    own().money = 0;
    webShop.clear();  // no page for a browser to open here
    Choose(3, 5);
    int kind = CWebShopPopup::kNone;
    clock.Advance(1000);
    plat::MainLoop().Post([&] {
        auto* shop = dynamic_cast<CWebShopPopup*>(plat::ui::TheDesktop().GetActiveWindow());
        ASSERT_NE(shop, nullptr);
        kind = shop->GetKind();
        ClickOn(shop->CloseButton(), {30, 20});
    });
    plat::ui::TheDesktop().Click(Button(CCarShopScreen::kBuy).ClientToScreen({6, 6}));
    Pump();
    EXPECT_EQ(kind, CWebShopPopup::kCar);
    EXPECT_EQ(Notice(), "");
    // Closing it asks for the owned cars again; no purchase goes out.
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::CarListRequest)}));
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(Shop().IsWindowEnabled());
}

TEST_F(CarShopTest, OkSendsBuyCarRequestAndTheScreenWaitsDisabledForTheAnswer) {
    Enter();
    own().level = 16;
    own().money = 20000;
    Choose(3, 12);
    ClickOn(Shop().Swatch(2));
    ClickAnswering(Button(CCarShopScreen::kBuy), plat::ui::IDOK);
    char expected[160];
    std::snprintf(expected, sizeof expected, "%s : %s [S %s]\n%s : %10u PD\n%s : %10u PD\n\n%s.", Text("PD_CAR_NAME").c_str(),
                  Text("CAR_NAME_12").c_str(), Text("PD_CLASS").c_str(), Text("PD_PRICE").c_str(), 20000u,
                  Text("PD_USER_MONEY").c_str(), 20000u, Text("PD_SELECT_BUY").c_str());
    ASSERT_EQ(modalTexts.size(), 1u);
    EXPECT_EQ(modalTexts[0], expected);
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::BuyCarRequest), 12, 0, 2}));
    EXPECT_FALSE(Shop().IsWindowEnabled());

    // The answer: enabled again, the car owned in its colour, the class kept
    // and the car gone from the catalogue.
    Receive(LobbyMessage::BuyCarResult, {0, 0x20, 0, 0, 0, 12, 0, 2});
    EXPECT_TRUE(Shop().IsWindowEnabled());
    EXPECT_EQ(own().money, 0x20u);
    ASSERT_EQ(title().ownedCarCount, 3);
    EXPECT_EQ(title().ownedCars[2].carId, 12);
    EXPECT_EQ(title().ownedCars[2].classColour & 0x0F, 2);
    EXPECT_EQ(Shop().SelectedClass(), 3);
    EXPECT_EQ(CatalogueIds(), (std::vector<u16>{5}));

    // A refusal enables it too, with its text.
    own().money = 5000;
    Choose(1, 3);
    ClickAnswering(Button(CCarShopScreen::kBuy), plat::ui::IDOK);
    EXPECT_EQ(Sent(), (std::vector<u8>{ToInt(LobbyRequest::BuyCarRequest), 3, 0, 0}));
    EXPECT_FALSE(Shop().IsWindowEnabled());
    Receive(LobbyMessage::BuyCarResult, {6});
    EXPECT_TRUE(Shop().IsWindowEnabled());
    EXPECT_EQ(Notice(), Text("PANEL_HAVE_NOT_MONEY"));
    EXPECT_EQ(title().ownedCarCount, 3);
}

}  // namespace
