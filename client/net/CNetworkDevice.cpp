/*
 * Turns lobby requests into byte payloads and passes them, like the own car's state for the game
 * server, to two connections it borrows. A lobby sender gives a field list, the matching arguments
 * and a keep-alive rule to SendRequest, which measures the payload, writes it, hands it to
 * SendToLobby and then applies the rule. Location, client state and the word filter are asked of
 * the owner when a sender needs them, so no copy here can go stale. Attach has to come first:
 * without connections, connecting fails and sends return -1.
 */
#include "client/net/CNetworkDevice.h"

#include "client/net/GameProtocol.h"
#include "client/services/RaceServices.h"
#include "engine/network/FrameHeader.h"
#include "engine/network/KConnection.h"
#include "engine/util/ByteBuffer.h"
#include "platform/Cp949.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The length travels in one byte, so 255 is the most it can state.
constexpr std::size_t kMaxText = 255;
// A text with a 16-bit count (a report's evidence, at most 896 bytes); with
// the other fields of its row no payload passes 4092 bytes.
constexpr std::size_t kMaxText16 = 2048;

// Both passes of SendRequest measure text through this limit, so the counted and the written size
// agree. Null counts as empty. With a limit of 52, one ASCII letter and 26 two-byte characters (53
// bytes) are cut to 51, not 52, because half a character may not remain.
std::size_t TextBytes(const char* s, std::size_t max) {
    return s ? plat::Cp949FitLength(std::string_view(s), max) : 0;
}

// Copies the float's bit pattern rather than converting its value, so 1.0f goes out as 0x3F800000
// and not as the integer 1.
ByteWriter PutF32(ByteWriter w, float v) {
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return PutU32(w, bits);
}

}  // namespace

using F = CNetworkDevice::Field;
using K = CNetworkDevice::KeepAliveRule;

// Closes the connections but does not delete them; they belong to someone else and must still
// exist when the device is destroyed.
CNetworkDevice::~CNetworkDevice() { CloseAll(); }

// Either pointer may be null, since each use checks it. Connections attached earlier are replaced
// without being closed.
bool CNetworkDevice::Attach(KConnection* lobby, KConnection* game) {
    lobby_ = lobby;
    game_ = game;
    return true;
}

// The range is checked before the cast to 16 bits; otherwise port 65536 would turn into 0.
bool CNetworkDevice::ConnectLobby(const char* host, int port) {
    if (!lobby_ || !host || port < 1 || port > 65535) return false;
    return lobby_->Connect(host, static_cast<u16>(port));
}

bool CNetworkDevice::ConnectGame(const char* host, int port) {
    if (!game_ || !host || port < 1 || port > 65535) return false;
    return game_->Connect(host, static_cast<u16>(port));
}

void CNetworkDevice::CloseLobby() {
    if (lobby_) lobby_->Close();
}

void CNetworkDevice::CloseGame() {
    if (game_) game_->Close();
}

void CNetworkDevice::CloseAll() {
    CloseLobby();
    CloseGame();
}

bool CNetworkDevice::PollLobby() { return lobby_ && lobby_->Receive(0); }
bool CNetworkDevice::PollGame() { return game_ && game_->Receive(0); }

// The order matters: the lobby is polled first, and its loss ends the call before any game data is
// received.
int CNetworkDevice::Poll() {
    if (!PollLobby()) return -1;
    return PollGame() ? 1 : -2;
}

int CNetworkDevice::SendToLobby(u8 type, const void* payload, std::size_t length, int flags) {
    return lobby_ ? lobby_->SendFrame(type, payload, length, flags) : -1;
}

int CNetworkDevice::SendToGame(u8 type, const void* payload, std::size_t length, int flags) {
    return game_ ? game_->SendFrame(type, payload, length, flags) : -1;
}

// Clearing the whole array and copying at most 31 of its 32 bytes keeps a terminating zero. A null
// host leaves the address empty.
void CNetworkDevice::SetGameServerAddress(const char* host) {
    std::memset(gameHost_, 0, sizeof gameHost_);
    if (host) std::memcpy(gameHost_, host, TextBytes(host, sizeof gameHost_ - 1));
}

// InTitle looks at the state at the time of sending, so the same request may reset the clock on
// one screen and leave it alone on another.
void CNetworkDevice::ApplyKeepAlive(KeepAliveRule rule) {
    if (rule == K::Always || (rule == K::InTitle && owner_.State() == ClientState::Title)) owner_.ResetKeepAliveClock();
}

// The defaults are set first because the owner leaves the arguments untouched while it has no own
// record. Callers can therefore pass uninitialized variables. The slot is asked for only to
// satisfy the interface.
void CNetworkDevice::OwnLocation(u8& channel, u16& room) const {
    channel = 0;
    room = 0xFFFF;
    u8 slot = 0;
    owner_.OwnLocation(channel, room, slot);
}

// Walks the fields twice, once to measure and once to write, with a cursor over the arguments. A
// row needs one argument per field, in the same order and of the matching kind, except that Zero3
// takes none. A missing argument would move the cursor past the end of the list.
void CNetworkDevice::SendRequest(LobbyRequest type, KeepAliveRule rule, std::initializer_list<Field> fields,
                                 std::initializer_list<Arg> args) {
    // Size first, in size_t, with every text cut to its field.
    std::size_t size = 0;
    auto a = args.begin();
    for (Field f : fields) {
        switch (f) {
        case F::U8: size += 1; ++a; break;
        case F::U16: size += 2; ++a; break;
        case F::Str8: size += 1 + TextBytes(a->text, kMaxText); ++a; break;
        case F::Chat52: size += 1 + TextBytes(a->text, kChatBytes); ++a; break;
        case F::Ticket2048: size += kTicketBytes; ++a; break;
        // Raw bytes carry no length of their own, so the receiver must know it from the layout or
        // from an earlier field.
        case F::Bytes: size += a->bytes ? a->count : 0; ++a; break;
        case F::Text16: size += 2 + TextBytes(a->text, kMaxText16); ++a; break;
        // The cursor stays put here and in the writing pass, because the zeros come from no
        // argument.
        case F::Zero3: size += 3; break;
        }
    }
    // The longest row is the user report: two texts of 1 + 255 bytes, the evidence of 2 + 2048 and
    // one byte for the kind, 2563 in all.
    if (size > FrameHeader::kMaxPayload) return;  // cannot happen with these rows; never send a cut frame
    std::vector<u8> payload(size);
    ByteWriter w(payload.data(), payload.size());
    a = args.begin();
    for (Field f : fields) {
        switch (f) {
        // Only the low byte of the 32-bit number is kept, so a flag passed as 256 would arrive as
        // 0.
        case F::U8: w = PutU8(w, static_cast<u8>(a->number)); ++a; break;
        case F::U16: w = PutU16(w, static_cast<u16>(a->number)); ++a; break;
        case F::Str8: w = PutStr8(w, a->text, kMaxText); ++a; break;
        case F::Chat52: w = PutStr8(w, a->text, kChatBytes); ++a; break;
        case F::Ticket2048: {
            // The ticket text with zero bytes behind it.
            u8* p = w.Take(kTicketBytes);
            if (p) {
                std::memset(p, 0, kTicketBytes);
                // Looks at no more than 2048 bytes, so a ticket that long or longer fills the
                // field and has no zero behind it.
                if (a->text) std::memcpy(p, a->text, strnlen(a->text, kTicketBytes));
            }
            ++a;
            break;
        }
        case F::Bytes: w = PutBytes(w, a->bytes, a->bytes ? static_cast<int>(a->count) : 0); ++a; break;
        case F::Text16: {
            // Measured again with the same limit as in the first pass; at most 2048, it fits the
            // 16-bit count.
            std::size_t n = TextBytes(a->text, kMaxText16);
            w = PutU16(w, static_cast<u16>(n));
            w = PutBytes(w, reinterpret_cast<const u8*>(a->text), static_cast<int>(n));
            ++a;
            break;
        }
        case F::Zero3: w = PutU8(PutU8(PutU8(w, 0), 0), 0); break;
        }
    }
    if (w.Overrun()) return;
    // The result is not looked at, so the keep-alive rule below applies whether or not the frame
    // went out. Rows without fields send a length of 0.
    SendToLobby(ToByte(type), payload.data(), payload.size(), 0);
    ApplyKeepAlive(rule);
}

void CNetworkDevice::SendKeepAlive() { SendRequest(LobbyRequest::KeepAlive, K::No, {}, {}); }

// The ticket field has a fixed width, so the payload is 2 + 2048 + 3 = 2053 bytes whatever the
// ticket's length.
void CNetworkDevice::SendLoginRequest(const char* ticket, u32 whisperRefusal, u32 inviteRefusal, u8 force) {
    SendRequest(LobbyRequest::LoginRequest, K::No, {F::U16, F::Ticket2048, F::U8, F::U8, F::U8},
                {kLoginVersion, ticket, whisperRefusal, inviteRefusal, force});
}

void CNetworkDevice::SendJoinChannelRequest(u8 channel, u16 car) {
    SendRequest(LobbyRequest::JoinChannelRequest, K::No, {F::U8, F::U16}, {channel, car});
}

// An observer's request carries the own channel instead of the channel argument, drops the
// password and leaves the keep-alive clock alone.
void CNetworkDevice::SendJoinRoomRequest(u8 channel, u16 room, const char* password) {
    if (owner_.Observer()) {
        u8 ownChannel;
        u16 ownRoom;
        OwnLocation(ownChannel, ownRoom);
        SendRequest(LobbyRequest::ObserverJoinRoomRequest, K::No, {F::U8, F::U16}, {ownChannel, room});
        return;
    }
    SendRequest(LobbyRequest::JoinRoomRequest, K::Always, {F::U8, F::U16, F::Str8}, {channel, room, password});
}

void CNetworkDevice::SendChannelListRequest(u8 zero, u8 value) {
    SendRequest(LobbyRequest::ChannelListRequest, K::Always, {F::U8, F::U8}, {zero, value});
}

void CNetworkDevice::SendRoomListRequest(u8 channel, u16 first, u16 count) {
    SendRequest(LobbyRequest::RoomListRequest, K::No, {F::U8, F::U16, F::U16}, {channel, first, count});
}

void CNetworkDevice::SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) {
    SendRequest(LobbyRequest::UserListRequest, K::Always, {F::U8, F::U16, F::U16, F::U16}, {channel, room, first, count});
}

// Ten fields take nine arguments because of the closing Zero3. The array parameter is really a
// pointer, so its size has to be given as 14, and it must point to that many readable bytes.
void CNetworkDevice::SendCreateRoomRequest(u8 channel, const char* name, const char* password, u8 maxPlayers,
                                           const RoomSettingsArg& s, const u8 itemSet[14], u16 map) {
    SendRequest(LobbyRequest::CreateRoomRequest, K::Always, {F::U8, F::Str8, F::Str8, F::U8, F::U8, F::U8, F::U8, F::Bytes, F::U16, F::Zero3},
                {channel, name, password, maxPlayers, s.itemKind, s.gameMode, s.teamMode, Arg(itemSet, 14), map});
}

void CNetworkDevice::SendFindUserRequest(const char* name) { SendRequest(LobbyRequest::FindUserRequest, K::Always, {F::Str8}, {name}); }

// Channel and room come from the own record, not from the caller, and the payload lacks the three
// zero bytes that end the create request.
void CNetworkDevice::SendChangeRoomRequest(const char* name, const char* password, u8 maxPlayers,
                                           const RoomSettingsArg& s, const u8 itemSet[14], u16 map) {
    u8 channel;
    u16 room;
    OwnLocation(channel, room);
    SendRequest(LobbyRequest::ChangeRoomRequest, K::Always, {F::U8, F::U16, F::Str8, F::Str8, F::U8, F::U8, F::U8, F::U8, F::Bytes, F::U16},
                {channel, room, name, password, maxPlayers, s.itemKind, s.gameMode, s.teamMode, Arg(itemSet, 14), map});
}

// Shows the player's own whisper locally before sending it. The filter is consulted only when an
// echo is due; with no own room or while loading, the request goes straight out.
void CNetworkDevice::SendWhisperRequest(const char* target, const char* text) {
    u8 channel;
    u16 room;
    OwnLocation(channel, room);
    const ClientState state = owner_.State();
    // Room 0xFFFE, the channel lobby, passes this test, so whispers are echoed there too.
    const bool echo = room != 0xFFFF && state != ClientState::Loading;
    if (echo) {
        const bool caught = text && owner_.FilterCatches(text);
        const char* insult = owner_.Text("SYSTEM_INSULT_FILTER");
        if (state == ClientState::Game) {
            if (caught) {
                PostRaceLine(owner_.Scene(), insult, RaceLineColour::System);
            } else {
                // "[%s님에게 귓속말]" with the target, then the whispered text.
                const std::string& head = plat::KR("[%s님에게 귓속말]");
                // Splices the target in by position instead of formatting, so a percent sign in a
                // name stays plain text. The + 2 skips the "%s" itself; target "abc" with text
                // "hi" gives "[abc님에게 귓속말]hi".
                const std::size_t at = head.find("%s");
                std::string echoText = head.substr(0, at) + (target ? target : "") + head.substr(at + 2);
                echoText += text ? text : "";
                PostRaceLine(owner_.Scene(), echoText, RaceLineColour::Whisper);
            }
        } else if (whisperEcho) {
            // A caught text is echoed as the system line instead (no target).
            if (caught) whisperEcho(nullptr, insult);
            else whisperEcho(target, text);
        }
        // Holds even when no lobby echo is installed: a caught text is dropped unsent and the
        // clock is not reset.
        if (caught) return;
    }
    SendRequest(LobbyRequest::WhisperRequest, K::InTitle, {F::Str8, F::Str8}, {target, text});
}

void CNetworkDevice::SendRoomDetailsRequest(u8 channel, u16 room) {
    SendRequest(LobbyRequest::RoomDetailsRequest, K::Always, {F::U8, F::U16}, {channel, room});
}

void CNetworkDevice::SendProfileRequest(u8 channel, u16 room, u16 user) {
    SendRequest(LobbyRequest::ProfileRequest, K::Always, {F::U8, F::U16, F::U16}, {channel, room, user});
}

void CNetworkDevice::SendChatRequest(u8 kind, const char* text) {
    SendRequest(LobbyRequest::ChatRequest, K::InTitle, {F::U8, F::Chat52}, {kind, text});
}

// The two refusal flags differ in their clock rule: this one resets the clock only in the title
// state, the next one in any state.
void CNetworkDevice::SendSetWhisperRefusal(u8 flag) { SendRequest(LobbyRequest::SetWhisperRefusal, K::InTitle, {F::U8}, {flag}); }
void CNetworkDevice::SendSetInviteRefusal(u8 flag) { SendRequest(LobbyRequest::SetInviteRefusal, K::Always, {F::U8}, {flag}); }

void CNetworkDevice::SendInviteRequest(const char* target, const char* message) {
    SendRequest(LobbyRequest::InviteRequest, K::Always, {F::Str8, F::Str8}, {target, message});
}

void CNetworkDevice::SendRefuseInvitation(const char* inviter, const char* text) {
    SendRequest(LobbyRequest::RefuseInvitation, K::Always, {F::Str8, F::Str8}, {inviter, text});
}

void CNetworkDevice::SendKickVoteRequest(const char* target, const char* reason) {
    SendRequest(LobbyRequest::KickVoteRequest, K::Always, {F::Str8, F::Str8}, {target, reason});
}

void CNetworkDevice::SendKickVoteAnswer(const char* name) { SendRequest(LobbyRequest::KickVoteAnswer, K::Always, {F::Str8}, {name}); }

void CNetworkDevice::SendReportUserRequest(const char* first, const char* second, const char* text, u8 kind) {
    SendRequest(LobbyRequest::ReportUserRequest, K::Always, {F::Str8, F::Str8, F::Text16, F::U8}, {first, second, text, kind});
}

void CNetworkDevice::SendStartGameRequest() { SendRequest(LobbyRequest::StartGameRequest, K::No, {}, {}); }
void CNetworkDevice::SendPlayerStateRequest(u8 state) { SendRequest(LobbyRequest::PlayerStateRequest, K::No, {F::U8}, {state}); }
void CNetworkDevice::SendObserverKickRequest(u16 target) {
    SendRequest(LobbyRequest::ObserverKickRequest, K::No, {F::U16}, {target});
}

void CNetworkDevice::SendSelectMapRequest(u8 channel, u16 room, u16 map) {
    SendRequest(LobbyRequest::SelectMapRequest, K::Always, {F::U8, F::U16, F::U16}, {channel, room, map});
}

void CNetworkDevice::SendBuyItemRequest(u8 item) { SendRequest(LobbyRequest::BuyItemRequest, K::Always, {F::U8}, {item}); }
void CNetworkDevice::SendSellItemRequest(u8 slot) { SendRequest(LobbyRequest::SellItemRequest, K::Always, {F::U8}, {slot}); }

// Four senders share this layout of car and colour (first car, buy, change colour, select), so
// only the type byte tells them apart.
void CNetworkDevice::SendChooseFirstCarRequest(u16 car, u8 colour) {
    SendRequest(LobbyRequest::ChooseFirstCarRequest, K::Always, {F::U16, F::U8}, {car, colour});
}

void CNetworkDevice::SendBuyCarRequest(u16 car, u8 colour) { SendRequest(LobbyRequest::BuyCarRequest, K::Always, {F::U16, F::U8}, {car, colour}); }
void CNetworkDevice::SendPartsListRequest(u16 first) { SendRequest(LobbyRequest::PartsListRequest, K::Always, {F::U16}, {first}); }

// The count is sent as a field and also sets how many bytes follow: a count of 3 gives 2 + 1 + 1 +
// 3 = 7 bytes. The pointer must cover that many.
void CNetworkDevice::SendEquipPartsRequest(u16 car, u8 part, u8 count, const u8* bytes) {
    SendRequest(LobbyRequest::EquipPartsRequest, K::Always, {F::U16, F::U8, F::U8, F::Bytes}, {car, part, count, Arg(bytes, count)});
}

void CNetworkDevice::SendChangeColorRequest(u16 car, u8 colour) {
    SendRequest(LobbyRequest::ChangeColorRequest, K::Always, {F::U16, F::U8}, {car, colour});
}

void CNetworkDevice::SendSelectCarRequest(u16 car, u8 colour) {
    SendRequest(LobbyRequest::SelectCarRequest, K::Always, {F::U16, F::U8}, {car, colour});
}

void CNetworkDevice::SendChangeTeamRequest(u8 team) { SendRequest(LobbyRequest::ChangeTeamRequest, K::Always, {F::U8}, {team}); }
void CNetworkDevice::SendBuyPartRequest(u16 car, u8 part) { SendRequest(LobbyRequest::BuyPartRequest, K::Always, {F::U16, F::U8}, {car, part}); }
void CNetworkDevice::SendBuyEmoticonRequest(u16 emoticon) { SendRequest(LobbyRequest::BuyEmoticonRequest, K::Always, {F::U16}, {emoticon}); }
void CNetworkDevice::SendEmoticonListRequest(u16 first) { SendRequest(LobbyRequest::EmoticonListRequest, K::Always, {F::U16}, {first}); }

void CNetworkDevice::SendAttachEmoticonRequest(u8 slot, u16 emoticon) {
    SendRequest(LobbyRequest::AttachEmoticonRequest, K::Always, {F::U8, F::U16}, {slot, emoticon});
}

void CNetworkDevice::SendDetachEmoticonRequest(u8 slot) { SendRequest(LobbyRequest::DetachEmoticonRequest, K::Always, {F::U8}, {slot}); }

// Fills the member record, which CarStateRecord exposes afterwards, even if no game connection is
// attached. The fields add up to its size: 4 + 4 + 1 + 5 * 4 + 1 = 30. It bypasses SendRequest, so
// the keep-alive clock is untouched.
void CNetworkDevice::SendCarStateUpdate(u32 frame, u32 time, u8 car, float x, float z, float angle, float vx,
                                        float vz, u8 flags) {
    ByteWriter w(carState_, sizeof carState_);
    w = PutU32(w, frame);
    w = PutU32(w, time);
    w = PutU8(w, car);
    w = PutF32(w, x);
    w = PutF32(w, z);
    w = PutF32(w, angle);
    w = PutF32(w, vx);
    w = PutF32(w, vz);
    // Only the low four flag bits are sent; 0x1F goes out as 0x0F.
    w = PutU8(w, static_cast<u8>(flags & 0x0F));
    SendToGame(ToByte(GameRequest::CarStateUpdate), carState_, sizeof carState_, 0);
}
