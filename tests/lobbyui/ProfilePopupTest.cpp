// The profile popup over the generated data tree: another player's car in
// that player's colour, the report button once three reports were sent, and
// the add-friend command handed to the friend manager.
#include "CarScreensEnv.h"

#include "client/services/FriendServices.h"
#include "lobbyui/CProfilePopup.h"
#include "lobbyui/CReportPopup.h"
#include "lobbyui/CarScreens.h"

#include <cstring>
#include <string>
#include <vector>

using namespace lobbytest;

namespace {

// A report popup after three reports of this run.
struct SpentReportPopup : CReportPopup {
    using CReportPopup::CReportPopup;
    int ReportCount() const override { return 3; }
};

struct PromptRecorder : IFriendManager {
    void Shutdown() override {}
    void SetInGame(bool) override {}
    int ProcessCommand(u32, std::uintptr_t, std::intptr_t) override { return 0; }
    bool PromptAddFriend(const char* name) override {
        names.emplace_back(name);
        return false;
    }
    std::vector<std::string> names;
};

class ProfilePopupTest : public CarScreensTest {
protected:
    CProfilePopup& Profile() { return *static_cast<CProfilePopup*>(frame->GetPopup(Popup::Profile)); }
    // Another player, as a profile answer gives it: car `carId` in colour
    // `colour`.
    PlayerInfo Other(const char* name, u16 carId, int colour) {
        PlayerInfo p;
        p.Zero();
        std::snprintf(p.nickname, sizeof p.nickname, "%s", name);
        p.car = *info().FindCar(carId);
        p.car.classColour = static_cast<u8>((p.car.classColour & 0xF0) | colour);
        return p;
    }
};

TEST_F(ProfilePopupTest, AnotherPlayersCarShowsInThatPlayersColour) {
    KPaletteSet set;
    ASSERT_TRUE(carscreens::LoadPaletteSet(*manager.resources, "car05.nri", set));
    for (int colour : {1, 3}) {
        SCOPED_TRACE(colour);
        const PlayerInfo bob = Other("bob", 5, colour);
        Profile().SetRequested(bob);
        Profile().Show(bob, false, false);
        const KSprite* car = Profile().PreviewSprite();
        ASSERT_NE(car, nullptr);
        EXPECT_STREQ(car->BaseName(), "car05.nri");
        // The archive's own palette is none of the set's: only a recolour
        // gives the set's palette of that colour.
        EXPECT_EQ(std::memcmp(car->Palette(), set.Palette(colour), 768), 0);
        Profile().SendCommand(CProfilePopup::kOk);
    }
}

TEST_F(ProfilePopupTest, AfterThreeReportsTheReportButtonSaysSoInAnOkBox) {
    LobbyDialogFactory dialogs = LobbyDialogs();
    dialogs.popup = [](Popup p, const LobbyContext& c) -> std::unique_ptr<CFrameDialog> {
        if (p == Popup::Report) return std::make_unique<SpentReportPopup>(c);
        return LobbyDialogs().popup(p, c);
    };
    MakeFrame(dialogs);
    TitleServices s = manager.TitleServicesOf();
    s.frame = frame.get();
    title().SetServices(s);
    strings["PANEL_112_NOT_NOTIFY"] = "You cannot report any more.";
    const PlayerInfo bob = Other("bob", 5, 0);
    Profile().SetRequested(bob);
    Profile().Show(bob, false, false);
    events.clear();
    Profile().SendCommand(CProfilePopup::kReport);
    // The box of every other report button: OK only, hidden by a page switch.
    ASSERT_TRUE(frame->IsMessageBoxShown());
    EXPECT_EQ(Box().GetKind(), MessageBoxKind::Ok);
    EXPECT_EQ(Notice(), "You cannot report any more.");
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 2u);
    EXPECT_TRUE(Profile().IsProfileShown());
}

TEST_F(ProfilePopupTest, AddFriendHandsTheNicknameToTheFriendManagerAndCloses) {
    PromptRecorder friends;
    session.friends = &friends;
    const PlayerInfo bob = Other("bob", 5, 0);
    Profile().SetRequested(bob);
    Profile().Show(bob, false, false);
    EXPECT_FALSE(Profile().Button(CProfilePopup::kAddFriend).IsWindowVisible());
    Profile().SendCommand(CProfilePopup::kAddFriend);
    EXPECT_EQ(friends.names, std::vector<std::string>{"bob"});
    EXPECT_FALSE(Profile().IsProfileShown());
    session.friends = nullptr;
}

}  // namespace
