#pragma once
// Cursor functions that write and read wire records field by field: every
// lobby request and every server message is built or parsed as one chain of
// calls, each taking a cursor and returning the cursor behind its field.
//
//   ByteWriter w(buffer, sizeof buffer);
//   w = PutU8(w, channel);
//   w = PutStr8(w, name);
//   if (w.Overrun()) ...            // the record did not fit: send nothing
//
//   ByteReader r(payload, length);
//   r = GetU16(r, &room);
//   r = GetStr8(r, title);          // title is a char array: cut to its field
//   if (r.Overrun()) return true;   // the message overran its frame: drop it
//
// Integers are little-endian and unaligned. A text on the wire ("str8") is a
// length byte and that many CP949 bytes, without a terminator.
//
// Both cursors know their end. Nothing is ever written or read past it: a
// write that does not fit writes nothing and marks the cursor overrun; a read
// past the end yields 0 (or "", or zeroed bytes), moves to the end and marks
// the cursor overrun. A handler checks Overrun() once, after reading every
// field and before acting, because a server can send any length. A cursor
// made from a null buffer is overrun at its first access, so a chain that
// starts from a failed allocation runs through harmlessly.
#include "platform/Types.h"

#include <cstddef>

class ByteWriter {
public:
    ByteWriter() = default;
    ByteWriter(u8* buffer, std::size_t size)
        : begin_(buffer), p_(buffer), end_(buffer ? buffer + size : buffer) {}

    bool Overrun() const { return overrun_; }
    // Bytes written so far.
    std::size_t Size() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
    u8* Position() const { return p_; }

    // Takes n bytes of room, or marks the cursor overrun and returns null.
    u8* Take(std::size_t n);

private:
    u8* begin_ = nullptr;
    u8* p_ = nullptr;
    u8* end_ = nullptr;
    bool overrun_ = false;
};

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const u8* data, std::size_t length)
        : begin_(data), p_(data), end_(data ? data + length : data) {}

    bool Overrun() const { return overrun_; }
    std::size_t Consumed() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
    const u8* Position() const { return p_; }

    // Takes n bytes, or moves to the end, marks the cursor overrun and returns null.
    const u8* Take(std::size_t n);

private:
    const u8* begin_ = nullptr;
    const u8* p_ = nullptr;
    const u8* end_ = nullptr;
    bool overrun_ = false;
};

// Writers.
ByteWriter PutU8(ByteWriter c, u8 v);
ByteWriter PutU16(ByteWriter c, u16 v);
ByteWriter PutU32(ByteWriter c, u32 v);
// The strlen(s) bytes of s: no length, no terminator. Null or empty: nothing.
ByteWriter PutString(ByteWriter c, const char* s);
// n bytes of src. A null source or a count below 1: nothing.
ByteWriter PutBytes(ByteWriter c, const u8* src, int n);
// A text field: a length byte, then the text. The text is cut to maxBytes
// (never above 255, the most a length byte can say) at a CP949 character
// boundary, so the count always matches the bytes that follow it.
ByteWriter PutStr8(ByteWriter c, const char* s, std::size_t maxBytes = 255);

// Readers. A null out skips the value but still consumes its bytes.
ByteReader GetU8(ByteReader c, u8* out);
ByteReader GetU16(ByteReader c, u16* out);
ByteReader GetU32(ByteReader c, u32* out);
// n bytes into out. A count below 1 reads nothing.
ByteReader GetBytes(ByteReader c, u8* out, int n);
// n bytes of text into out, which holds outSize bytes: at most outSize - 1
// are kept (cut at a CP949 character boundary) and the text is terminated;
// all n are consumed. n = 0 stores "";
// a count below 0 reads and stores nothing. A text that overruns the payload
// yields "".
ByteReader GetString(ByteReader c, char* out, int n, std::size_t outSize);
// A text field: the length byte, then GetString of that many bytes.
ByteReader GetStr8(ByteReader c, char* out, std::size_t outSize);

template <std::size_t N>
ByteReader GetString(ByteReader c, char (&out)[N], int n) {
    return GetString(c, out, n, N);
}
template <std::size_t N>
ByteReader GetStr8(ByteReader c, char (&out)[N]) {
    return GetStr8(c, out, N);
}
