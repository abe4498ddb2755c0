#pragma once
// The 8-byte header of every packet of the patch service and of the locator,
// little-endian: u16 total length (header included), u16 0, u16 0, u16
// command; then the payload.
#include <cstdint>
#include <cstring>

namespace patch {

constexpr int kHeaderSize = 8;
constexpr int kBufferSize = 10000;                     // packet and file-piece buffers
constexpr int kMaxPayload = kBufferSize - kHeaderSize;  // 9992
constexpr int kLocatorBufferSize = 260;
constexpr int kNameSize = 260;   // names and paths, terminator included
constexpr int kStampSize = 256;  // the stamp field, terminator included

enum Command : std::uint16_t {
    PATCH_HELLO = 0,
    PATCH_GET_FILE = 2,
    PATCH_RESUME_FILE = 16,
    LOCATOR_ANSWER = 228,
    LOCATOR_QUERY = 229,
    LOCATOR_BYE = 230,
};

inline void PutU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline std::uint16_t GetU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Writes header and payload into buffer (of bufferSize bytes); the packet's
// length, or -1 when it does not fit.
inline int BuildPacket(unsigned char* buffer, int bufferSize, std::uint16_t command, const void* payload, int length) {
    if (length < 0 || length > bufferSize - kHeaderSize || (length > 0 && !payload)) return -1;
    PutU16(buffer, static_cast<std::uint16_t>(length + kHeaderSize));
    PutU16(buffer + 2, 0);
    PutU16(buffer + 4, 0);
    PutU16(buffer + 6, command);
    if (length > 0) std::memcpy(buffer + kHeaderSize, payload, static_cast<std::size_t>(length));
    return length + kHeaderSize;
}

}  // namespace patch
