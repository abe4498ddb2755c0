#include "engine/network/FrameHeader.h"

#include "engine/network/PacketKeyTable.h"
#include "platform/Clock.h"

#include <cstring>

void ScramblePacket(u8 keyIndex, u8* bytes, int count) {
    if (!bytes || count <= 0) return;
    const u8 k = PacketKeyTable::Key(keyIndex);
    if (k == 0) return;
    // Eight bytes at a time: frames are unscrambled in place on every poll.
    u64 wide = 0x0101010101010101ull * k;
    std::size_t n = static_cast<std::size_t>(count);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        std::memcpy(&w, bytes + i, 8);
        w ^= wide;
        std::memcpy(bytes + i, &w, 8);
    }
    for (; i < n; ++i) bytes[i] ^= k;
}

u8 NewPacketKey() {
    s64 t = plat::WallTime();
    s64 m = t % 99;
    if (m < 0) m += 99;
    return static_cast<u8>(m + 1);
}

std::size_t BuildFrameWithKey(u8* out, std::size_t outSize, u8 keyIndex, u8 type, const void* payload,
                              std::size_t length) {
    if (!out || length > FrameHeader::kMaxPayload || outSize < length + FrameHeader::kSize) return 0;
    if (length > 0 && !payload) return 0;
    FrameHeader h;
    h.length = static_cast<u16>(length + FrameHeader::kSize);
    h.keyIndex = keyIndex;
    h.type = type;
    h.Write(out);
    if (length > 0) std::memcpy(out + FrameHeader::kSize, payload, length);
    ScramblePacket(keyIndex, out + 3, static_cast<int>(length + 1));
    return length + FrameHeader::kSize;
}

std::size_t BuildFrame(u8* out, std::size_t outSize, u8 type, const void* payload, std::size_t length) {
    return BuildFrameWithKey(out, outSize, NewPacketKey(), type, payload, length);
}
