#pragma once
// The launcher's TCP client socket: a blocking connect, then the mode the
// caller asks for; a receive that can wait with a time limit; a send that
// keeps going until every byte is out.
//
// Abort() may be called from another thread (the window aborting a
// download): it shuts the connection down and marks the socket aborted, so
// the owner's next call fails; only the owner closes the descriptor.
#include "platform/Net.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CTcpSocket {
public:
    CTcpSocket() = default;
    virtual ~CTcpSocket();  // the descriptor is released with the object
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // The socket library needs no start-up or clean-up here.
    static bool Startup() { return true; }
    static bool Cleanup() { return true; }

    virtual bool Connect(const char* host, int port, int bufferSize, bool nonBlocking);
    virtual bool SendAll(const char* data, int length);
    bool Close();
    bool SetNonBlocking(bool on);
    // timeoutMs 0: one receive (bytes, 0 closed, -1 error or nothing there).
    // Otherwise waits: bytes, 0 closed, -2 error, -1 time-out.
    int Receive(char* buffer, int size, std::uint32_t timeoutMs);
    // From any thread: the owner's next call fails.
    void Abort();
    bool IsOpen() const { return socket_.IsOpen(); }

private:
    // Waits about a millisecond, waking early when data arrives.
    void Pause();

    plat::net::TcpSocket socket_;
    std::mutex lifetime_;  // Abort never shuts down a descriptor being closed
    std::atomic<bool> aborted_{false};
};
