// Arbitrary lobby frames through the title manager's dispatch, in every page
// the frame can show and with or without a completed login before them. The
// input is: a state byte (page, box shown, images present, answer, observer,
// login first), then frames of a type byte, a u16 length and that many bytes
// (cut at the end of the input), each handed over from a buffer of exactly
// its size.
#include "client/title/CTitleManager.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class Frame : public ITitleFrame {
public:
    u32 CurrentPage() const override { return page; }
    void SetPage(u32 p) override { page = p; }
    bool StartLoginTimeout() override { return true; }
    void StopLoginTimeout() override {}
    bool IsMessageBoxShown() const override { return boxShown; }
    void ShowMessageBox(const char* text, int) override {
        if (std::strlen(text) > 4096) std::abort();
    }
    void Close() override {}
    u32 page = 0;
    bool boxShown = false;
};

class Requests : public ITitleRequests {
public:
    void SendLoginRequest(const char* ticket, u8) override {
        if (std::strlen(ticket) >= CTitleManager::kTicketBytes) std::abort();
    }
    void SendChannelListRequest(u8, u8) override {}
    void SendRoomListRequest(u8, u16, u16) override {}
    void SendUserListRequest(u8, u16, u16, u16) override {}
    void SendPartsListRequest(u16) override {}
    void SendEmoticonListRequest(u16) override {}
    void SendToLobby(u8, const void*, std::size_t length) override {
        if (length > 4092) std::abort();
    }
};

class Screens : public ILobbyScreens {
public:
    void ChannelClearChannels() override {}
    void ChannelAddChannel(const ChannelInfo& c) override {
        if (c.channel >= CTitleManager::kChannels || strnlen(c.name, sizeof c.name) >= sizeof c.name) std::abort();
    }
    void LobbyClearRooms() override {}
    void LobbyClearUsers() override {}
    void ChannelRefreshCarPreview() override {}
    void LobbyRefreshCarPreview() override {}
    void ItemShopRefreshCarPreview() override {}
    void GameRoomRefreshCarPreview() override {}
    void GarageEnter(int) override {}
    void EmoticonShopEnter(int, int) override {}
};

struct World {
    KResourceManager resources;
    KStringTable strings;
    KInfoDatabase info;
    Frame frame;
    Requests requests;
    Screens screens;
    bool imagesExist = true;
    bool observer = false;
    bool answerYes = true;

    World() {
        std::string base = (std::filesystem::temp_directory_path() / "pd_fuzz_lobby_dispatch").string();
        std::string root = base + "/local/austr";
        plat::MakeDirectories(root + "/info");
        plat::MakeDirectories(root + "/map");
        auto car = [](std::uint16_t id, const char* sprite) {
            fixtures::CarRecord c;
            c.carId = id;
            c.spriteFile = sprite;
            c.classColour = 0x12;
            return c;
        };
        auto part = [](std::uint8_t id, std::uint8_t order) {
            fixtures::PartRecord p;
            p.partId = id;
            p.order = order;
            return p;
        };
        fixtures::WriteFile(root + "/info/CarInfo.cri", fixtures::CarInfoFile({car(1, "car01.nri"), car(2, "c")}));
        fixtures::WriteFile(root + "/info/car01.cri", fixtures::PartInfoFile({part(1, 3), part(2, 3), part(3, 1)}));
        fixtures::EmoticonSetRecord set;
        set.setId = 1;
        set.count = 3;
        for (std::uint16_t id : {1, 2, 3}) {
            fixtures::EmoticonRecord e;
            e.emoticonId = id;
            set.entries.push_back(e);
        }
        fixtures::WriteFile(root + "/info/EmotInfo.cre", fixtures::EmoticonInfoFile({set}));
        fixtures::WriteFile(root + "/info/stringtable.dat",
                            fixtures::StringTableText({{"PANEL_DB_ERROR", "db"}, {"K", std::string(150, 'k')}}));
        fixtures::WriteFile(root + "/map/maplist.dat", fixtures::MapListText({{1, "t", "K", "K", 0, "N"}}));
        resources.SetBaseDir(base.c_str());
        std::string infoDir = resources.GetInfoDir();
        strings.Load(infoDir + "\\stringtable.dat");
        info.LoadCarInfo("CarInfo.cri", &resources);
        info.LoadEmoticonInfo("EmotInfo.cre");
        plat::SetBoxAnswerer([this](const plat::BoxRecord&) {
            return answerYes ? plat::BoxAnswer::Yes : plat::BoxAnswer::No;
        });
    }

    TitleServices Services() {
        TitleServices s;
        s.frame = &frame;
        s.requests = &requests;
        s.screens = &screens;
        s.info = &info;
        s.strings = &strings;
        s.resources = &resources;
        s.acquireEmoticon = [this](const char* file, s32, u8) {
            if (std::strlen(file) > 12) std::abort();
            return imagesExist;
        };
        s.observer = [this] { return observer; };
        return s;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void Deliver(CTitleManager& title, u8 type, const u8* data, std::size_t size) {
    std::unique_ptr<u8[]> exact(new u8[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    if (!title.OnPacket(type, size ? exact.get() : nullptr, static_cast<u32>(size))) std::abort();
}

void CheckInvariants(const CTitleManager& t) {
    if (t.ownedCarCount < 0 || t.ownedCarCount > CTitleManager::kOwnedCars) std::abort();
    if (t.ownedEmoticonCount < 0 || t.ownedEmoticonCount > CTitleManager::kOwnedEmoticons) std::abort();
    if (t.ownedPartCount < 0 || t.ownedPartCount > CTitleManager::kOwnedCars * KCarInfo::kPartSlots) std::abort();
    if (t.channelCount > 255) std::abort();
    if (strnlen(t.LoginId(), CTitleManager::kLoginIdBytes) >= CTitleManager::kLoginIdBytes) std::abort();
    for (const auto& c : t.channels)
        if (strnlen(c.name, sizeof c.name) >= sizeof c.name) std::abort();
    if (strnlen(t.ownInfo->nickname, sizeof t.ownInfo->nickname) >= sizeof t.ownInfo->nickname) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 1) return 0;
    World& w = TheWorld();
    u8 state = data[0];
    w.frame.page = state % 10u;
    w.frame.boxShown = (state & 0x10) != 0;
    w.imagesExist = (state & 0x20) == 0;
    w.answerYes = (state & 0x40) == 0;
    w.observer = (state & 0x80) != 0;
    plat::ClearRecordedBoxes();

    // One title manager for every input (it is 5 MB): emptied of what the
    // last input left, then initialised as start-up does.
    static CTitleManager* title = [&w] {
        auto* t = new CTitleManager();
        t->SetServices(w.Services());
        t->SetLaunchValues("127.0.0.1", 1, "ticket");
        return t;
    }();
    title->ClearOwnedCars();
    title->ClearOwnedEmoticons();
    // The login's handlers fill a car's part slots from slot 0 on, so a car
    // whose slot 0 is empty holds no parts; emptying only the others keeps
    // the run fast (ClearOwnedParts empties all 25500 slots).
    for (auto& car : title->ownedCars)
        if (car.parts[0].partId != 255)
            for (auto& part : car.parts) part.Reset();
    title->ownedPartCount = 0;
    if (!title->Init(nullptr, nullptr)) std::abort();

    std::size_t pos = 1;
    // An odd state byte starts from a completed login: owned cars, parts,
    // emoticons and the own car chosen.
    if (state & 1) {
        const u8 login[] = {0, 2, 'i', 'd', 2, 'n', 'k', 'M', 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 1, 0};
        const u8 cars[] = {2, 0, 1, 0, 3, 0, 2, 0, 1, 0};
        const u8 parts[] = {0, 0, 2, 0, 1, 0, 3, 1, 0, 1, 0, 2, 0, 0};
        const u8 emots[] = {0, 0, 2, 0, 1, 0, 0, 0, 2, 0, 255, 0};
        Deliver(*title, 2, login, sizeof login);
        Deliver(*title, 52, cars, sizeof cars);
        Deliver(*title, 53, parts, sizeof parts);
        Deliver(*title, 65, emots, sizeof emots);
    }
    while (pos < size) {
        u8 type = data[pos++];
        std::size_t length = 0;
        if (pos < size) length = data[pos++];
        if (pos < size) length |= static_cast<std::size_t>(data[pos++]) << 8;
        if (length > size - pos) length = size - pos;
        Deliver(*title, type, data + pos, length);
        pos += length;
        CheckInvariants(*title);
    }
    return 0;
}
