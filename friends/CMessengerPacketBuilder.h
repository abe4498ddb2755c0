#pragma once
// The messenger requests of the friend list, one sender per message, each
// framed behind its own 8-byte header and sent whole on socket 1:
//
//   offset 0  u16 frame length (payload + 8)   offset 4  u16 opcode
//   offset 2  u16 0                            offset 6  u16 0
//
// All integers are little-endian. A name field of n bytes holds the name cut
// to n bytes; a shorter name is followed by zeros to the end of the field, so
// a name of n bytes or more goes without a terminator, as the server reads
// it. Each sender returns whether the socket took the frame; a socket that
// was never connected refuses it.
#include "platform/Types.h"

#include <initializer_list>

class CMessengerConnection;

enum class MessengerOp : u16 {
    GroupCreateRequest = 202,
    GroupDeleteRequest = 206,
    FriendAddRequest = 304,
    FriendAddAnswer = 307,
    FriendDeleteRequest = 310,
    FriendMoveRequest = 312,
    FriendLocateRequest = 315,
    ChatInviteRequest = 403,
    ChatInviteAnswer = 406,
    MessengerStateReport = 410,
};

class CMessengerPacketBuilder {
public:
    static constexpr int kHeaderBytes = 8;
    static constexpr int kFrameBytes = 1024;
    static constexpr int kGroupNameBytes = 16;
    static constexpr int kFriendNameBytes = 24;
    // The invitation's names: a text read up to this many bytes, at most
    // this many names (the tree checks no more).
    static constexpr int kNamesTextBytes = 260;
    static constexpr int kMaxInvited = 5;
    // The socket every request goes on.
    static constexpr int kRequestSocket = 1;

    explicit CMessengerPacketBuilder(CMessengerConnection& connection) : connection_(connection) {}
    virtual ~CMessengerPacketBuilder() = default;

    // Sockets 0 and 1 only; a payload that does not fit the frame is not sent.
    bool Send(int socketIndex, u16 opcode, const void* payload, int length);

    bool SendGroupCreateRequest(const char* name);
    bool SendGroupDeleteRequest(u16 group, const char* name);
    bool SendFriendAddRequest(const char* name);
    bool SendFriendAddAnswer(const char* name, u8 answer);
    bool SendFriendDeleteRequest(const char* name);
    bool SendFriendMoveRequest(u16 group, const char* name);
    bool SendFriendLocateRequest(const char* name);
    // names: separated by ","; empty names are skipped.
    bool SendChatInviteRequest(const char* names);
    bool SendChatInviteAnswer(u8 answer, const char* name, u16 value);
    bool SendMessengerStateReport(u32 state);

    enum class Field : u8 { U8, U16, U32, GroupName, FriendName, NameList };
    struct Arg {
        u32 number = 0;
        const char* text = nullptr;
        Arg(u32 n) : number(n) {}  // NOLINT: rows read as lists of values
        Arg(const char* t) : text(t) {}
    };

private:
    bool SendRequest(MessengerOp op, std::initializer_list<Field> fields, std::initializer_list<Arg> args);

    CMessengerConnection& connection_;
};
