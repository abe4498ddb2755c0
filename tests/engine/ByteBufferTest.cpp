/*
 * Checks the byte cursors that build and parse little-endian messages. Each Put or Get call is
 * handed a cursor and returns the advanced one, which the tests assign back, so position and the
 * overrun mark travel through a chain of calls. The writer tests compare the buffer with
 * hand-written bytes, and the reader tests parse hand-built messages. Both sides are then driven
 * past their end, where the overrun mark must stay set and nothing may be written or read in part.
 */
#include "engine/util/ByteBuffer.h"

#include "platform/Cp949.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ints so that values such as 0xAB and character literals can share one list without
// narrowing errors; the cast keeps the low eight bits of each.
std::vector<u8> Bytes(std::initializer_list<int> v) {
    std::vector<u8> out;
    for (int b : v) out.push_back(static_cast<u8>(b));
    return out;
}

// buf must be the start of the memory w was made on. Only the first Size() bytes are copied, so
// the uninitialised rest of a test's buffer stays out of the comparison.
std::vector<u8> Written(const u8* buf, const ByteWriter& w) { return std::vector<u8>(buf, buf + w.Size()); }

TEST(ByteWriter, WritesLittleEndianFieldsInOrder) {
    u8 buf[32];
    ByteWriter w(buf, sizeof buf);
    w = PutU8(w, 0xAB);
    w = PutU16(w, 0x1234);
    w = PutU32(w, 0x12345678);
    w = PutString(w, "hi");
    const u8 run[] = {9, 8, 7};
    w = PutBytes(w, run, 3);
    EXPECT_FALSE(w.Overrun());
    EXPECT_EQ(Written(buf, w), Bytes({0xAB, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 'h', 'i', 9, 8, 7}));
}

TEST(ByteWriter, EmptyAndNullSourcesWriteNothing) {
    u8 buf[8];
    ByteWriter w(buf, sizeof buf);
    w = PutString(w, "");
    w = PutString(w, nullptr);
    w = PutBytes(w, nullptr, 4);
    const u8 one = 1;
    w = PutBytes(w, &one, 0);
    // A negative count has to be taken as empty. Turned into an unsigned size it would be huge and
    // would mark the cursor as overrun.
    w = PutBytes(w, &one, -3);
    EXPECT_EQ(w.Size(), 0u);
    EXPECT_FALSE(w.Overrun());
}

// PutStr8 writes one length byte and then the text, cut to the given maximum. With 254 letters and
// a two-byte character, a maximum of 255 has room for the first half of the character only, so the
// length drops to 254.
TEST(ByteWriter, TextFieldsCarryTheirLengthByte) {
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t expectLen;
    };
    std::string korean = plat::KR("가");  // two bytes in CP949
    ASSERT_EQ(korean.size(), 2u);
    const Case cases[] = {
        {"", 255, 0},
        {"abc", 255, 3},
        {std::string(255, 'x'), 255, 255},
        {std::string(300, 'x'), 255, 255},            // the count never wraps
        {std::string(60, 'c'), 52, 52},               // a sender's own limit
        {std::string(254, 'a') + korean, 255, 254},   // never half a character
        {"ab" + korean, 3, 2},
    };
    for (const Case& c : cases) {
        // The largest field is 256 bytes, so 400 leaves room to spare and a cut can only come from
        // the maximum, not from the buffer.
        std::vector<u8> buf(400);
        ByteWriter w(buf.data(), buf.size());
        w = PutStr8(w, c.text.c_str(), c.max);
        ASSERT_FALSE(w.Overrun());
        ASSERT_EQ(w.Size(), c.expectLen + 1) << c.text.size();
        EXPECT_EQ(buf[0], c.expectLen);
        EXPECT_EQ(0, std::memcmp(buf.data() + 1, c.text.data(), c.expectLen));
    }
}

TEST(ByteWriter, NeverWritesPastItsEnd) {
    u8 buf[8];
    std::memset(buf, 0xEE, sizeof buf);
    // The writer is told of 3 of the 8 bytes, so a stray write would show in the 0xEE fill behind
    // them. After the first PutU16 one byte is free: the second needs two and fails, and the later
    // PutU8 is refused although it would fit.
    ByteWriter w(buf, 3);
    w = PutU16(w, 0x0102);
    w = PutU16(w, 0x0304);  // does not fit: nothing of it is written
    EXPECT_TRUE(w.Overrun());
    w = PutU8(w, 5);        // an overrun cursor stays overrun
    EXPECT_EQ(w.Size(), 2u);
    EXPECT_EQ(Bytes({buf[0], buf[1], buf[2], buf[3]}), Bytes({2, 1, 0xEE, 0xEE}));

    ByteWriter field(buf, 4);
    field = PutStr8(field, "abcd");  // 5 bytes: the field is not written in part
    EXPECT_TRUE(field.Overrun());
    // The byte still holds the 2 left from 0x0102; a length byte written before the check for room
    // would have made it 4.
    EXPECT_EQ(buf[0], 2);

    // A null buffer counts as having no room, whatever size is claimed for it.
    ByteWriter none(nullptr, 100);
    none = PutU32(none, 1);
    EXPECT_TRUE(none.Overrun());
}

TEST(ByteReader, ReadsFieldsAndTexts) {
    // In order: a u8, a u16, a u32, a text with length byte 3, the 11 bytes of "hello world"
    // without a length, and two last bytes, 24 in all.
    const std::vector<u8> msg = Bytes({0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 3, 'a', 'b', 'c', 'h', 'e', 'l',
                                       'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 5, 6});
    ByteReader r(msg.data(), msg.size());
    u8 a = 0;
    u16 b = 0;
    u32 c = 0;
    char name[16];
    char word[16];
    // Filled beforehand, so that an empty result proves the terminator was written.
    char none[4] = "zz";
    u8 run[2];
    r = GetU8(r, &a);
    r = GetU16(r, &b);
    r = GetU32(r, &c);
    r = GetStr8(r, name);
    const std::size_t before = r.Consumed();
    r = GetString(r, none, 0);  // an empty text, no bytes
    EXPECT_EQ(r.Consumed(), before);
    r = GetString(r, word, 5);  // the first 5 of an 11-byte text
    EXPECT_EQ(r.Consumed(), before + 5);
    // A null destination still moves the cursor: 5 bytes read and 6 skipped make up the 11-byte
    // text, which puts the next read on the 5.
    r = GetBytes(r, nullptr, 6);  // skipped
    r = GetBytes(r, run, 2);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(a, 0x7F);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0x12345678u);
    EXPECT_STREQ(name, "abc");
    EXPECT_STREQ(none, "");
    EXPECT_STREQ(word, "hello");
    EXPECT_EQ(run[0], 5);
    EXPECT_EQ(run[1], 6);
}

TEST(ByteReader, TextsAreCutToTheirFieldAndStillConsumed) {
    std::string korean = plat::KR("가");
    std::string text = std::string(30, 'n') + korean + "tail";  // 36 bytes; the character straddles byte 31
    // The length byte is 36, and 0x42 behind the text is a marker that is read correctly only if
    // all 36 bytes were consumed.
    const std::string wire = std::string(1, static_cast<char>(text.size())) + text + "\x42";
    const std::vector<u8> msg(wire.begin(), wire.end());
    ByteReader r(msg.data(), msg.size());
    // Room for 31 bytes and the terminator. The two-byte character starts at offset 30, so only
    // its first half would fit, and the text is cut to 30.
    char nick[32];
    u8 after = 0;
    r = GetStr8(r, nick);
    r = GetU8(r, &after);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(std::string(nick), std::string(30, 'n'));
    EXPECT_EQ(after, 0x42);  // the whole field was consumed
}

TEST(ByteReader, TextFieldsOfLength0And255) {
    // Built from counted strings because a zero byte at the front of a literal would end it at
    // once.
    const std::string wire = std::string(1, '\0') + std::string(1, '\xFF') + std::string(255, 'k');
    const std::vector<u8> msg(wire.begin(), wire.end());
    ByteReader r(msg.data(), msg.size());
    char empty[8] = "old";
    // 255 bytes and the terminator fill this exactly, so the longest text a length byte can
    // announce is read uncut.
    char full[256];
    r = GetStr8(r, empty);
    r = GetStr8(r, full);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(std::string(full), std::string(255, 'k'));
}

TEST(ByteReader, ReadsPastTheEndYieldZeroAndMarkTheMessage) {
    const u8 two[] = {1, 2};
    ByteReader r(two, sizeof two);
    u32 v = 99;
    // Four bytes are asked for and two are left. The value becomes 0, not a partial number, and
    // the two bytes are given up, so Remaining() is 0.
    r = GetU32(r, &v);
    EXPECT_TRUE(r.Overrun());
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(r.Remaining(), 0u);
    u16 later = 5;
    r = GetU16(r, &later);  // every later read yields 0 too
    EXPECT_EQ(later, 0);

    // The length byte promises 9 bytes but 2 follow; the result is an empty text and not "ab".
    const u8 shortText[] = {9, 'a', 'b'};
    ByteReader t(shortText, sizeof shortText);
    char text[8] = "old";
    t = GetStr8(t, text);
    EXPECT_TRUE(t.Overrun());
    EXPECT_STREQ(text, "");

    ByteReader empty(shortText, 0);
    u8 bytes[3] = {7, 7, 7};
    empty = GetBytes(empty, bytes, 3);
    EXPECT_TRUE(empty.Overrun());
    // The OR is 0 only if all three bytes were cleared.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);

    ByteReader none(nullptr, 10);
    u8 x = 3;
    none = GetU8(none, &x);
    EXPECT_TRUE(none.Overrun());
    EXPECT_EQ(x, 0);
}

}  // namespace
