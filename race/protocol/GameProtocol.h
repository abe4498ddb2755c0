#pragma once
// The race's ids of the game-server protocol: the message types of both
// directions are those of client/net/GameProtocol.h, the room's game mode that
// of client/services/ClientIds.h; here the object ids by role. Every frame
// carries the lobby's FrameHeader; payloads are in GameRecords.h and in the
// handlers of CGameScene (SceneProtocol.cpp).
#include "client/net/GameProtocol.h"
#include "client/services/ClientIds.h"
#include "platform/Types.h"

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
