#pragma once
// The launcher's TCP client socket: a connect, then the mode the caller asks
// for; a receive that can wait with a time limit; a send that keeps going
// until every byte is out.
//
// Deadlines: a peer may be slow but never holds the launcher for ever. The
// connect gives up after kWaitMs, and a send fails unless it completes
// within ExchangeBound of its size; receivers bound whole replies
// the same way (CPatchSession), since a peer that drips a byte now and then
// restarts every per-receive time-out.
//
// Abort() may be called from another thread (the window aborting a
// download), or from the wait hook: it shuts the connection down and marks
// the socket aborted, so the owner's next call, or the wait it is in, fails;
// only the owner closes the descriptor. The mark lasts until the next
// Connect.
//
// The wait hook, when set, runs on the owner's thread at every pause of a
// wait (connect, receive, send): the window sets it while it talks to the
// server on its own thread, so its keys still reach it.
#include "platform/Net.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class CTcpSocket {
public:
    // The longest the launcher waits for a peer to answer at all.
    static constexpr std::uint32_t kWaitMs = 9900;

    CTcpSocket() = default;
    virtual ~CTcpSocket();  // the descriptor is released with the object
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // The socket library needs no start-up or clean-up here.
    static bool Startup() { return true; }
    static bool Cleanup() { return true; }

    // How long a whole exchange of this many bytes may take: the per-receive
    // wait plus a millisecond a byte (a peer slower than 1000 bytes a second
    // is taken as gone).
    static std::uint32_t ExchangeBound(std::uint32_t waitMs, std::uint32_t bytes) { return waitMs + bytes; }

    virtual bool Connect(const char* host, int port, int bufferSize, bool nonBlocking);
    virtual bool SendAll(const char* data, int length);
    bool Close();
    bool SetNonBlocking(bool on);
    // timeoutMs 0: one receive (bytes, 0 closed, -1 error or nothing there).
    // Otherwise waits: bytes, 0 closed, -2 error, -1 time-out.
    int Receive(char* buffer, int size, std::uint32_t timeoutMs);
    // From any thread: the owner's next call fails.
    void Abort();
    bool Aborted() const { return aborted_; }
    bool IsOpen() const { return socket_.IsOpen(); }
    void SetWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }

protected:
    void RunWaitHook() {
        if (waitHook_) waitHook_();
    }

private:
    // Waits about a millisecond, waking early when data arrives, after the
    // wait hook has run.
    void Pause();

    plat::net::TcpSocket socket_;
    std::mutex lifetime_;  // Abort never shuts down a descriptor being closed
    std::atomic<bool> aborted_{false};
    std::function<void()> waitHook_;
};
