#pragma once
// The friend list's own connection to a messenger server: two client
// sockets, the packet builder that frames the friend-list requests, and a
// receive buffer. The protocol is send-only in this client and nothing ever
// connects the sockets, so every request fails quietly at the socket and the
// callers ignore the result. Main thread only; sends block.
#include "engine/network/KSocket.h"
#include "platform/Types.h"

#include <array>
#include <memory>

class CMessengerPacketBuilder;

class CMessengerSocket : public KSocket {
public:
    CMessengerSocket() { KSocket::Startup(); }
};

// The receive side's buffer; nothing reads or writes it in this client.
struct CMessengerBuffer {
    static constexpr std::size_t kBytes = 9228;
    std::array<u8, kBytes> bytes{};
    int readPos = 0;
    int writePos = 0;
};

class CMessengerConnection {
public:
    static constexpr int kSockets = 2;

    CMessengerConnection();
    virtual ~CMessengerConnection();
    CMessengerConnection(const CMessengerConnection&) = delete;
    CMessengerConnection& operator=(const CMessengerConnection&) = delete;

    // Sockets 0 and 1; null for any other index.
    CMessengerSocket* Socket(int index);
    CMessengerPacketBuilder& Builder() { return *builder_; }

private:
    std::array<CMessengerSocket, kSockets> sockets_;
    std::unique_ptr<CMessengerPacketBuilder> builder_;
    std::unique_ptr<CMessengerBuffer> buffer_;
};
