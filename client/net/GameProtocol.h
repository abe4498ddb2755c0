#pragma once
// The game server's protocol ids. The client core sends three messages of it
// itself (the time probe and the join request when the game connection
// opens, the own car's state every 0.8 s); the race speaks the rest and adds
// its types here, client to server in GameRequest, server to client in a
// GameMessage enum beside it. Frames are those of the lobby connection
// (FrameHeader, scrambled), sent with CNetworkDevice::SendToGame.
#include "platform/Types.h"

enum class GameRequest : u8 {
    GameJoinRequest = 1,
    CarStateUpdate = 4,
    TimeRequest = 11,
};

constexpr u8 Wire(GameRequest type) { return static_cast<u8>(type); }
