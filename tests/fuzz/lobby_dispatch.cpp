// Arbitrary lobby frames through the title manager's dispatch, in every page
// the frame can show and with or without a completed login before them. The
// input is: a state byte (page, box shown, images present, answer, observer,
// login first), then frames of a type byte, a u16 length and that many bytes
// (cut at the end of the input), each handed over from a buffer of exactly
// its size.
// The same byte also places the player (channel list, lobby or a room), the
// client state, the room settings and whether the popups are shown; a type
// byte of 254 is followed by a u8 length and a typed chat line instead.
#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"
#include "tests/fixtures/FileWrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class Frame : public IMainFrame {
public:
    bool StartUITimer() override { return true; }
    void StopUITimer() override {}
    Page CurrentPage() const override { return static_cast<Page>(page); }
    // Keeps the page a handler moved to, so the later packets of the same input meet that page.
    // The next input overwrites it from its state byte.
    void SetPage(Page p) override { page = ToInt(p); }
    bool StartLoginTimeout() override { return true; }
    void StopLoginTimeout() override {}
    bool IsMessageBoxShown() const override { return boxShown; }
    // Only the text is measured. boxShown is left alone, so IsMessageBoxShown gives the state
    // byte's answer for the whole input, even after a handler has shown a box.
    void ShowMessageBox(const char* text, MessageBoxKind) override {
        if (std::strlen(text) > 4096) std::abort();
    }
    bool RunModalBox(const char* text) override {
        if (std::strlen(text) > 4096) std::abort();
        return true;
    }
    void Close() override {}
    u32 page = 0;
    bool boxShown = false;
};

class Requests : public ITitleRequests {
public:
    // No connection succeeds, so packets reach the title manager through Deliver alone.
    bool ConnectLobby(const char*, int) override { return false; }
    // The ticket must leave room for its terminator, hence >= and not >: a text of exactly
    // kTicketBytes characters already aborts.
    void SendLoginRequest(const char* ticket, u8) override {
        if (std::strlen(ticket) >= CTitleManager::kTicketBytes) std::abort();
    }
    void SendChannelListRequest(u8, u8) override {}
    void SendRoomListRequest(u8, u16, u16) override {}
    void SendUserListRequest(u8, u16, u16, u16) override {}
    void SendPartsListRequest(u16) override {}
    void SendEmoticonListRequest(u16) override {}
    // Bounds the length a handler asks to send; the payload itself is not read here.
    void SendToLobby(LobbyRequest, const void*, std::size_t length) override {
        if (length > 4092) std::abort();
    }
};

// A text handed out of the title manager is terminated within its field.
void CheckText(const char* text, std::size_t limit) {
    // The limit counts the terminator: with 21, a name of 20 characters passes and one of 21
    // aborts. strnlen stops at the limit, so the check itself does not read beyond the field.
    if (!text || strnlen(text, limit) >= limit) std::abort();
}

// Every view checks what the handlers hand it: slots, rooms and users inside
// their tables, texts terminated within their fields.
void CheckSlot(int slot, bool allowAll) {
    // A slot must index the room's slot table. The value -1 passes only where the caller sets
    // allowAll; other negative values abort in either case.
    if (slot >= CTitleManager::kRoomSlots || (slot < 0 && !(allowAll && slot == -1))) std::abort();
}
void CheckRoom(const RoomInfo& r) {
    if (r.number >= CTitleManager::kRooms) std::abort();
    CheckText(r.name, sizeof r.name);
}

// Shared by no other view: the channel number is checked as a table index, and the search text is
// fixed so that equal inputs take equal paths.
struct Channel final : IChannelView {
    void AddChannel(const ChannelInfo& c) override {
        if (c.channel >= CTitleManager::kChannels || strnlen(c.name, sizeof c.name) >= sizeof c.name) std::abort();
    }
    const char* FindText() override { return "finder"; }
};
struct Lobby final : ILobbyView {
    void AddRoomRow(const RoomInfo& r) override { CheckRoom(r); }
    void UpdateRoom(const RoomInfo& r) override { CheckRoom(r); }
    void RemoveRoomRow(u16 room) override {
        if (room >= CTitleManager::kRooms) std::abort();
    }
    void AddUser(const LobbyUserInfo& u) override {
        if (u.number >= CTitleManager::kUsers) std::abort();
        CheckText(u.name, sizeof u.name);
    }
    // Only a pointer arrives here, so the limit cannot come from sizeof and is written out: 20
    // characters and the terminator.
    void RemoveUser(const char* name) override { CheckText(name, 21); }
};
struct GameRoom final : IGameRoomView {
    // The one room callback that may be given -1 in place of a slot; the others below need a real
    // one.
    void RefreshPlayer(int slot) override { CheckSlot(slot, true); }
    void SetPlayer(const PlayerInfo& p, int) override {
        CheckSlot(p.number, false);
        CheckText(p.nickname, sizeof p.nickname);
    }
    void RemovePlayer(int slot, int) override { CheckSlot(slot, false); }
    void SetSlotState(int slot, int) override { CheckSlot(slot, false); }
};
// Fixed choices, so a handler that asks for the selection gets the same answer in every run.
struct FirstCar final : IFirstCarView {
    int SelectedCar() override { return 1; }
    int SelectedColour() override { return 3; }
};
struct ItemShop final : IItemShopView {
    // The slot indexes PlayerInfo's item slots, so both ends of the range are checked.
    void RefreshMyItems(int slot, int) override {
        if (slot < 0 || slot >= PlayerInfo::kItemSlots) std::abort();
    }
};
struct Chat final : IChatView {
    void AddLine(const char* text, bool) override { CheckText(text, 4096); }
    void AddTeamLine(const char* text, bool) override { CheckText(text, 4096); }
    // The own name has a tighter limit than the sender and the target: 20 characters against 23,
    // each with its terminator.
    void AddWhisperLine(const char* own, const char* sender, const char* target, const char* text) override {
        CheckText(text, 4096);
        CheckText(own, 21);
        CheckText(sender, 24);
        CheckText(target, 24);
    }
    void AddSystemLine(const char* text) override { CheckText(text, 4096); }
};
// The popups answer "shown" as the state byte says.
bool g_popupsShown = false;
struct Invitation final : IInvitationView {
    bool Shown() override { return g_popupsShown; }
    void Show(u16 room, const char* inviter, const char* message) override {
        if (room >= CTitleManager::kRooms) std::abort();
        CheckText(inviter, 24);
        CheckText(message, 48);
    }
};
struct InviteRefused final : IInviteRefusedView {
    bool Shown() override { return g_popupsShown; }
    void Show(const char* name, const char* message) override {
        CheckText(name, 24);
        CheckText(message, 52);
    }
};
struct KickVote final : IKickVoteView {
    bool Shown() override { return g_popupsShown; }
    void Show(const char* target, const char* reason) override {
        CheckText(target, 24);
        CheckText(reason, 48);
    }
};
struct InviteList final : IInviteListView {
    bool Shown() override { return g_popupsShown; }
    void SetUser(u16, const LobbyUserInfo& u) override { CheckText(u.name, sizeof u.name); }
};
struct Profile final : IProfileView {
    void Show(const PlayerInfo& p, bool, bool) override { CheckText(p.nickname, sizeof p.nickname); }
};

// Owns one object of each view. Register stores plain pointers to them in the title manager's
// table, so this object must live as long as the manager does; it is a member of the static World.
struct Views {
    Channel channel;
    Lobby lobby;
    GameRoom gameRoom;
    FirstCar firstCar;
    ItemShop itemShop;
    Chat chat;
    Invitation invitation;
    InviteRefused inviteRefused;
    KickVote kickVote;
    InviteList inviteList;
    Profile profile;
    void Register(LobbyViews& v) {
        v.channel = &channel;
        v.lobby = &lobby;
        v.gameRoom = &gameRoom;
        v.firstCar = &firstCar;
        v.itemShop = &itemShop;
        // The three chat windows share one object, so a line is held to the same limits whichever
        // page it is sent to.
        v.lobbyChat = v.gameRoomChat = v.itemShopChat = &chat;
        v.invitation = &invitation;
        v.inviteRefused = &inviteRefused;
        v.kickVote = &kickVote;
        v.inviteList = &inviteList;
        v.profile = &profile;
    }
};

class RoomRequests final : public IRoomRequests {
public:
    void SendJoinChannelRequest(u8, u16) override {}
    void SendLeaveChannelRequest() override {}
    void SendRoomDetailsRequest(u8, u16) override {}
    void SendSelectMapRequest(u8, u16, u16) override {}
    void SendChatRequest(u8, const char* text) override { CheckText(text, 4096); }
    void SendWhisperRequest(const char* target, const char* text) override {
        CheckText(target, 64);
        CheckText(text, 4096);
    }
    void SendPlayerStateRequest(u8) override {}
    void SendCarListRequest() override {}
    void SendEnterChannelListRequest() override {}
};

// Stands for the client around the title manager. Apart from SetState it keeps nothing: an
// expelled room is range-checked and dropped, and the isExpelled service answers by its own fixed
// rule.
class LobbyClient final : public ILobbyClient {
public:
    void SetGameServer(const char* host, u32) override { CheckText(host, 32); }
    bool ConnectGameServer() override { return connects; }
    void CloseGame() override {}
    // The new state is written to the same CClientManager that the title manager uses as its
    // session, so later packets see the change. The pointer is null until World::Services sets it.
    void SetState(ClientState state) override {
        if (ToInt(state) > 2) std::abort();
        if (manager) manager->state = state;
    }
    void RestoreFullScreen() override {}
    void ShowMainWindow() override {}
    bool ChatBlocked() override { return false; }
    void StartChatBlock(u32) override {}
    void PlayEffect(const char*) override {}
    void ReleaseEmoticon(s32) override {}
    void PurgeEmoticons() override {}
    void AddExpelledRoom(u8, u16 room, u32) override {
        if (room >= CTitleManager::kRooms) std::abort();
    }
    // A plain, case-sensitive search, so an input can reach both outcomes: "a bad car" is caught,
    // "a Bad car" is not.
    bool FilterCatches(const char* text) override { return std::strstr(text, "bad") != nullptr; }
    bool connects = true;
    CClientManager* manager = nullptr;
};

struct World {
    KResourceManager resources;
    KStringTable strings;
    KInfoDatabase info;
    Frame frame;
    Requests requests;
    Views views;
    RoomRequests roomRequests;
    LobbyClient client;
    CClientManager manager;
    bool imagesExist = true;
    bool answerYes = true;

    // The files have to be written before the loads further down, and the base directory set
    // before GetInfoDir is asked for a path below it.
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
        // Two cars, but a part file is written only for the first one's sprite name; "c" has none.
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
        // K stands for a text of 150 characters, and the map row below names it twice, so the map
        // list refers to a long text as well as to short ones.
        fixtures::WriteFile(root + "/info/stringtable.dat",
                            fixtures::StringTableText({{"PANEL_DB_ERROR", "db"}, {"K", std::string(150, 'k')}}));
        fixtures::WriteFile(root + "/map/maplist.dat", fixtures::MapListText({{1, "t", "K", "K", 0, "N"}}));
        resources.SetBaseDir(base.c_str());
        std::string infoDir = resources.GetInfoDir();
        strings.Load(infoDir + "\\stringtable.dat");
        info.LoadCarInfo("CarInfo.cri", &resources);
        info.LoadEmoticonInfo("EmotInfo.cre");
        // The answerer reads answerYes when a box is raised, not when it is registered, so the
        // flag set for each input takes effect without registering again.
        plat::SetBoxAnswerer([this](const plat::BoxRecord&) {
            return answerYes ? plat::BoxAnswer::Yes : plat::BoxAnswer::No;
        });
    }

    // Hands out pointers to this object's members, and lambdas that capture it, so the World must
    // not move or end while the title manager is in use.
    TitleServices Services() {
        TitleServices s;
        s.frame = &frame;
        s.requests = &requests;
        s.info = &info;
        s.strings = &strings;
        s.resources = &resources;
        s.acquireEmoticon = [this](const char* file, s32, u8, bool*) {
            // "emot%04d.nri" of a u16 id: at most five digits.
            if (std::strlen(file) > 13) std::abort();
            // With the state byte's 0x20 bit set every image is reported missing, which sends the
            // emoticon handlers down their failure path.
            return imagesExist;
        };
        s.roomRequests = &roomRequests;
        s.client = &client;
        s.session = &manager;
        s.settings = &manager.settings;
        client.manager = &manager;
        // Room 3 counts as expelled in every run and no other room does, so an input can choose
        // either case by its room number.
        s.isExpelled = [](u8, u16 room, u32) { return room == 3; };
        return s;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Copies the payload to a heap block of exactly its size, so a handler that reads one byte too
// many leaves the block, where a memory checker can see it, instead of reading on into the next
// frame. An empty payload is passed as null with size 0. OnPacket has to return true for any type
// and content; false ends the run.
void Deliver(CTitleManager& title, u8 type, const u8* data, std::size_t size) {
    std::unique_ptr<u8[]> exact(new u8[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    if (!title.OnPacket(type, size ? exact.get() : nullptr, static_cast<u32>(size))) std::abort();
}

// Holds between any two packets. The text loops go over the whole tables and not just up to the
// counts, so an entry left behind by a removal must be terminated as well.
void CheckInvariants(const CTitleManager& t) {
    if (t.ownedCarCount < 0 || t.ownedCarCount > CTitleManager::kOwnedCars) std::abort();
    if (t.ownedEmoticonCount < 0 || t.ownedEmoticonCount > CTitleManager::kOwnedEmoticons) std::abort();
    // The parts of all cars share one count, so its bound is the number of cars times the slots of
    // each.
    if (t.ownedPartCount < 0 || t.ownedPartCount > CTitleManager::kOwnedCars * KCarInfo::kPartSlots) std::abort();
    if (t.channelCount > 255) std::abort();
    if (t.roomCount > CTitleManager::kRooms || t.userCount > CTitleManager::kUsers) std::abort();
    for (const auto& r : t.rooms)
        if (strnlen(r.name, sizeof r.name) >= sizeof r.name) std::abort();
    for (const auto& u : t.users)
        if (strnlen(u.name, sizeof u.name) >= sizeof u.name) std::abort();
    for (const auto& p : t.roomSlots)
        if (strnlen(p.nickname, sizeof p.nickname) >= sizeof p.nickname) std::abort();
    if (strnlen(t.currentRoom.name, sizeof t.currentRoom.name) >= sizeof t.currentRoom.name ||
        strnlen(t.currentRoom.password, sizeof t.currentRoom.password) >= sizeof t.currentRoom.password)
        std::abort();
    if (strnlen(t.LoginId(), CTitleManager::kLoginIdBytes) >= CTitleManager::kLoginIdBytes) std::abort();
    for (const auto& c : t.channels)
        if (strnlen(c.name, sizeof c.name) >= sizeof c.name) std::abort();
    if (strnlen(t.ownInfo->nickname, sizeof t.ownInfo->nickname) >= sizeof t.ownInfo->nickname) std::abort();
}

}  // namespace

// Order matters here: flags first, then emptying, Init, the optional login, the player's place,
// and last the input's own packets. An empty input has no state byte and ends at once.
extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 1) return 0;
    World& w = TheWorld();
    u8 state = data[0];
    // The settings overlap, because one byte feeds them all. For 0x2D (45): page 5, login first,
    // connecting fails, popups shown, images missing, state Title, game mode 0, team mode on, and
    // the player in room 5 with a player count of 5.
    w.frame.page = state % 10u;
    w.frame.boxShown = (state & 0x10) != 0;
    w.imagesExist = (state & 0x20) == 0;
    w.answerYes = (state & 0x40) == 0;
    w.manager.observer = (state & 0x80) != 0;
    // The process runs many inputs, so boxes recorded during the last one are dropped.
    plat::ClearRecordedBoxes();
    g_popupsShown = (state & 0x08) != 0;
    w.client.connects = (state & 0x04) == 0;
    // Also undoes whatever LobbyClient::SetState wrote during the previous input.
    w.manager.state = (state & 0x02) ? ClientState::Game : ClientState::Title;
    w.manager.room.gameMode = static_cast<GameMode>(state % 3u);
    w.manager.room.teamMode = (state >> 3) & 1u;

    // One title manager for every input (it is 5 MB): emptied of what the
    // last input left, then initialised as start-up does.
    static CTitleManager* title = [&w] {
        auto* t = new CTitleManager();
        // Services and views are pointers into the static World and stay valid, so they are handed
        // over once; Init below is repeated for every input.
        t->SetServices(w.Services());
        w.views.Register(t->Views());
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
    // Set by hand, since the loop above takes the place of ClearOwnedParts; a count left from the
    // last input would disagree with the emptied slots.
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
        // These go through Deliver like packets from the input, so a login that OnPacket turns
        // down ends the run.
        Deliver(*title, ToByte(LobbyMessage::LoginResult), login, sizeof login);
        Deliver(*title, ToByte(LobbyMessage::CarList), cars, sizeof cars);
        Deliver(*title, ToByte(LobbyMessage::PartsList), parts, sizeof parts);
        Deliver(*title, ToByte(LobbyMessage::EmoticonList), emots, sizeof emots);
    }
    // Where the player is: by the state byte, on the channel list, in a
    // channel lobby or in room 5 (slot 1, the master in slot 0).
    static const u16 kWhere[] = {PlayerInfo::kRoomNone, PlayerInfo::kRoomInLobby, 5, 5};
    // Written after Init and the login packets, so neither can overwrite the place chosen here.
    title->ownInfo->channel = 0;
    // Bits 2 and 3 choose the entry: 0 is no room, 1 the lobby, 2 and 3 both room 5. Bit 3 also
    // drives the popups and the team mode, so a player who starts in room 5 has both on.
    title->ownInfo->room = kWhere[(state >> 2) & 3];
    title->ownInfo->number = 1;
    // Set wherever the player is, so room packets that arrive on the channel list or in the lobby
    // still find a room with two occupied slots.
    title->currentRoom.room = 5;
    title->currentRoom.players = static_cast<u8>(state & 7);
    title->roomSlots[0].occupied = 1;
    title->roomSlots[1].occupied = 1;
    while (pos < size) {
        u8 type = data[pos++];
        // Type 254 is a typed line instead: the chat input.
        if (type == 254) {
            // A line cut off by the end of the input is shortened, and a missing length byte gives
            // an empty line, which is still processed.
            std::size_t n = 0;
            if (pos < size) {
                n = data[pos++];
                n = std::min(n, size - pos);
            }
            std::string line(reinterpret_cast<const char*>(data + pos), n);
            pos += n;
            // ProcessChatInput takes a writable pointer without a length, so it gets its own copy,
            // ending right after the terminator. A zero byte inside the line stays in the copy.
            std::vector<char> buffer(line.c_str(), line.c_str() + line.size() + 1);
            title->ProcessChatInput(buffer.data());
            CheckInvariants(*title);
            continue;
        }
        // The length is little-endian, and a missing byte counts as 0. For the bytes 07 05 00 AA
        // BB the type is 7 and the length 5, but only two bytes remain, so two are delivered. As
        // pos never exceeds size, the subtraction cannot wrap.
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
