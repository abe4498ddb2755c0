/*
 * Builds outgoing frames in the caller's buffer: header and payload are written plain, then the
 * body is scrambled in place under a key index taken from the clock.
 */
#include "engine/network/FrameHeader.h"

#include "platform/Clock.h"

#include <cstring>

u8 NewPacketKey() {
    s64 t = plat::WallTime();
    s64 m = t % 99;
    // A time before the epoch leaves a negative remainder: -1 becomes 98 and yields index 99, so
    // 0, the plain marker, never comes out.
    if (m < 0) m += 99;
    return static_cast<u8>(m + 1);
}

std::size_t BuildFrameWithKey(u8* out, std::size_t outSize, u8 keyIndex, u8 type, const void* payload,
                              std::size_t length) {
    // The payload limit is tested before the sum, which a huge length could otherwise wrap.
    if (!out || length > FrameHeader::kMaxPayload || outSize < length + FrameHeader::kSize) return 0;
    if (length > 0 && !payload) return 0;
    FrameHeader h;
    h.length = static_cast<u16>(length + FrameHeader::kSize);
    h.keyIndex = keyIndex;
    h.type = type;
    h.Write(out);
    if (length > 0) std::memcpy(out + FrameHeader::kSize, payload, length);
    // Key index 0 says the body is plain, whatever entry 0 of the table holds.
    if (keyIndex != 0) ScramblePacket(keyIndex, out + 3, static_cast<int>(length + 1));
    return length + FrameHeader::kSize;
}

std::size_t BuildFrame(u8* out, std::size_t outSize, u8 type, const void* payload, std::size_t length) {
    return BuildFrameWithKey(out, outSize, NewPacketKey(), type, payload, length);
}
