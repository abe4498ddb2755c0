#pragma once
// The frame of the lobby and game-server connections: a 4-byte header, then
// the payload.
//   u16 total length, header included (4 + payload length)
//   u8  key index: 0 = body plain, 1..99 = body scrambled with that entry of
//       PacketKeyTable; 100 and above are invalid
//   u8  message type
// The body (type byte and payload) is scrambled; length and key index are
// always plain. A frame is at most 4096 bytes, the receiver's whole buffer,
// so a payload holds at most 4092 bytes.
#include "engine/network/PacketKeyTable.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct FrameHeader {
    static constexpr std::size_t kSize = 4;
    static constexpr std::size_t kMaxFrame = 4096;
    static constexpr std::size_t kMaxPayload = kMaxFrame - kSize;
    static constexpr u8 kKeyLimit = 100;

    u16 length = 0;
    u8 keyIndex = 0;
    u8 type = 0;

    static FrameHeader Read(const u8* p) {
        FrameHeader h;
        h.length = static_cast<u16>(p[0] | (p[1] << 8));
        h.keyIndex = p[2];
        h.type = p[3];
        return h;
    }
    void Write(u8* p) const {
        p[0] = static_cast<u8>(length);
        p[1] = static_cast<u8>(length >> 8);
        p[2] = keyIndex;
        p[3] = type;
    }
    // A header the receiver accepts: 4..4096 bytes, key index below 100.
    bool IsValid() const { return length >= kSize && length <= kMaxFrame && keyIndex < kKeyLimit; }
};

// XORs count bytes with the scrambling byte of the key index; the same call
// scrambles and unscrambles. A count of 0 or less changes nothing. Inline:
// every received frame goes through it, most of them a few bytes long.
inline void ScramblePacket(u8 keyIndex, u8* bytes, int count) {
    if (!bytes || count <= 0) return;
    const u8 k = PacketKeyTable::Key(keyIndex);
    if (k == 0) return;
    std::size_t n = static_cast<std::size_t>(count);
    std::size_t i = 0;
    // Wide blocks first: every received frame is unscrambled in place.
#if defined(__SSE2__)
    const __m128i wide = _mm_set1_epi8(static_cast<char>(k));
    for (; i + 16 <= n; i += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(bytes + i);
        _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), wide));
    }
#endif
    // The tail in at most four steps, so short frames take few branches.
    const u64 wide8 = 0x0101010101010101ull * k;
    const std::size_t left = n - i;
    if (left & 8) {
        u64 w;
        std::memcpy(&w, bytes + i, 8);
        w ^= wide8;
        std::memcpy(bytes + i, &w, 8);
        i += 8;
    }
    if (left & 4) {
        u32 w;
        std::memcpy(&w, bytes + i, 4);
        w ^= static_cast<u32>(wide8);
        std::memcpy(bytes + i, &w, 4);
        i += 4;
    }
    if (left & 2) {
        bytes[i] ^= k;
        bytes[i + 1] ^= k;
        i += 2;
    }
    if (left & 1) bytes[i] ^= k;
}

// The key index of a new frame: the calendar second modulo 99, plus 1, so it
// lies in 1..99 and changes once a second. The client never sends 0.
u8 NewPacketKey();

// Builds a frame of type and payload into out (outSize bytes) with a new key
// index, scrambled. Returns the frame's length, or 0 when the payload is
// longer than 4092 bytes or out cannot hold the frame.
std::size_t BuildFrame(u8* out, std::size_t outSize, u8 type, const void* payload, std::size_t length);
// The same with a given key index (tests, and peers that choose their own).
std::size_t BuildFrameWithKey(u8* out, std::size_t outSize, u8 keyIndex, u8 type, const void* payload,
                              std::size_t length);
