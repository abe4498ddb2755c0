/*
 * Passes lobby requests from the title side straight to the client manager's network device,
 * keeping no state of its own besides the manager reference. Most methods go through WithNetwork,
 * which drops the request silently when there is no device; ConnectLobby reports that case to its
 * caller instead. Requests that are just a type with at most one byte of data are built on
 * SendToLobby.
 */
#include "client/manager/CLobbyRequests.h"

#include "client/manager/CClientManager.h"

namespace {

// Sends through the device when it exists; without one the request is lost.
template <class Send>
void WithNetwork(CClientManager& m, Send send) {
    // The callbacks capture their caller's parameters by reference, which holds because send runs
    // before this function returns; storing it for later would leave them dangling.
    if (CNetworkDevice* n = m.network.get()) send(*n);
}

}  // namespace

// False covers both a missing device and a connect the device reports as failed, so the caller
// can't tell them apart.
bool CLobbyRequests::ConnectLobby(const char* host, int port) {
    CNetworkDevice* n = manager_.network.get();
    return n && n->ConnectLobby(host, port);
}

// The two refusal switches are read at the moment of sending, so a change made in the settings
// earlier applies to the next login.
void CLobbyRequests::SendLoginRequest(const char* ticket, u8 force) {
    const ClientSettings& s = manager_.settings;
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendLoginRequest(ticket, s.whisperRefusal, s.inviteRefusal, force); });
}

void CLobbyRequests::SendChannelListRequest(u8 zero, u8 value) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendChannelListRequest(zero, value); });
}

void CLobbyRequests::SendRoomListRequest(u8 channel, u16 first, u16 count) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendRoomListRequest(channel, first, count); });
}

void CLobbyRequests::SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendUserListRequest(channel, room, first, count); });
}

void CLobbyRequests::SendPartsListRequest(u16 first) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendPartsListRequest(first); });
}

void CLobbyRequests::SendEmoticonListRequest(u16 first) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendEmoticonListRequest(first); });
}

// The device's last argument is fixed at 0 here. Requests without a body pass a null payload with
// length 0.
void CLobbyRequests::SendToLobby(LobbyRequest type, const void* payload, std::size_t length) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendToLobby(ToByte(type), payload, length, 0); });
}

void CLobbyRequests::SendJoinChannelRequest(u8 channel, u16 car) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendJoinChannelRequest(channel, car); });
}

void CLobbyRequests::SendLeaveChannelRequest() { SendToLobby(LobbyRequest::LeaveChannelRequest, nullptr, 0); }

void CLobbyRequests::SendRoomDetailsRequest(u8 channel, u16 room) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendRoomDetailsRequest(channel, room); });
}

void CLobbyRequests::SendSelectMapRequest(u8 channel, u16 room, u16 map) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendSelectMapRequest(channel, room, map); });
}

void CLobbyRequests::SendChatRequest(u8 kind, const char* text) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendChatRequest(kind, text); });
}

void CLobbyRequests::SendWhisperRequest(const char* target, const char* text) {
    WithNetwork(manager_, [&](CNetworkDevice& n) { n.SendWhisperRequest(target, text); });
}

// The payload points at the by-value parameter, which exists only until this call ends.
void CLobbyRequests::SendPlayerStateRequest(u8 state) { SendToLobby(LobbyRequest::PlayerStateRequest, &state, 1); }

void CLobbyRequests::SendCarListRequest() { SendToLobby(LobbyRequest::CarListRequest, nullptr, 0); }

void CLobbyRequests::SendEnterChannelListRequest() { SendToLobby(LobbyRequest::EnterChannelListRequest, nullptr, 0); }
