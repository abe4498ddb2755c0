/*
 * Writes and reads little-endian fields through cursors that are passed and returned by value, so
 * a caller must keep the returned cursor to move on. The fields get their bytes from Take, which
 * checks the room, advances and returns the start of the range, or sets a lasting overrun flag and
 * returns null. A failed Put then writes nothing and a failed Get yields zeros or an empty text,
 * so a caller can chain calls and test Overrun once at the end.
 */
#include "engine/util/ByteBuffer.h"

#include "platform/Cp949.h"

#include <cstring>
#include <string_view>

u8* ByteWriter::Take(std::size_t n) {
    if (overrun_ || !p_ || n > Remaining()) {
        overrun_ = true;
        return nullptr;
    }
    u8* at = p_;
    p_ += n;
    return at;
}

const u8* ByteReader::Take(std::size_t n) {
    if (overrun_ || !p_ || n > Remaining()) {
        overrun_ = true;
        // Jumping to the end keeps the leftover bytes of a short field from being read as the next
        // one.
        p_ = end_;
        return nullptr;
    }
    const u8* at = p_;
    p_ += n;
    return at;
}

ByteWriter PutU8(ByteWriter c, u8 v) {
    if (u8* p = c.Take(1)) p[0] = v;
    return c;
}

ByteWriter PutU16(ByteWriter c, u16 v) {
    if (u8* p = c.Take(2)) {
        // The low byte goes first: 0x1234 is stored as 0x34, 0x12.
        p[0] = static_cast<u8>(v);
        p[1] = static_cast<u8>(v >> 8);
    }
    return c;
}

ByteWriter PutU32(ByteWriter c, u32 v) {
    if (u8* p = c.Take(4)) {
        p[0] = static_cast<u8>(v);
        p[1] = static_cast<u8>(v >> 8);
        p[2] = static_cast<u8>(v >> 16);
        p[3] = static_cast<u8>(v >> 24);
    }
    return c;
}

ByteWriter PutString(ByteWriter c, const char* s) {
    // Neither a length nor a terminator is written, so the reader must know the size; null and
    // empty texts add nothing.
    if (!s || !*s) return c;
    std::size_t n = std::strlen(s);
    if (u8* p = c.Take(n)) std::memcpy(p, s, n);
    return c;
}

ByteWriter PutBytes(ByteWriter c, const u8* src, int n) {
    if (!src || n < 1) return c;
    if (u8* p = c.Take(static_cast<std::size_t>(n))) std::memcpy(p, src, static_cast<std::size_t>(n));
    return c;
}

ByteWriter PutStr8(ByteWriter c, const char* s, std::size_t maxBytes) {
    std::string_view text = s ? std::string_view(s) : std::string_view();
    // The length must fit the single byte written in front of the text.
    if (maxBytes > 255) maxBytes = 255;
    std::size_t n = plat::Cp949FitLength(text, maxBytes);
    // Room for the whole field first: a field is never written in part.
    if (c.Overrun() || c.Remaining() < n + 1) {
        // Asking for one byte more than remains is bound to fail, which marks the overrun without
        // writing anything.
        c.Take(c.Remaining() + 1);
        return c;
    }
    c = PutU8(c, static_cast<u8>(n));
    // The check above counted the length byte too, so there is still room for these n bytes.
    if (n > 0) std::memcpy(c.Take(n), text.data(), n);
    return c;
}

ByteReader GetU8(ByteReader c, u8* out) {
    const u8* p = c.Take(1);
    // A null out skips the field while the cursor still moves.
    if (out) *out = p ? p[0] : 0;
    return c;
}

ByteReader GetU16(ByteReader c, u16* out) {
    const u8* p = c.Take(2);
    if (out) *out = p ? static_cast<u16>(p[0] | (p[1] << 8)) : 0;
    return c;
}

ByteReader GetU32(ByteReader c, u32* out) {
    const u8* p = c.Take(4);
    if (out)
        *out = p ? static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) |
                       (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24)
                 : 0;
    return c;
}

ByteReader GetBytes(ByteReader c, u8* out, int n) {
    // A count below 1 leaves both the cursor and out untouched.
    if (n < 1) return c;
    const u8* p = c.Take(static_cast<std::size_t>(n));
    if (out) {
        if (p) std::memcpy(out, p, static_cast<std::size_t>(n));
        else std::memset(out, 0, static_cast<std::size_t>(n));
    }
    return c;
}

ByteReader GetString(ByteReader c, char* out, int n, std::size_t outSize) {
    if (n < 0) return c;
    const u8* p = c.Take(static_cast<std::size_t>(n));
    if (!out || outSize == 0) return c;
    std::size_t keep = p ? static_cast<std::size_t>(n) : 0;
    // Only the copy is shortened, not the read: with n 10 and outSize 8 at most 7 bytes are kept,
    // yet the cursor has moved past all 10.
    if (keep > outSize - 1)
        keep = plat::Cp949FitLength(std::string_view(reinterpret_cast<const char*>(p), keep), outSize - 1);
    if (keep > 0) std::memcpy(out, p, keep);
    out[keep] = '\0';
    return c;
}

ByteReader GetStr8(ByteReader c, char* out, std::size_t outSize) {
    u8 n = 0;
    c = GetU8(c, &n);
    // Without a length byte there is no text to read, so out becomes empty.
    if (c.Overrun()) {
        if (out && outSize > 0) out[0] = '\0';
        return c;
    }
    return GetString(c, out, n, outSize);
}
