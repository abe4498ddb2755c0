#pragma once
// The message types of the game-server protocol, both directions. Every
// frame carries the lobby's FrameHeader; payloads are in GameRecords.h and
// in the handlers of CGameScene (SceneProtocol.cpp).
#include "platform/Types.h"

// Client to game server.
enum class GameRequest : u8 {
    GameJoinRequest = 1,   // u8 channel, u16 room, u8 room slot
    CarStateUpdate = 4,    // CarStateEvent of the own car
    GameReady = 5,         // empty
    InputChange = 6,       // u32 frame, u8 bits
    ItemEventReport = 7,   // ItemEvent
    CarFinished = 9,       // u32 frame, u8 random 0..2
    LeaveRace = 10,        // empty
    TimeRequest = 11,      // u32 client time
    EmoticonRequest = 13,  // u8 14, u8 emoticon object id, 12 zero bytes
    BallStateReport = 14,  // BallStateEvent
    GoalReport = 15,       // u32 frame, u8 side, u8 own car id
    ItemHitReport = 16,    // u8 car, u8 item, u8 0 (granted type), u8 box, u32 frame
    BattleHitReport = 17,  // empty
};

// Game server to client.
enum class GameMessage : u8 {
    GameJoinResult = 1,   // u8 result, 0 accepted
    CarStateUpdate = 4,   // CarStateEvent of any car
    RaceClockStart = 18,  // empty
    InputRelay = 19,      // InputEvent
    ItemEventRelay = 20,  // ItemEvent
    RaceStandings = 22,   // by the map's mode
    TimeSync = 23,        // u32 server frame, u32 server time ms
    TimeEcho = 24,        // u32 the client's time of TimeRequest
    EmoticonRelay = 25,   // the 14 bytes of EmoticonRequest
    BallStateRelay = 26,  // BallStateEvent
    GoalNotice = 27,      // u32 frame, u8 side, u8 scorer
    KickOff = 28,         // u32 frame, u8 car, u32 time
    ItemHitRelay = 29,    // u8 car, u8 item, u8 granted type, u8 box, u32 frame
};

constexpr u8 ToByte(GameRequest t) { return static_cast<u8>(t); }
constexpr u8 ToByte(GameMessage t) { return static_cast<u8>(t); }

// Object ids by role: every client builds the same world with these.
namespace raceid {
constexpr u8 kCars = 8;                  // 0..7, the room slots
constexpr u8 kFirstItem = 8;             // 8 + 4 x car + slot, up to 39
constexpr u8 kLastItem = 39;
constexpr u8 kFirstEmoticon = 40;        // 40 + 10 x car + slot, up to 119
constexpr u8 kLastEmoticon = 119;
constexpr u8 kBall = 120;
constexpr u8 kFirstBox = 121;            // up to 128
constexpr u8 kLastBox = 128;
constexpr u8 kGround = 129;
constexpr u8 kDisplay = 130;
constexpr u8 kCamera = 131;
constexpr u8 kNone = 255;
constexpr u8 ItemId(int car, int slot) { return static_cast<u8>(kFirstItem + 4 * car + slot); }
constexpr u8 EmoticonId(int car, int slot) { return static_cast<u8>(kFirstEmoticon + 10 * car + slot); }
}  // namespace raceid

// The room's game mode (also the map's).
enum class GameMode : u8 { Race = 0, Soccer = 1, Battle = 2 };
