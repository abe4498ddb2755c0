/*
 * Holds the lobby state the client works on: channel, room and user tables, the player's own
 * record and belongings, and the map list read from maplist.dat. Init has to succeed before the
 * own record exists. SetLocation then marks the move into a channel: it empties the tables and
 * asks for new lists, whose entries SetRoom and SetUser store. The tables are fixed arrays
 * searched from the front, with a used flag telling taken slots from free ones. Sprites, strings,
 * requests and message boxes come through services_, whose entries are tested before use.
 */
#include "client/title/CTitleManager.h"

#include "client/services/FrameServices.h"

#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"
#include "engine/util/ScanKey.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Entry i is the total experience at which level i begins; GetLevel needs the values in ascending
// order.
constexpr u32 kExperience[CTitleManager::kLevels] = {0,     50,    105,   180,   305,    530,    930,    1610,
                                                     2710,  4410,  6935,  10590, 15615,  22490,  31640,  43590,
                                                     58940, 78370, 102645, 132620, 169245, 213570};

// The first six pairs of an emptied room's item set.
constexpr u8 kDefaultItems[6][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}};

constexpr std::size_t kMapLineBytes = 255;
// Bounds the random probing, so the pick ends even when no room qualifies.
constexpr int kQuickJoinTries = 400;

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
    // The limit of N - 1 leaves one byte for the terminator. The length is measured by the CP949
    // helper because a character in that code page can take two bytes.
    std::size_t n = plat::Cp949FitLength(text, N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void EmptyOwnedEmoticon(KEmoticonInfo& e) {
    e.Reset();  // texts empty, id 65535, price 0, web shop only, not worn
}

// The C run-time's generator, which the quick join draws from; kept local so
// that nothing else's sequence moves.
class RunTimeRandom {
public:
    explicit RunTimeRandom(u32 seed) : state_(seed) {}
    int Next() {
        // The unsigned product wraps modulo 2^32, which the sequence relies on. Draws are
        // 0..32767: seed 1 gives state 2745024, and shifted right by 16 that is 41.
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    u32 state_;
};

}  // namespace

void RoomInfo::Empty() {
    number = kEmptyNumber;
    name[0] = '\0';
    counts = 0;
    flags = 0;
    // Only the low four bits of mode are cleared; the high four survive the emptying.
    mode = static_cast<u8>(mode & 0xF0);
    for (int i = 0; i < 6; ++i) {
        itemSet[i][0] = kDefaultItems[i][0];
        itemSet[i][1] = kDefaultItems[i][1];
    }
    serial = 0;
}

void LobbyUserInfo::Empty() {
    number = kEmptyNumber;
    std::memset(name, 0, sizeof name);
    level = 255;
    flags = 0;
}

// ---- life cycle ----

CTitleManager::CTitleManager() {
    // The room slots and owned cars are built empty by their constructors
    // (every part slot empty); the owned emoticons likewise.
    for (auto& e : ownedEmoticons) EmptyOwnedEmoticon(e);
    // Reset fills the experience table too, so GetLevel works before Init.
    Reset();
}

CTitleManager::~CTitleManager() { ReleaseResources(); }

void CTitleManager::Reset() {
    std::memcpy(experienceTable, kExperience, sizeof experienceTable);
    // Has to run while the pointers still hold their objects; setting them to null first would
    // leak them.
    ReleaseResources();
    ownedCarCount = ownedPartCount = ownedEmoticonCount = 0;
    mapCount = 0;
    selectedMapIndex = 0;
    mapTable = nullptr;
    gameLinkLossReason = 0;
    for (auto& car : ownedCars) car.Reset();
    std::memset(loginTicket_, 0, sizeof loginTicket_);
}

// Every pointer is null afterwards, so a second call does nothing. Reset and the destructor both
// depend on that.
void CTitleManager::ReleaseResources() {
    delete[] mapTable;
    mapTable = nullptr;
    mapCount = 0;
    delete ownInfo;
    ownInfo = nullptr;
    FreeSprite(ownCarSprite);
    FreeSprite(lobbySprite);
    FreeSprite(partSprite);
}

// Takes the pointer by reference so that the owner's copy becomes null as well, even when no free
// function is set.
void CTitleManager::FreeSprite(KSprite*& sprite) {
    if (sprite && services_.sprites.free) services_.sprites.free(sprite);
    sprite = nullptr;
}

bool CTitleManager::Init(void* window, void* instance) {
    // The map list comes first: if it cannot be read, the own record, the sprites and the lobby
    // tables stay as they were.
    if (!LoadMapList()) return false;
    window_ = window;
    instance_ = instance;

    // Init may run again, so the previous record is deleted before the new one is made.
    delete ownInfo;
    ownInfo = new PlayerInfo();
    PlayerInfo& own = *ownInfo;
    own.level = 255;
    own.sexMark = 'M';
    own.team = 255;
    for (auto& e : own.emoticons) e = -1;
    own.number = 255;
    own.channel = 255;
    own.room = PlayerInfo::kRoomNone;
    own.reservedA = 0xFFFFFFFFu;
    own.reservedB = 0;

    // A missing archive leaves its pointer null; the screens draw without it.
    if (services_.sprites.load) {
        // Frees the sprites of an earlier Init before their pointers are overwritten.
        FreeSprite(lobbySprite);
        FreeSprite(partSprite);
        lobbySprite = services_.sprites.load("lobby.nri");
        partSprite = services_.sprites.load("info_parts.nri");
    }

    ResetLobbyTables();
    currentRoom = CurrentRoomInfo();
    for (auto& slot : roomSlots) slot.Zero();
    ownCarChosen_ = false;
    return true;
}

// Both buffers are zeroed and at most size - 1 bytes copied, so the texts end in a zero byte and a
// longer one is cut. Null gives an empty text. Reset wipes the ticket but not the host or the
// port, so the values have to be set after it.
void CTitleManager::SetLaunchValues(const char* host, int port, const char* ticket) {
    std::memset(lobbyHost_, 0, sizeof lobbyHost_);
    std::memset(loginTicket_, 0, sizeof loginTicket_);
    if (host) std::memcpy(lobbyHost_, host, strnlen(host, sizeof lobbyHost_ - 1));
    if (ticket) std::memcpy(loginTicket_, ticket, strnlen(ticket, sizeof loginTicket_ - 1));
    lobbyPort_ = static_cast<u32>(port);
}

// ---- tables ----

void CTitleManager::ResetLobbyTables() {
    for (auto& c : channels) c = ChannelInfo();
    channelCount = 0;
    ClearRooms();
    ClearUsers();
    roomCount = 0;
    userCount = 0;
}

// The order matters: the tables and the lobby's lists are emptied before the requests go out, so
// entries of the previous channel cannot stay among the new ones. Without an own record that part
// is skipped, and the lists are still cleared and requested.
void CTitleManager::SetLocation(u8 channel, u16 number, u32 money) {
    currentRoom = CurrentRoomInfo();
    for (auto& slot : roomSlots) slot.Zero();
    if (ownInfo) {
        ownInfo->channel = channel;
        ownInfo->number = number;
        ownInfo->money = money;
        ownInfo->state = 1;
        ownInfo->room = PlayerInfo::kRoomInLobby;
    }
    ClearRooms();
    ClearUsers();
    ILobbyView& lobby = ViewOr(views_.lobby);
    lobby.ClearRooms();
    lobby.ClearUsers();
    if (services_.requests) {
        services_.requests->SendRoomListRequest(channel, 0, 21);
        services_.requests->SendUserListRequest(channel, PlayerInfo::kRoomInLobby, 0, 70);
    }
}

void CTitleManager::SetChannel(int index, const ChannelInfo* channel) {
    if (!channel || index < 0 || index >= kChannels) return;
    channels[index] = *channel;
    ++channelCount;
}

void CTitleManager::SetRoom(int index, const RoomInfo* room) {
    if (!room || index < 0 || index >= kRooms) return;
    // Looked up before the slot is overwritten: storing into a used slot is an update and must not
    // raise roomCount again.
    bool wasUsed = rooms[index].Used();
    rooms[index] = *room;
    if (!wasUsed) ++roomCount;
}

void CTitleManager::SetUser(int index, const LobbyUserInfo* user) {
    if (!user || index < 0 || index >= kUsers) return;
    users[index] = *user;
    ++userCount;
}

void CTitleManager::RemoveRoom(int index) {
    if (index < 0 || index >= kRooms || !rooms[index].Used()) return;
    // Only the used bit goes; number, name and the rest stay in the slot. That is why the searches
    // test Used before comparing. The Used test above keeps a repeated removal from lowering the
    // count twice.
    rooms[index].flags = static_cast<u8>(rooms[index].flags & ~RoomInfo::kUsed);
    --roomCount;
}

void CTitleManager::RemoveUser(int index) {
    if (index < 0 || index >= kUsers || !users[index].Used()) return;
    users[index].flags = static_cast<u8>(users[index].flags & ~LobbyUserInfo::kUsed);
    --userCount;
}

void CTitleManager::ClearRooms() {
    // Unlike RemoveRoom, this resets the record's fields and not just the used bit.
    for (auto& r : rooms) r.Empty();
    roomCount = 0;
}

void CTitleManager::ClearUsers() {
    for (auto& u : users) u.Empty();
    userCount = 0;
}

// Returns a pointer into the table, for free slots as well; a caller that needs a live room has to
// check Used. An index out of range gives null.
RoomInfo* CTitleManager::GetRoom(int index) { return index >= 0 && index < kRooms ? &rooms[index] : nullptr; }

LobbyUserInfo* CTitleManager::GetUser(int index) { return index >= 0 && index < kUsers ? &users[index] : nullptr; }

// Searches by room number, which is not the slot index GetRoom takes.
RoomInfo* CTitleManager::FindRoom(int number) {
    for (auto& r : rooms)
        if (r.Used() && r.number == number) return &r;
    return nullptr;
}

LobbyUserInfo* CTitleManager::FindUser(int number) {
    for (auto& u : users)
        if (u.Used() && u.number == number) return &u;
    return nullptr;
}

LobbyUserInfo* CTitleManager::FindUserByName(const char* name) {
    if (!name) return nullptr;
    for (auto& u : users)
        if (u.Used() && plat::Cp949CaseEqual(u.name, name)) return &u;
    return nullptr;
}

int CTitleManager::PickQuickJoinRoom() {
    RunTimeRandom random(static_cast<u32>(plat::WallTime()));
    // Seeds one apart give first draws only 3 or 4 apart (214013 / 65536 is about 3.27), so the
    // first draw is thrown away.
    random.Next();
    u8 channel = ownInfo ? ownInfo->channel : 255;
    for (int i = 0; i < kQuickJoinTries; ++i) {
        // Slots are drawn with repetition and not walked in turn, so -1 means no draw hit a
        // suitable room, not that none exists. The result is the room's number, not its index.
        const RoomInfo& r = rooms[random.Next() % kRooms];
        if (!r.Used() || r.State() != 1 || r.Players() >= r.MaximumPlayers() || r.HasPassword()) continue;
        if (services_.isExpelled && services_.isExpelled(channel, r.number, r.serial)) continue;
        return r.number;
    }
    return -1;
}

// ---- own data ----

int CTitleManager::GetLevel(u32 experience) const {
    // The first threshold above the experience ends the search: 104 is below entry 2 (105) and
    // gives level 1, while 105 gives level 2. Anything at or above the last entry gets the top
    // level.
    for (int i = 0; i < kLevels - 1; ++i)
        if (experience < experienceTable[i + 1]) return i;
    return kLevels - 1;
}

bool CTitleManager::IsCarNotOwned(u16 carId) const {
    for (const auto& car : ownedCars)
        if (car.carId == carId) return false;
    return true;
}

bool CTitleManager::HasEmoticon(s16 emoticonId, bool wornOnly) const {
    // The cast brings ids above 32767 back from their negative form: -25536 stands for 40000. The
    // first record with the id decides, and a wornSlot of 255 counts as not worn.
    for (const auto& e : ownedEmoticons)
        if (e.emoticonId == static_cast<u16>(emoticonId)) return !wornOnly || e.wornSlot != 255;
    return false;
}

bool CTitleManager::HasPart(s16 carId, u8 partId) const {
    for (const auto& car : ownedCars) {
        // 65535 marks an empty car slot. Without that test a carId of -1, which casts to 65535,
        // would match empty slots.
        if (car.carId == 65535 || car.carId != static_cast<u16>(carId)) continue;
        for (const auto& part : car.parts)
            if (part.partId == partId) return true;
    }
    return false;
}

bool CTitleManager::IsFreeCar(u16) const { return false; }

bool CTitleManager::LoadOwnCarSprite() {
    // The old sprite goes first, so a failed load leaves null and not the previous car's picture.
    FreeSprite(ownCarSprite);
    if (!ownInfo || !services_.sprites.load) return false;
    ownCarSprite = services_.sprites.load(ownInfo->car.spriteFile);
    if (!ownCarSprite) return false;
    // The low four bits of classColour choose the palette. If the palette change fails the result
    // is false, but ownCarSprite stays loaded.
    return services_.sprites.changePalette ? services_.sprites.changePalette(ownCarSprite, ownInfo->car.classColour & 0x0F)
                                           : false;
}

void CTitleManager::ClearOwnedCars() {
    ownedCarCount = 0;
    for (auto& car : ownedCars) car.Reset();
}

// Parts live inside the car records, so every car is walked; the cars themselves stay owned.
void CTitleManager::ClearOwnedParts() {
    ownedPartCount = 0;
    for (auto& car : ownedCars)
        for (auto& part : car.parts) part.Reset();
}

void CTitleManager::ClearOwnedEmoticons() {
    ownedEmoticonCount = 0;
    for (auto& e : ownedEmoticons) EmptyOwnedEmoticon(e);
}

void CTitleManager::ShowNotice(const char* text, MessageBoxKind kind) {
    IMainFrame* frame = services_.frame;
    // A notice that arrives while a box is showing is dropped, not queued.
    if (!frame || frame->IsMessageBoxShown()) return;
    frame->ShowMessageBox(text ? text : "", kind);
}

// ---- maps ----

bool CTitleManager::LoadMapList() {
    // The old table goes before the read, so a failure leaves zero maps and not a stale list.
    delete[] mapTable;
    mapTable = nullptr;
    mapCount = 0;

    std::vector<unsigned char> bytes;
    bool found = false;
    // Without a resource manager found stays false and the same message appears as for a missing
    // file.
    if (KResourceManager* res = services_.resources) {
        std::string dir = res->GetMapDir();
        found = plat::ReadWholeFile(res->FormatPath("%s\\maplist.dat", dir.c_str()), bytes);
    }
    if (!found) {
        plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", Text("PANEL_FOUND_NOT_MAPLIST"), true);
        return false;
    }
    ParseMapList(bytes);
    return true;
}

void CTitleManager::ParseMapList(const std::vector<unsigned char>& bytes) {
    delete[] mapTable;
    mapTable = nullptr;
    mapCount = 0;

    // A line runs up to a line feed, which is dropped; a tab reads as a
    // blank, a carriage return stays part of the line, and at most 255 bytes
    // of it are kept.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::string line;
        while (pos < bytes.size() && bytes[pos] != '\n') {
            char c = static_cast<char>(bytes[pos++]);
            // Bytes past the limit are still consumed, so the tail of a long line is not taken for
            // the next one.
            if (line.size() < kMapLineBytes) line.push_back(c == '\t' ? ' ' : c);
        }
        if (pos < bytes.size()) ++pos;  // the line feed
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return;

    int count = 0;
    const char* first = lines[0].c_str();
    // count starts at 0, so a first line that yields no number gives an empty list.
    ScanKey(&first, "*num", "%d", &count);
    // Each map takes a line of its own, so no count beyond the lines that
    // follow is believed: a broken count never allocates more than the file.
    std::size_t available = lines.size() - 1;
    if (count < 0) count = 0;
    // With "*num 50" and 12 lines behind it, count becomes 12.
    if (static_cast<std::size_t>(count) > available) count = static_cast<int>(available);

    // At least one element is allocated, so mapTable is not null after this even with a count of
    // 0; mapCount tells whether there are maps.
    mapTable = new MapInfo[static_cast<std::size_t>(count) > 0 ? static_cast<std::size_t>(count) : 1]();
    mapCount = count;
    for (int i = 0; i < count; ++i) {
        const char* text = lines[static_cast<std::size_t>(i) + 1].c_str();
        s32 id = 0, mode = 0;
        char file[32] = {}, titleKey[32] = {}, subtitleKey[32] = {}, marker[32] = {};
        // A line that does not parse keeps its slot with the initial values, so entry i still
        // belongs to line i + 1 and mapCount does not change.
        if (!ScanKey(&text, "*map", "%d %s %s %s %d %s", &id, file, titleKey, subtitleKey, &mode, marker)) continue;
        MapInfo& m = mapTable[i];
        m.id = static_cast<u32>(id);
        CopyText(m.file, file);
        // The file holds string table keys; what is stored is the text found for them.
        CopyText(m.title, Text(titleKey));
        CopyText(m.subtitle, Text(subtitleKey));
        m.gameMode = mode;
        // Only a lone "N" or "n" gives 0; "NO", "Y" and an empty marker give 1.
        m.marked = (marker[0] == 'N' || marker[0] == 'n') && marker[1] == '\0' ? 0 : 1;
    }
}

// Ids need not equal table positions, hence the search; the first entry with the id wins.
MapInfo* CTitleManager::FindMap(u32 id) {
    if (mapCount < 1 || !mapTable) return nullptr;
    for (int i = 0; i < mapCount; ++i)
        if (mapTable[i].id == id) return &mapTable[i];
    return nullptr;
}

int CTitleManager::PickRandomRaceMap(u32 seed) const {
    // The maps the C library's draw "rand() mod map count" could name.
    auto qualifies = [this](const MapInfo& m) {
        return m.gameMode == 0 && m.id != 0 && m.id < static_cast<u32>(mapCount);
    };
    int qualifying = 0;
    for (int i = 0; mapTable && i < mapCount; ++i) qualifying += qualifies(mapTable[i]) ? 1 : 0;
    if (qualifying == 0) return -1;
    RunTimeRandom random(seed);
    // Picks among the qualifying maps by rank. With seed 1 the draw is 41; for qualifying ids 3, 5
    // and 8 that is 41 % 3 = 2, and the loop below passes 3 and 5 and returns 8. pick falls only
    // on qualifying maps, because && skips the decrement for the others.
    int pick = random.Next() % qualifying;
    for (int i = 0; i < mapCount; ++i)
        if (qualifies(mapTable[i]) && pick-- == 0) return static_cast<int>(mapTable[i].id);
    return -1;
}

// Goes by file order and returns the map's id, or -1 when no map has the mode.
int CTitleManager::FirstMapOfMode(s32 gameMode) const {
    for (int i = 0; mapTable && i < mapCount; ++i)
        if (mapTable[i].gameMode == gameMode) return static_cast<int>(mapTable[i].id);
    return -1;
}

const char* CTitleManager::Text(const char* key) const {
    return services_.strings ? services_.strings->GetString(key) : "";
}

// ---- comparators ----

int ComparePartOrder(const void* a, const void* b) {
    u8 x = static_cast<const KPartInfo*>(a)->order, y = static_cast<const KPartInfo*>(b)->order;
    return x > y ? 1 : x < y ? -1 : 0;
}

int ComparePartsForSale(const void* a, const void* b) {
    const auto* x = static_cast<const KPartInfo*>(a);
    const auto* y = static_cast<const KPartInfo*>(b);
    // Parts with bit 0x80 set sort ahead of all others; within each group partId ascends.
    bool xFirst = (x->flags & 0x80) != 0, yFirst = (y->flags & 0x80) != 0;
    if (xFirst != yFirst) return xFirst ? -1 : 1;
    return x->partId > y->partId ? 1 : x->partId < y->partId ? -1 : 0;
}

// Compares instead of subtracting: serials are unsigned 32-bit, and a difference such as
// 3000000000 - 1 would turn negative as an int and reverse the order.
int CompareRoomsBySerial(const void* a, const void* b) {
    u32 x = static_cast<const RoomInfo*>(a)->serial, y = static_cast<const RoomInfo*>(b)->serial;
    return x > y ? 1 : x < y ? -1 : 0;
}
