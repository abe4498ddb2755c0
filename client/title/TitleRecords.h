#pragma once
// The lobby-side records of the title manager: a channel of the channel list,
// a room of the lobby's room list, a user of the lobby's user list, a player
// (the own record and each of the eight room slots), the room the player sits
// in and a track of "maplist.dat". They are kept by value in the title
// manager's fixed tables; the screens read them there.
#include "engine/info/KCarInfo.h"
#include "platform/Types.h"

struct ChannelInfo {
    u8 channel = 0;
    char name[80] = {};
    u16 users = 0;
    u16 maximum = 0;
    u8 minimumLevel = 0;
    u8 maximumLevel = 0;
};

// The 63 bytes of a room-list entry, in wire order.
struct RoomInfo {
    static constexpr u16 kEmptyNumber = 65535;
    // flags
    static constexpr u8 kUsed = 0x01;
    static constexpr u8 kPassword = 0x02;
    static constexpr int kItemPairs = 7;

    u16 number = kEmptyNumber;
    char name[40] = {};
    u8 counts = 0;  // low nibble players now, high nibble maximum players
    u8 flags = 0;   // bit 0 used, bit 1 password, bits 2-3 state (1 waiting), bits 4-7 no-item flag
    u8 mode = 0;    // low nibble game mode, high nibble team mode
    u8 itemSet[kItemPairs][2] = {};  // {enabled, item id}
    u32 serial = 0;

    bool Used() const { return (flags & kUsed) != 0; }
    bool HasPassword() const { return (flags & kPassword) != 0; }
    int State() const { return (flags >> 2) & 3; }
    int Players() const { return counts & 0x0F; }
    int MaximumPlayers() const { return counts >> 4; }
    // The emptied entry: the seventh item pair is left as it was.
    void Empty();
};

struct LobbyUserInfo {
    static constexpr u16 kEmptyNumber = 255;
    static constexpr u8 kUsed = 0x01;
    static constexpr u8 kMale = 0x02;

    u16 number = kEmptyNumber;
    char name[21] = {};
    u8 level = 255;
    u8 flags = 0;  // bit 0 used, bit 1 male, bits 2-5 location, bits 6-7 busy state

    bool Used() const { return (flags & kUsed) != 0; }
    void Empty();
};

struct PlayerInfo {
    static constexpr int kItemSlots = 4;
    static constexpr int kEmoticonSlots = 10;
    static constexpr u16 kRoomInLobby = 65534;
    static constexpr u16 kRoomNone = 65535;

    u8 level = 0;  // 0-21; 255 unset
    u8 sexMark = 0;  // 'M' male
    char nickname[21] = {};
    u32 experience = 0;
    u32 money = 0;
    u8 unused[2] = {};
    u8 team = 0;  // 0 red, 1 blue, 255 none
    u8 items[kItemSlots] = {};  // 255 empty
    s16 emoticons[kEmoticonSlots] = {};  // -1 none
    KCarInfo car;
    u8 occupied = 0;
    u8 state = 0;  // 1 waiting, 2 in the item shop, 3 ready
    u16 number = 0;  // user number in a channel lobby; slot 0-7 in a room
    u8 channel = 0;  // 255 none
    u16 room = 0;  // 65534 in the channel lobby, 65535 on the channel list
    u32 currentCarId = 0;  // own record only
    u32 reservedA = 0;
    u32 reservedB = 0;
    u32 startIndex = 0;  // the soccer and battle set-ups' start point of the car

    // Every field 0, the car emptied with every part slot empty: a zeroed
    // slot, but with no part slot that reads as part 0.
    void Zero() { *this = PlayerInfo(); }
};

struct CurrentRoomInfo {
    u16 master = 0;
    u16 ownNumberAtJoin = 0;
    u16 room = 0;
    u8 unused = 0;
    u8 players = 0;
    u8 maximum = 0;
    char name[41] = {};
    char password[9] = {};
};

struct MapInfo {
    char file[32] = {};
    char title[32] = {};
    char subtitle[32] = {};
    u8 marked = 0;
    s32 gameMode = 0;  // 0 race, 1 soccer, 2 battle
    u32 id = 0;
};
