#pragma once
// The game server's protocol ids, both directions. The client core sends
// three of its messages itself (the time probe and the join request when the
// game connection opens, the own car's state every 0.8 s); the race speaks
// the rest (race/protocol). Frames are those of the lobby connection
// (FrameHeader, scrambled), sent with CNetworkDevice::SendToGame.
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
