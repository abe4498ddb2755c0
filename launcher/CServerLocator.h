#pragma once
// Asks the locator service which patch server to use.
#include "launcher/CTcpSocket.h"
#include "launcher/PatchPacket.h"

#include <cstdint>

class CServerLocator : public CTcpSocket {
public:
    static constexpr int kLocatorPort = 15200;
    static constexpr std::uint32_t kWaitMs = 6600;

    // 1 answered (host and port hold the answer), 0 no answer, -1 no connection.
    int Locate(const char* host, int port);
    int Open(const char* host, int port);
    bool SendPacket(std::uint16_t command, const void* payload, int length);
    // One look at the connection without waiting; true for an answer.
    bool PollReply();
    // Takes the answer from the n bytes of one receive (at most 260); false,
    // with host and port unchanged, for anything else.
    bool TakeAnswer(const unsigned char* reply, int n);

    const char* Host() const { return host_; }
    int Port() const { return port_; }

private:
    char host_[patch::kNameSize] = {};
    int port_ = 0;
};
