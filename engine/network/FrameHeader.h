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
#include "platform/Types.h"

#include <cstddef>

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
// scrambles and unscrambles. A count of 0 or less changes nothing.
void ScramblePacket(u8 keyIndex, u8* bytes, int count);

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
