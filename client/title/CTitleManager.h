#pragma once
// The lobby side of the client: the lobby tables and records and the handling
// of every lobby-server message. This file holds what start-up needs of it:
// the listener of the lobby connection, its initialisation with the main
// window, and the launch values (lobby host, port, login ticket) that the
// lobby connection and LoginRequest take. The tables and the message dispatch
// are built on top of it.
#include "engine/network/KPacketListener.h"
#include "platform/Types.h"

class CTitleManager : public KPacketListener {
public:
    static constexpr std::size_t kHostBytes = 32;
    static constexpr std::size_t kTicketBytes = 2048;

    CTitleManager();
    ~CTitleManager() override = default;

    bool Init(void* window, void* instance);
    void Reset();

    // Start-up copies the launch values in (the ticket is cut to 2047 bytes).
    void SetLaunchValues(const char* host, int port, const char* ticket);
    const char* LobbyHost() const { return lobbyHost_; }
    int LobbyPort() const { return lobbyPort_; }
    const char* LoginTicket() const { return loginTicket_; }

    // Every lobby message; the dispatch is not built yet: each is consumed.
    bool OnPacket(u8 type, const u8* payload, u32 length) override;

private:
    void* window_ = nullptr;
    void* instance_ = nullptr;
    char lobbyHost_[kHostBytes] = {};
    s32 lobbyPort_ = 0;
    char loginTicket_[kTicketBytes] = {};
};
