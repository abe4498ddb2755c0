#pragma once
// The receiver of a connection's messages: the title manager for the lobby,
// the race scene for the game server.
#include "platform/Types.h"

class KPacketListener {
public:
    virtual ~KPacketListener() = default;
    // Nothing calls it; kept for the listeners that override it.
    virtual bool OnNotify(u32 a, u32 b, u32 c) { return true; }
    // Called once per complete frame, after unscrambling, with the payload
    // (valid only during the call) and its length. A handler reads no further
    // than length. False gives the stream up: the connection reports itself
    // lost at the end of this poll.
    virtual bool OnPacket(u8 type, const u8* payload, u32 length) { return true; }
};
