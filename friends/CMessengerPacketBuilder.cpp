/*
 * Turns friend-list requests into framed messages. Each public sender names an opcode, a row of
 * field kinds and a matching row of values; SendRequest writes those into a payload, and Send puts
 * the header in front and hands the whole frame to the socket. Nothing is kept between calls: both
 * buffers live on the stack. A request that overruns its buffer is dropped whole, never sent in
 * part.
 */
#include "friends/CMessengerPacketBuilder.h"

#include "engine/util/ByteBuffer.h"
#include "friends/CMessengerConnection.h"

#include <cstring>
#include <string_view>

namespace {

// The writer is passed and returned by value, so the caller must assign the result back or the
// next field would overwrite this one. A null name gives a field of zeros. In a 24-byte field, a
// 5-byte name leaves 19 zeros and a 30-byte name is cut to 24.
ByteWriter PutNameField(ByteWriter w, const char* name, std::size_t field) {
    u8* p = w.Take(field);
    if (!p) return w;
    std::memset(p, 0, field);
    if (name) std::memcpy(p, name, strnlen(name, field));
    return w;
}

// The names of an invitation: tokens of the text (read up to its limit),
// empty ones skipped, at most kMaxInvited; a count first.
ByteWriter PutNameList(ByteWriter w, const char* names) {
    // The tokens are views into the caller's text, so nothing is copied until they are written
    // below. A null text leaves no tokens and sends a count of 0.
    std::string_view text;
    if (names) text = std::string_view(names, strnlen(names, CMessengerPacketBuilder::kNamesTextBytes));
    std::string_view tokens[CMessengerPacketBuilder::kMaxInvited];
    u16 count = 0;
    // For "a,,b" the passes take "a", an empty token that is skipped, and "b", giving a count of
    // 2. A sixth name is left unread.
    while (!text.empty() && count < CMessengerPacketBuilder::kMaxInvited) {
        const std::size_t comma = text.find(',');
        std::string_view token = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (!token.empty()) tokens[count++] = token;
    }
    // The count precedes the names on the wire, which is why the tokens are gathered first. Five
    // names make the longest list: 2 + 5 * 24 = 122 bytes.
    w = PutU16(w, count);
    for (u16 i = 0; i < count; ++i) {
        u8* p = w.Take(CMessengerPacketBuilder::kFriendNameBytes);
        if (!p) return w;
        std::memset(p, 0, CMessengerPacketBuilder::kFriendNameBytes);
        std::memcpy(p, tokens[i].data(), std::min<std::size_t>(tokens[i].size(), CMessengerPacketBuilder::kFriendNameBytes));
    }
    return w;
}

}  // namespace

using F = CMessengerPacketBuilder::Field;

bool CMessengerPacketBuilder::Send(int socketIndex, u16 opcode, const void* payload, int length) {
    CMessengerSocket* socket = connection_.Socket(socketIndex);
    // At most 1024 - 8 = 1016 payload bytes fit. A null payload is accepted only with length 0,
    // which sends a bare header.
    if (!socket || length < 0 || length > kFrameBytes - kHeaderBytes || (length > 0 && !payload)) return false;
    u8 frame[kFrameBytes];
    ByteWriter w(frame, sizeof frame);
    // The length field counts the header too: a 16-byte payload is announced as 24.
    w = PutU16(w, static_cast<u16>(length + kHeaderBytes));
    w = PutU16(w, 0);
    w = PutU16(w, opcode);
    w = PutU16(w, 0);
    w = PutBytes(w, static_cast<const u8*>(payload), length);
    if (w.Overrun()) return false;
    return socket->Send(frame, static_cast<int>(w.Size()));
}

// Fields and values are paired by position and the counts are not checked, so args must hold at
// least as many entries as fields. The field kind decides whether an entry's number or its text is
// read; a text given for a numeric field would be sent as 0.
bool CMessengerPacketBuilder::SendRequest(MessengerOp op, std::initializer_list<Field> fields,
                                          std::initializer_list<Arg> args) {
    u8 payload[kFrameBytes - kHeaderBytes];
    ByteWriter w(payload, sizeof payload);
    auto a = args.begin();
    for (Field f : fields) {
        const Arg& arg = *a++;
        switch (f) {
        case F::U8: w = PutU8(w, static_cast<u8>(arg.number)); break;
        case F::U16: w = PutU16(w, static_cast<u16>(arg.number)); break;
        case F::U32: w = PutU32(w, arg.number); break;
        case F::GroupName: w = PutNameField(w, arg.text, kGroupNameBytes); break;
        case F::FriendName: w = PutNameField(w, arg.text, kFriendNameBytes); break;
        case F::NameList: w = PutNameList(w, arg.text); break;
        }
    }
    if (w.Overrun()) return false;
    return Send(kRequestSocket, static_cast<u16>(op), payload, static_cast<int>(w.Size()));
}

bool CMessengerPacketBuilder::SendGroupCreateRequest(const char* name) {
    return SendRequest(MessengerOp::GroupCreateRequest, {F::GroupName}, {name});
}
bool CMessengerPacketBuilder::SendGroupDeleteRequest(u16 group, const char* name) {
    return SendRequest(MessengerOp::GroupDeleteRequest, {F::U16, F::GroupName}, {group, name});
}
bool CMessengerPacketBuilder::SendFriendAddRequest(const char* name) {
    return SendRequest(MessengerOp::FriendAddRequest, {F::FriendName}, {name});
}
// The answer byte goes ahead of the name on the wire, the reverse of the parameter order.
bool CMessengerPacketBuilder::SendFriendAddAnswer(const char* name, u8 answer) {
    return SendRequest(MessengerOp::FriendAddAnswer, {F::U8, F::FriendName}, {answer, name});
}
bool CMessengerPacketBuilder::SendFriendDeleteRequest(const char* name) {
    return SendRequest(MessengerOp::FriendDeleteRequest, {F::FriendName}, {name});
}
bool CMessengerPacketBuilder::SendFriendMoveRequest(u16 group, const char* name) {
    return SendRequest(MessengerOp::FriendMoveRequest, {F::U16, F::FriendName}, {group, name});
}
bool CMessengerPacketBuilder::SendFriendLocateRequest(const char* name) {
    return SendRequest(MessengerOp::FriendLocateRequest, {F::FriendName}, {name});
}
bool CMessengerPacketBuilder::SendChatInviteRequest(const char* names) {
    return SendRequest(MessengerOp::ChatInviteRequest, {F::NameList}, {names});
}
// The payload is 1 + 24 + 2 = 27 bytes, so the frame is 35.
bool CMessengerPacketBuilder::SendChatInviteAnswer(u8 answer, const char* name, u16 value) {
    return SendRequest(MessengerOp::ChatInviteAnswer, {F::U8, F::FriendName, F::U16}, {answer, name, value});
}
bool CMessengerPacketBuilder::SendMessengerStateReport(u32 state) {
    return SendRequest(MessengerOp::MessengerStateReport, {F::U32}, {state});
}
