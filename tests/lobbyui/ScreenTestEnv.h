#pragma once
// The lobby tests' world with the real screens and popups of the frame, a
// recording network device (every request's type and payload bytes), the
// title manager's lobby requests going to it, an own record, owned cars and
// a track list, and the texts the screens show. Input goes through the
// desktop, in 640 x 480 coordinates, as the null display hands it over.
#include "LobbyTestEnv.h"

#include "client/manager/CLobbyRequests.h"
#include "tests/client/ClientTestSupport.h"

#include "platform/Cp949.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Paint.h"

#include <cstring>

namespace lobbytest {

class ScreenTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        auto net = std::make_unique<RecordingNetwork>(owner);
        network = net.get();
        manager.network = std::move(net);
        for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"PD_FOOTBALL", "Soccer"}, {"PD_BATTLE", "Battle"}, {"PD_TEAM", "Team"}, {"PD_SINGLE", "Single"},
                 {"PD_GAMETYPE_NOITEM", "No items"}, {"PD_GAMETYPE_ITEM", "Items"},
                 {"PD_GAMETYPE_ITEM_DUNGBOMB", "Dung"}, {"PD_GAMETYPE_ITEM_MISSLE", "Missiles"},
                 {"PD_PASSWORD", "Locked"}, {"PD_NOPASSWORD", "Open"}, {"PANEL_ALREADY_EXPULTION_ROOM", "expelled"},
                 {"PANEL_IS_GAME_EXIT", "quit?"}, {"PANEL_FOUND_NOT_MAPLIST", "no tracks"}})
            strings[key] = text;
        for (int n = 1; n <= 19; ++n) strings["PD_ROOM_NAME_" + std::to_string(n)] = "room " + std::to_string(n);
        LoadTexts();
        // The own record and three owned cars (ids 11, 12, 13).
        auto* own = new PlayerInfo();
        std::strcpy(own->nickname, "tester");
        own->channel = 1;
        own->room = PlayerInfo::kRoomInLobby;
        own->level = 1;
        own->experience = 77;
        delete Title().ownInfo;
        Title().ownInfo = own;
        for (u16 i = 0; i < 3; ++i) Title().ownedCars[i].carId = static_cast<u16>(11 + i);
        own->car = Title().ownedCars[1];
        for (int l = 0; l < CTitleManager::kLevels; ++l) Title().experienceTable[l] = kThresholds[l];
    }

    CMainFrame& MakeScreens() {
        CMainFrame& f = MakeFrame();
        TitleServices s = Title().Services();
        s.roomRequests = &lobbyRequests;
        s.isExpelled = [this](u8 c, u16 r, u32 serial) { return expelled && c == 1 && r == 4 && serial == 99; };
        Title().SetServices(s);
        return f;
    }

    CTitleManager& Title() { return *manager.title; }
    template <class D>
    D& PageAs(Page p) { return *static_cast<D*>(frame->GetPage(p)); }
    template <class D>
    D& PopupAs(Popup p) { return *static_cast<D*>(frame->GetPopup(p)); }

    // A click on the middle of a control, as the player's mouse gives it.
    void Click(plat::ui::Window& w) {
        plat::ui::TheDesktop().Click(Centre(w));
        Pump();
    }
    void DoubleClick(plat::ui::Window& w, plat::Point at) {
        plat::ui::TheDesktop().DoubleClick(at);
        Pump();
    }
    static plat::Point Centre(plat::ui::Window& w) {
        const plat::Rect r = w.WindowRectOnScreen();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The middle of a list row in desktop coordinates.
    static plat::Point RowPoint(plat::ui::ListView& list, int row) {
        plat::Rect r;
        list.GetItemRect(row, r, plat::ui::ItemRect::Bounds);
        const plat::Point o = list.ClientOrigin();
        return {o.x + 20, o.y + (r.top + r.bottom) / 2};
    }
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) plat::ui::TheDesktop().Char(static_cast<unsigned char>(*p));
        Pump();
    }
    // The composed frame's pixel (0x00RRGGBB).
    u32 Pixel(int x, int y) {
        const plat::Surface& s = plat::ui::TheCompositor().Compose();
        return s.GetPixel(x, y) & 0xFFFFFF;
    }

    // The requests sent, as (type, payload) pairs.
    std::vector<std::pair<u8, std::vector<u8>>> Sent() const {
        std::vector<std::pair<u8, std::vector<u8>>> out;
        for (const SentFrame& f : network->sent) out.emplace_back(f.type, f.payload);
        return out;
    }
    static std::vector<u8> Str8(const std::string& s) {
        std::vector<u8> v{static_cast<u8>(s.size())};
        v.insert(v.end(), s.begin(), s.end());
        return v;
    }

    static constexpr u32 kThresholds[CTitleManager::kLevels] = {
        0, 50, 105, 180, 305, 530, 930, 1610, 2710, 4410, 6935, 10590, 15615, 22490, 31640, 43590, 58940, 78370,
        102645, 132620, 169245, 213570};

    FakeOwner owner;
    RecordingNetwork* network = nullptr;
    CLobbyRequests lobbyRequests{manager};
    bool expelled = false;
};

}  // namespace lobbytest
