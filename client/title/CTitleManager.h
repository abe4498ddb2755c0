#pragma once
// The lobby side of the client: everything it knows of the lobby (the channel
// list, the room and user lists of the channel the player is in, the room the
// player sits in with its eight slots, the player's own record, the cars,
// parts and emoticons the player owns, the track list of "maplist.dat", the
// experience table) and the listener of the lobby connection.
//
// A lobby message arrives through OnPacket: the dispatch table picks its
// handler by type (LobbyProtocol.h; every type is consumed, known or not), the
// handler reads the whole payload field by field with a bounded reader into
// locals, drops the message when it overran its frame, and only then acts: it
// changes the tables, sends the next request and switches pages through the
// services (TitleServices.h) and refreshes the screens and popups through
// their views (LobbyViews.h).
//
// The tables are indexed by the numbers the server gives (channel, room, user
// number); numbers outside a table are ignored. Screens read the tables
// directly and never keep copies. One instance, about 5 MB, created with new
// by the client manager and never copied.
#include "client/services/ClientIds.h"
#include "client/title/LobbyViews.h"
#include "client/title/TitleRecords.h"
#include "client/title/TitleServices.h"
#include "engine/info/KCarInfo.h"
#include "engine/info/KEmoticonSet.h"
#include "engine/network/KPacketListener.h"
#include "platform/Types.h"

#include <cstddef>
#include <vector>

enum class RaceLineColour : s32;  // client/services/RaceServices.h

class ByteReader;

// A page's bit in a set of pages (PostSystemLine).
constexpr u32 LineOn(Page page) { return 1u << ToInt(page); }

class CTitleManager : public KPacketListener {
public:
    static constexpr int kChannels = 15;
    static constexpr int kRooms = 200;
    static constexpr int kUsers = 550;
    static constexpr int kRoomSlots = 8;
    static constexpr int kOwnedCars = 100;
    static constexpr int kOwnedEmoticons = 500;
    static constexpr int kLevels = 22;
    static constexpr std::size_t kHostBytes = 32;
    static constexpr std::size_t kTicketBytes = 2048;
    static constexpr std::size_t kLoginIdBytes = 28;
    // Pages of the owned lists: a page this full asks for the next one.
    static constexpr int kPartsPage = 150;
    static constexpr int kEmoticonsPage = 200;

    CTitleManager();
    ~CTitleManager() override;
    CTitleManager(const CTitleManager&) = delete;
    CTitleManager& operator=(const CTitleManager&) = delete;

    // ---- life cycle ----
    // The services the handlers call (the running client's come from the
    // client manager, tests give fakes).
    void SetServices(const TitleServices& services) { services_ = services; }
    const TitleServices& Services() const { return services_; }
    // The screens' and popups' views; a screen registers itself here.
    LobbyViews& Views() { return views_; }
    // The map list, the own record, the lobby archives, empty tables. False
    // when "maplist.dat" is missing (after its box).
    bool Init(void* window, void* instance);
    void Reset();
    void ReleaseResources();

    // Start-up copies the launch values in (the ticket is cut to 2047 bytes).
    void SetLaunchValues(const char* host, int port, const char* ticket);
    const char* LobbyHost() const { return lobbyHost_; }
    int LobbyPort() const { return static_cast<int>(lobbyPort_); }
    const char* LoginTicket() const { return loginTicket_; }
    const char* LoginId() const { return loginId; }
    // The login page's operation: connects to the lobby of the launch values
    // (a failure shows the closing box of "PANEL_FOUND_NOT_LOBBY_SERVER"),
    // sends the login request whatever came of it (on a closed connection it
    // is lost) and starts the login time-out; the time-out's result.
    bool ConnectAndLogin();
    // The last ConnectAndLogin found no lobby server.
    bool LobbyUnreachable() const { return lobbyUnreachable_; }

    // ---- the lobby connection's listener ----
    bool OnPacket(u8 type, const u8* payload, u32 length) override;

    // ---- tables ----
    void ResetLobbyTables();
    void SetLocation(u8 channel, u16 number, u32 money);
    void SetChannel(int index, const ChannelInfo* channel);
    void SetRoom(int index, const RoomInfo* room);
    void SetUser(int index, const LobbyUserInfo* user);
    void RemoveRoom(int index);
    void RemoveUser(int index);
    void ClearRooms();
    void ClearUsers();
    // Callers keep the index inside the table; outside it gives null.
    RoomInfo* GetRoom(int index);
    LobbyUserInfo* GetUser(int index);
    RoomInfo* FindRoom(int number);
    LobbyUserInfo* FindUser(int number);
    LobbyUserInfo* FindUserByName(const char* name);
    int PickQuickJoinRoom();

    // ---- own data ----
    int GetLevel(u32 experience) const;
    bool IsCarNotOwned(u16 carId) const;
    bool HasEmoticon(s16 emoticonId, bool wornOnly) const;
    bool HasPart(s16 carId, u8 partId) const;
    bool IsFreeCar(u16 carId) const;
    bool LoadOwnCarSprite();
    void ClearOwnedCars();
    void ClearOwnedParts();
    void ClearOwnedEmoticons();
    // A notice in the frame's one modeless message box; lost while it shows.
    void ShowNotice(const char* text, MessageBoxKind kind);

    // ---- maps ----
    bool LoadMapList();
    // The track table from the bytes of "maplist.dat" (replacing the old one).
    void ParseMapList(const std::vector<unsigned char>& bytes);
    MapInfo* FindMap(u32 id);
    // A random race track: one of the race maps whose id is 1 to the map
    // count - 1, each as likely, drawn from a generator seeded with seed;
    // -1 when the list has none.
    int PickRandomRaceMap(u32 seed) const;
    // The id of the first map of that game mode, -1 when there is none.
    int FirstMapOfMode(s32 gameMode) const;

    // ---- the tables, read directly by the screens ----
    u8 channelCount = 0;
    ChannelInfo channels[kChannels];
    u16 roomCount = 0;
    u16 userCount = 0;
    RoomInfo rooms[kRooms];
    LobbyUserInfo users[kUsers];
    CurrentRoomInfo currentRoom;
    PlayerInfo roomSlots[kRoomSlots];
    PlayerInfo* ownInfo = nullptr;
    KCarInfo ownedCars[kOwnedCars];
    KEmoticonInfo ownedEmoticons[kOwnedEmoticons];
    KSprite* ownCarSprite = nullptr;
    KSprite* lobbySprite = nullptr;
    KSprite* partSprite = nullptr;
    u32 experienceTable[kLevels] = {};
    s32 ownedCarCount = 0;
    s32 ownedPartCount = 0;
    s32 ownedEmoticonCount = 0;
    char loginId[kLoginIdBytes] = {};
    s32 mapCount = 0;
    // The map of the current room: a map id from the make-room popup, an
    // index into the map table from the game room; negative: a random map.
    s32 selectedMapIndex = 0;
    MapInfo* mapTable = nullptr;
    // 0 none, 1 history too old, 2 no input (set by the race).
    s32 gameLinkLossReason = 0;
    char bestTimeText[4000] = {};

    // ==== the lobby messages past the login road (Title*Messages.cpp) ====
    // Pages a system line may go to (PostSystemLine), as a set of bits.
    static constexpr u32 kLineLobby = LineOn(Page::Lobby);
    static constexpr u32 kLineGameRoom = LineOn(Page::GameRoom);
    static constexpr u32 kLineItemShop = LineOn(Page::ItemShop);
    static constexpr u32 kLineRace = LineOn(Page::Race);
    // Flood block: five lines within this window, then the block.
    static constexpr u32 kFloodLines = 5;
    static constexpr u32 kFloodWindowMs = 3500;
    static constexpr u32 kChatBlockMs = 120000;

    // Every line the player types (lobby, game room, item shop, race): the
    // flood block, the cleaning, the slash commands, then the request. The
    // line is changed in place.
    void ProcessChatInput(char* line);
    // A system line in the chat output of the page shown, when it is among
    // the pages given; on the race page a race line of colour kind 1.
    void PostSystemLine(const char* text, u32 pages);

    // Whether the own car has been chosen since start-up (the first complete
    // emoticon list chooses it).
    bool OwnCarChosen() const { return ownCarChosen_; }

private:
    // ---- handlers: each reads its whole payload before it acts ----
    void OnLoginResult(ByteReader r);
    void OnCarList(ByteReader r);
    void OnPartsList(ByteReader r);
    void OnEmoticonList(ByteReader r);
    void OnEnterChannelListResult(ByteReader r);
    void OnChannelList(ByteReader r);
    void OnObserverLoginResult(ByteReader r);

    // ---- the lobby messages past the login road, by subject ----
    // TitleChannelMessages.cpp: the channel and its lobby's room and user lists
    void OnLeaveChannelResult(ByteReader r);
    void OnJoinChannelResult(ByteReader r);
    void OnRoomList(ByteReader r);
    void OnUserList(ByteReader r);
    void OnRoomUpdated(ByteReader r);
    void OnRoomStateChanged(ByteReader r);
    void OnRoomRemoved(ByteReader r);
    void OnLobbyUserEntered(ByteReader r);
    void OnLobbyUserLeft(ByteReader r);
    // TitleRoomMessages.cpp: the player's room, its members, its invitations
    void OnJoinRoomResult(ByteReader r);
    void OnCreateRoomResult(ByteReader r);
    void OnRoomDetails(ByteReader r);
    void OnObserverRoomDetails(ByteReader r);
    void OnRoomPlayerEntered(ByteReader r);
    void OnRoomPlayerLeft(ByteReader r);
    void OnPlayerStateChanged(ByteReader r);
    void OnCarSelected(ByteReader r);
    void OnTeamChanged(ByteReader r);
    void OnRoomChanged(ByteReader r);
    void OnMapChanged(ByteReader r);
    void OnProfileResult(ByteReader r);
    void OnInvitationReceived(ByteReader r);
    void OnInviteResult(ByteReader r);
    void OnInvitationRefused(ByteReader r);
    // A car dressed from its wire loadout: the info database's car with the
    // colour and, unless it has no parts, the listed parts equipped.
    void DressCar(KCarInfo& car, u16 carId, u8 colour, const u8 parts[20]);
    // Takes the images of another player's worn emoticons into the cache;
    // the acquisitions of one message share boxShown (one box at most).
    void AcquireMemberEmoticons(const PlayerInfo& player, bool& boxShown);
    void ReleaseSlotEmoticons(const PlayerInfo& player);
    // A new member in a slot inside the room: stored waiting, shown, counted.
    void SeatRoomMember(u16 slot, const PlayerInfo& player);
    // How a member left the player's room: out of the room (RoomPlayerLeft)
    // or out of the race the room is running (RacePlayerLeft).
    enum class MemberLeave : u8 { Room, Race };
    // Takes the member of a slot inside the room out of it: the slot, the
    // count and the master, the game-room page or the race, the member's
    // images. newMaster counts only when wasMaster.
    void RemoveRoomMember(u16 slot, bool wasMaster, u16 newMaster, MemberLeave leave);
    // TitleRaceMessages.cpp: the room's race as the lobby tells of it
    void OnStartGameRefused(ByteReader r);
    void OnRaceStart(ByteReader r);
    void OnRacePlayerLeft(ByteReader r);
    void OnRaceEnded(ByteReader r);
    // TitleChatMessages.cpp: chat, whispers, finding a user
    void OnChatMessage(ByteReader r);
    void OnWhisperResult(ByteReader r);
    void OnWhisperReceived(ByteReader r);
    void OnFindUserResult(ByteReader r);
    // A line on the race display (GAME state with a display only).
    void PostRaceLine(const char* text, RaceLineColour colour);
    // TitleShopMessages.cpp: the first car, the item, car and emoticon shops, the garage
    void OnBuyItemResult(ByteReader r);
    void OnSellItemResult(ByteReader r);
    void OnChooseFirstCarResult(ByteReader r);
    void OnBuyCarResult(ByteReader r);
    void OnBuyPartResult(ByteReader r);
    void OnEquipPartsResult(ByteReader r);
    void OnChangeColorResult(ByteReader r);
    void OnBuyEmoticonResult(ByteReader r);
    void OnAttachEmoticonResult(ByteReader r);
    void OnDetachEmoticonResult(ByteReader r);
    // TitleVoteMessages.cpp: expulsion votes, expulsions, reports
    void OnKickVoteResult(ByteReader r);
    void OnKickVoteAsk(ByteReader r);
    void OnKickedFromRoom(ByteReader r);
    void OnReportUserResult(ByteReader r);
    void OnObserverKickResult(ByteReader r);
    // TitleNoticeMessages.cpp: the server's notices and limits
    void OnServerNotice(ByteReader r);
    void OnBestTimeNotice(ByteReader r);
    void OnPlayLimitNotice(ByteReader r);
    void OnChannelLevelLimit(ByteReader r);
    // TitleMessagesInternal.cpp: asked by them all.
    ClientState State() const;
    bool InRoom() const;
    // Is the flood state's window started, and when.
    bool floodStarted_ = false;
    u32 floodStart_ = 0;
    u32 floodCount_ = 0;

    Page CurrentPage() const;
    void SetPage(Page page);
    void SendEmpty(LobbyRequest type);
    // The plain box captioned "Plinkerdrome" whose OK closes the client.
    void ShowFatalBox(const char* text);
    const char* Text(const char* key) const;
    void ChooseOwnCar();
    // RefreshCarPreview of the channel, lobby, item-shop and game-room views.
    void RefreshCarPreviews();
    void FreeSprite(KSprite*& sprite);
    int FindOwnedCar(u16 carId) const;

    TitleServices services_;
    LobbyViews views_;
    bool ownCarChosen_ = false;
    void* window_ = nullptr;
    void* instance_ = nullptr;
    char lobbyHost_[kHostBytes] = {};
    u32 lobbyPort_ = 0;
    char loginTicket_[kTicketBytes] = {};
    bool lobbyUnreachable_ = false;
};

// Comparison functions of the C run-time quick sort's shape (two record
// pointers). Each is a strict weak order: equal keys compare 0.
int ComparePartOrder(const void* a, const void* b);
int ComparePartsForSale(const void* a, const void* b);
int CompareRoomsBySerial(const void* a, const void* b);
