/*
 * Drives the network device through its Send methods and compares the type number and payload
 * bytes of each packet with hex written out by hand. Most tests use a recording device that keeps
 * packets in a list, built on a fake owner whose state, channel, room, observer flag and scene
 * steer what gets sent. The table of rows covers plain layouts and the keep-alive clock; the tests
 * after it cover text cutting, fixed lengths, observer mode and whisper echoes. The last two use
 * the real device with real connections, ending with one frame read back from a local socket and
 * descrambled.
 */
#include "ClientTestSupport.h"

#include "engine/network/FrameHeader.h"
#include "engine/network/KConnection.h"
#include "engine/network/PacketKeyTable.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads lower-case hex digits in pairs and skips every other character, so spaces can group the
// fields: "03 3412" gives the bytes 03, 34, 12. Upper-case letters are skipped too, and a last
// digit without a partner is dropped, so expected payloads must be written in lower case with
// whole pairs.
std::vector<u8> Hex(const char* text) {
    std::vector<u8> out;
    // -1 means no first digit is waiting. A waiting digit survives a space, so pairing depends on
    // the digits alone.
    int hi = -1;
    for (const char* p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else continue;
        if (hi < 0) hi = d;
        else {
            out.push_back(static_cast<u8>(hi * 16 + d));
            hi = -1;
        }
    }
    return out;
}

std::vector<u8> Concat(std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a request does to the owner's keep-alive clock: leave it alone, set it to zero in both
// tested states, or set it to zero in the Title state only.
enum Clock { kNo, kAlways, kTitle };

struct Row {
    const char* name;
    // The device comes in as an argument, so one row can be replayed in each client state.
    std::function<void(CNetworkDevice&)> send;
    u8 type;
    std::vector<u8> payload;
    Clock keepAlive;
};

// These 14 bytes appear unchanged and in this order in the create and change room payloads, where
// 128, 131 and 132 read as 80, 83 and 84.
const u8 kItems[14] = {1, 1, 1, 2, 1, 5, 1, 128, 1, 131, 1, 132, 0, 0};
const u8 kParts[3] = {9, 8, 7};

// Builds 2 + 2048 + 3 = 2053 bytes: a 16-bit 12, the ticket padded with zeros to its full field,
// then the three number arguments 1, 0, 0 of the call in the login row.
std::vector<u8> LoginPayload() {
    std::vector<u8> p = Hex("0c00");
    std::vector<u8> ticket(2048, 0);
    ticket[0] = 'T';
    ticket[1] = 'K';
    p = Concat(p, ticket);
    return Concat(p, Hex("01 00 00"));
}

// Numbers wider than a byte go out low byte first, so 0x1234 is written 3412. A text is preceded
// by its length in one byte, "pw" being 02 7077; only the third text of the user report has a
// 16-bit length. ChangeRoomRequest starts with 05 0900, which no argument supplies: these are the
// channel and room that the fixture sets in the owner.
std::vector<Row> Rows() {
    // Captured by value in the lambdas below, because they run after this local is gone.
    const RoomSettingsArg settings{1, 2, 1};
    return {
        {"KeepAlive", [](CNetworkDevice& n) { n.SendKeepAlive(); }, 1, {}, kNo},
        {"LoginRequest", [](CNetworkDevice& n) { n.SendLoginRequest("TK", 1, 0, 0); }, 2, LoginPayload(), kNo},
        {"JoinChannelRequest", [](CNetworkDevice& n) { n.SendJoinChannelRequest(3, 0x1234); }, 5, Hex("03 3412"), kNo},
        {"JoinRoomRequest", [](CNetworkDevice& n) { n.SendJoinRoomRequest(3, 0x0102, "pw"); }, 6,
         Hex("03 0201 02 7077"), kAlways},
        {"ChannelListRequest", [](CNetworkDevice& n) { n.SendChannelListRequest(0, 9); }, 10, Hex("00 09"), kAlways},
        {"RoomListRequest", [](CNetworkDevice& n) { n.SendRoomListRequest(2, 21, 21); }, 11, Hex("02 1500 1500"), kNo},
        {"UserListRequest", [](CNetworkDevice& n) { n.SendUserListRequest(2, 0xFFFE, 70, 70); }, 12,
         Hex("02 feff 4600 4600"), kAlways},
        {"CreateRoomRequest",
         [settings](CNetworkDevice& n) { n.SendCreateRoomRequest(4, "room", "", 8, settings, kItems, 0x0203); }, 13,
         Hex("04 04 726f6f6d 00 08 01 02 01 0101 0102 0105 0180 0183 0184 0000 0302 000000"), kAlways},
        {"FindUserRequest", [](CNetworkDevice& n) { n.SendFindUserRequest("bob"); }, 14, Hex("03 626f62"), kAlways},
        {"ChangeRoomRequest",
         [settings](CNetworkDevice& n) { n.SendChangeRoomRequest("r", "p", 4, settings, kItems, 7); }, 15,
         Hex("05 0900 01 72 01 70 04 01 02 01 0101 0102 0105 0180 0183 0184 0000 0700"), kAlways},
        {"WhisperRequest", [](CNetworkDevice& n) { n.SendWhisperRequest("bo", "hi"); }, 19, Hex("02 626f 02 6869"),
         kTitle},
        {"RoomDetailsRequest", [](CNetworkDevice& n) { n.SendRoomDetailsRequest(1, 0x0A0B); }, 24, Hex("01 0b0a"),
         kAlways},
        {"ProfileRequest", [](CNetworkDevice& n) { n.SendProfileRequest(1, 2, 0x0304); }, 25, Hex("01 0200 0403"),
         kAlways},
        {"ChatRequest", [](CNetworkDevice& n) { n.SendChatRequest(1, "yo"); }, 27, Hex("01 02 796f"), kTitle},
        {"SetWhisperRefusal", [](CNetworkDevice& n) { n.SendSetWhisperRefusal(1); }, 35, Hex("01"), kTitle},
        {"SetInviteRefusal", [](CNetworkDevice& n) { n.SendSetInviteRefusal(1); }, 36, Hex("01"), kAlways},
        {"InviteRequest", [](CNetworkDevice& n) { n.SendInviteRequest("a", "bc"); }, 37, Hex("01 61 02 6263"), kAlways},
        {"RefuseInvitation", [](CNetworkDevice& n) { n.SendRefuseInvitation("a", ""); }, 39, Hex("01 61 00"), kAlways},
        {"KickVoteRequest", [](CNetworkDevice& n) { n.SendKickVoteRequest("x", "why"); }, 40, Hex("01 78 03 776879"),
         kAlways},
        {"KickVoteAnswer", [](CNetworkDevice& n) { n.SendKickVoteAnswer("x"); }, 41, Hex("01 78"), kAlways},
        {"ReportUserRequest", [](CNetworkDevice& n) { n.SendReportUserRequest("a", "b", "ccc", 2); }, 43,
         Hex("01 61 01 62 0300 636363 02"), kAlways},
        {"SelectMapRequest", [](CNetworkDevice& n) { n.SendSelectMapRequest(1, 2, 0x0304); }, 46, Hex("01 0200 0403"),
         kAlways},
        {"BuyItemRequest", [](CNetworkDevice& n) { n.SendBuyItemRequest(5); }, 47, Hex("05"), kAlways},
        {"SellItemRequest", [](CNetworkDevice& n) { n.SendSellItemRequest(2); }, 48, Hex("02"), kAlways},
        {"ChooseFirstCarRequest", [](CNetworkDevice& n) { n.SendChooseFirstCarRequest(0x0102, 3); }, 50,
         Hex("0201 03"), kAlways},
        {"BuyCarRequest", [](CNetworkDevice& n) { n.SendBuyCarRequest(0x0102, 3); }, 51, Hex("0201 03"), kAlways},
        {"PartsListRequest", [](CNetworkDevice& n) { n.SendPartsListRequest(0x0100); }, 53, Hex("0001"), kAlways},
        {"EquipPartsRequest", [](CNetworkDevice& n) { n.SendEquipPartsRequest(0x0102, 4, 3, kParts); }, 54,
         Hex("0201 04 03 090807"), kAlways},
        {"ChangeColorRequest", [](CNetworkDevice& n) { n.SendChangeColorRequest(0x0102, 3); }, 55, Hex("0201 03"),
         kAlways},
        {"SelectCarRequest", [](CNetworkDevice& n) { n.SendSelectCarRequest(0x0102, 3); }, 56, Hex("0201 03"), kAlways},
        {"ChangeTeamRequest", [](CNetworkDevice& n) { n.SendChangeTeamRequest(1); }, 57, Hex("01"), kAlways},
        {"BuyPartRequest", [](CNetworkDevice& n) { n.SendBuyPartRequest(0x0102, 6); }, 60, Hex("0201 06"), kAlways},
        {"BuyEmoticonRequest", [](CNetworkDevice& n) { n.SendBuyEmoticonRequest(0x0A0B); }, 63, Hex("0b0a"), kAlways},
        {"EmoticonListRequest", [](CNetworkDevice& n) { n.SendEmoticonListRequest(0); }, 65, Hex("0000"), kAlways},
        {"AttachEmoticonRequest", [](CNetworkDevice& n) { n.SendAttachEmoticonRequest(2, 0x0A0B); }, 66,
         Hex("02 0b0a"), kAlways},
        {"DetachEmoticonRequest", [](CNetworkDevice& n) { n.SendDetachEmoticonRequest(2); }, 67, Hex("02"), kAlways},
    };
}

// The owner is declared before the device, which is constructed with it and reads it at each send.
// Each test gets a fresh pair.
struct DeviceFixture : ::testing::Test {
    FakeOwner m;
    RecordingNetwork net{m};
    void SetUp() override {
        // Channel 5, room 9, slot 2 of the own record.
        m.channel = 5;
        m.room = 9;
        m.slot = 2;
    }
};

TEST_F(DeviceFixture, EveryRequestLaysOutItsPayloadAndKeepsTheKeepAliveClockByItsRule) {
    for (const Row& row : Rows()) {
        // Both states are needed to tell kTitle from kAlways, as the two agree in the Title state.
        for (ClientState state : {ClientState::Title, ClientState::Game}) {
            net.sent.clear();
            m.state = state;
            // Any value but zero would do: it makes a reset visible and is set again for each
            // send, so an earlier reset can't hide a missing one.
            m.keepAliveClock = 7.0f;
            row.send(net);
            // Must stop the test on failure, since the next lines index the first packet.
            ASSERT_EQ(net.sent.size(), 1u) << row.name;
            EXPECT_EQ(net.sent[0].type, row.type) << row.name;
            EXPECT_EQ(net.sent[0].payload, row.payload) << row.name;
            const bool reset = row.keepAlive == kAlways || (row.keepAlive == kTitle && state == ClientState::Title);
            EXPECT_EQ(m.keepAliveClock, reset ? 0.0f : 7.0f) << row.name << " state " << ToInt(state);
        }
    }
}

TEST_F(DeviceFixture, TextsAreCutToTheirFieldsOnCharacterBoundaries) {
    // A chat text holds at most 52 bytes: 60 are cut to 52, and with the kind byte and the length
    // byte the payload is 54. The next call fits exactly and loses nothing.
    net.SendChatRequest(0, std::string(60, 'a').c_str());
    net.SendChatRequest(0, std::string(52, 'b').c_str());
    // 51 ASCII bytes and a Korean character: the character does not fit whole.
    const std::string korean = std::string(51, 'c') + plat::KR("가");
    // 51 + 2 = 53 bytes is one over the limit. Cutting at 52 would leave half a character, so the
    // text ends at 51 and the payload is 53.
    net.SendChatRequest(0, korean.c_str());
    // The one-byte length can't count past 255, so 300 bytes are cut to that.
    net.SendFindUserRequest(std::string(300, 'd').c_str());
    // A report's evidence has a 16-bit count: its 896 bytes go whole.
    net.SendReportUserRequest("who", "why", std::string(896, 'e').c_str(), 0);
    // Too long for a frame even with a 16-bit count, so the evidence must be cut; the last check
    // adds the 4 header bytes to the payload.
    net.SendReportUserRequest("who", "why", std::string(5000, 'f').c_str(), 0);
    ASSERT_EQ(net.sent.size(), 6u);
    EXPECT_EQ(net.sent[0].payload.size(), 54u);
    EXPECT_EQ(net.sent[0].payload[1], 52);
    EXPECT_EQ(net.sent[1].payload.size(), 54u);
    EXPECT_EQ(net.sent[2].payload[1], 51);
    EXPECT_EQ(net.sent[2].payload.size(), 53u);
    EXPECT_EQ(net.sent[3].payload[0], 255);
    EXPECT_EQ(net.sent[3].payload.size(), 256u);
    EXPECT_EQ(net.sent[4].payload.size(), 4u + 4u + 2u + 896u + 1u);
    // The count sits at index 8, after two texts of one length byte and three letters each.
    EXPECT_EQ(net.sent[4].payload[8] | (net.sent[4].payload[9] << 8), 896);
    // No frame passes 4096 bytes.
    EXPECT_LE(net.sent[5].payload.size() + 4u, 4096u);
}

TEST_F(DeviceFixture, TheLengthsTheServersCheck) {
    // A null password is sent as an empty text, a single zero length byte.
    net.SendJoinRoomRequest(1, 2, nullptr);
    net.SendCreateRoomRequest(1, "12345678", nullptr, 8, {}, kItems, 0);
    net.SendLoginRequest(std::string(3000, 'T').c_str(), 0, 0, 1);  // a ticket never passes its 2048 bytes
    net.SendLoginRequest("", 0, 0, 0);
    ASSERT_EQ(net.sent.size(), 4u);
    EXPECT_EQ(net.sent[0].payload, Hex("01 0200 00"));
    // 1 channel + 9 name + 1 empty password + 1 + 3 settings + 14 items + 2 + 3 closing zeros =
    // 34. Index 31 is the first of those zeros.
    EXPECT_EQ(net.sent[1].payload.size(), 34u);
    EXPECT_EQ(net.sent[1].payload[31], 0);
    EXPECT_EQ(net.sent[2].payload.size(), 2053u);
    // The last byte is the fourth argument, still in its place after the overlong ticket was cut;
    // an empty ticket takes the same 2048 bytes.
    EXPECT_EQ(net.sent[2].payload[2052], 1);
    EXPECT_EQ(net.sent[3].payload.size(), 2053u);
}

// With the observer flag set, the same call goes out as type 221. The first byte is the 5 held by
// the owner rather than the argument 3, and the password is left out.
TEST_F(DeviceFixture, ObserverModeTakesTheObserverForms) {
    m.observer = 1;
    net.SendJoinRoomRequest(3, 0x0102, "pw");
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, 221);
    EXPECT_EQ(net.sent[0].payload, Hex("05 0201"));
}

TEST_F(DeviceFixture, AWhisperIsEchoedWhereThePlayerIsAndACaughtOneIsNotSent) {
    auto scene = std::make_unique<FakeScene>();
    // The test keeps ownership; the owner gets a plain pointer, and the scene lives until the test
    // ends.
    FakeScene* s = scene.get();
    m.scene = s;
    std::vector<std::string> echoes;
    net.whisperEcho = [&](const char* target, const char* text) {
        echoes.push_back(std::string(target ? target : "(system)") + ":" + text);
    };
    // In the Title state the echo goes to the callback; in the Game state it becomes a line of the
    // scene, and the callback is not what shows it.
    m.state = ClientState::Title;
    net.SendWhisperRequest("bob", "hello");
    EXPECT_EQ(echoes, (std::vector<std::string>{"bob:hello"}));
    m.state = ClientState::Game;
    net.SendWhisperRequest("bob", "hey");
    ASSERT_EQ(s->lines.size(), 1u);
    EXPECT_EQ(s->lines[0].colourKind, 5);
    EXPECT_EQ(std::string(s->lines[0].text), plat::KR("[bob님에게 귓속말]") + "hey");
    // 40 characters are 80 bytes in CP949, before the 18-byte prefix. The stored line stops at 78:
    // the prefix and 30 whole characters.
    std::string korean;
    for (int i = 0; i < 40; ++i) korean += plat::KR("가");
    net.SendWhisperRequest("bob", korean.c_str());
    ASSERT_EQ(s->lines.size(), 2u);
    EXPECT_EQ(std::strlen(s->lines[1].text), 78u);  // 79 would split a character
    // Leaves only the "hey" line, so the line added by the caught whisper is at index 1.
    s->lines.pop_back();
    m.catches = true;
    net.SendWhisperRequest("bob", "bad");
    EXPECT_EQ(s->lines.size(), 2u);
    EXPECT_EQ(s->lines[1].colourKind, 2);
    // The three whispers before the caught one. The caught one added a line of colour 2 and no
    // packet.
    EXPECT_EQ(net.Count(19), 3);
    // Without a room there is no echo, and the request goes out all the same.
    m.room = 0xFFFF;
    // The owner still catches texts here, yet this request is sent, bringing the count to 4.
    net.SendWhisperRequest("bob", "bad");
    EXPECT_EQ(net.Count(19), 4);
}

TEST_F(DeviceFixture, CarStateUpdateIs30BytesOnTheGameConnection) {
    // 4 + 4 + 1 + five floats of 4 + 1 = 30 bytes, with floats in little-endian IEEE form, so 1.0
    // is 0000803f. The last argument 0xFE arrives as 0e: its upper four bits are not sent.
    net.SendCarStateUpdate(0x01020304, 0x0A0B0C0D, 5, 1.0f, -2.0f, 0.5f, 0.0f, 3.0f, 0xFE);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_TRUE(net.sent[0].game);
    EXPECT_EQ(net.sent[0].type, 4);
    EXPECT_EQ(net.sent[0].payload, Hex("04030201 0d0c0b0a 05 0000803f 000000c0 0000003f 00000000 00004040 0e"));
    // The device also keeps the record it sent, byte for byte.
    EXPECT_EQ(std::vector<u8>(net.CarStateRecord(), net.CarStateRecord() + 30), net.sent[0].payload);
}

TEST(NetworkDevice, PollingADownLobbyGivesMinusOneWhateverTheGameDoes) {
    KConnection lobby, game;  // outlive the device, which closes them
    FakeOwner owner;
    CNetworkDevice net(owner);
    lobby.Init(1024);
    game.Init(0);
    net.Attach(&lobby, &game);
    EXPECT_EQ(net.Poll(), -1);
    // Neither 0 nor 70000 is a usable TCP port, the largest being 65535, so both calls must fail.
    EXPECT_FALSE(net.ConnectLobby("127.0.0.1", 0));
    EXPECT_FALSE(net.ConnectLobby("127.0.0.1", 70000));
}

TEST(NetworkDevice, TheLoginFrameOnTheWireIsScrambledWithTheSharedTable) {
    std::string error;
    ASSERT_TRUE(LoadWireSettings(error, PD_SOURCE_DIR "/config")) << error;
    plat::VirtualClock clock(0, 1700000042);  // fixes the key index
    // Has to be in place before the send, which takes the key index from this clock.
    plat::ScopedClock scoped(clock);
    plat::net::TcpListener listener;
    ASSERT_TRUE(listener.Listen());
    KConnection lobby, game;
    lobby.Init(1024);
    game.Init(0);
    FakeOwner owner;
    CNetworkDevice net(owner);
    net.Attach(&lobby, &game);
    ASSERT_TRUE(net.ConnectLobby("127.0.0.1", listener.Port()));
    plat::net::TcpSocket peer = listener.Accept();
    ASSERT_TRUE(peer.IsOpen());
    net.SendLoginRequest("TICKET", 0, 1, 0);
    std::vector<u8> frame(2057);
    std::size_t got = 0;
    // TCP may deliver the frame in pieces, so reading goes on until all 2057 bytes are in. A
    // two-second silence, a close or an error ends the loop, and the size check below then fails.
    while (got < frame.size() && peer.WaitReadable(2000)) {
        long n = peer.Recv(frame.data() + got, frame.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(got, 2057u);
    EXPECT_EQ(frame[0] | (frame[1] << 8), 2057);
    const u8 key = frame[2];
    // 1700000042 % 99 is 59, so the index is 60. The + 1 keeps it within 1 to 99.
    EXPECT_EQ(key, 1700000042 % 99 + 1);
    // Length and key index travel in the clear, since the receiver needs them first. From the type
    // byte on, each byte is XORed with the same key byte, and doing it again restores it.
    for (std::size_t i = 3; i < frame.size(); ++i) frame[i] ^= PacketKeyTable::Key(key);
    EXPECT_EQ(frame[3], 2);
    EXPECT_EQ(frame[4] | (frame[5] << 8), 12);
    // Stops at the first zero of the padding, which also shows that the ticket is followed by one.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&frame[6])), "TICKET");
    // The three number arguments 0, 1, 0 follow the ticket field; index 2056 is the last byte of
    // the frame.
    EXPECT_EQ(frame[6 + 2048], 0);
    EXPECT_EQ(frame[6 + 2049], 1);
    EXPECT_EQ(frame[6 + 2050], 0);
}

}  // namespace
