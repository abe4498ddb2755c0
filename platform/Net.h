#pragma once
// TCP sockets (IPv4).
//
// Contract:
//  - A host is a dotted IPv4 address, or else a name whose first IPv4 address
//    is used.
//  - Connect() connects in blocking mode (no time-out of its own); the caller
//    switches to non-blocking afterwards when it wants to poll.
//  - ConnectStart() and WaitConnected() connect without blocking, so a caller
//    can bound the wait and stay responsive while the peer answers.
//  - Send and Recv never raise SIGPIPE. Their failures set the calling
//    thread's LastError(): WouldBlock (nothing could move now; EINTR counts
//    too) is told apart from every other error.
//  - Sockets are close-on-exec, so a started program inherits none.
//  - Shutdown() may be called from another thread to make the owner's next
//    call fail; only the owner calls Close(), so a reused descriptor number is
//    never hit.
#include <cstdint>
#include <string>

namespace plat::net {

enum class Error { None, WouldBlock, Closed, Refused, Lookup, Invalid, Other };

// The error of the calling thread's last failed socket call.
Error LastError();
void SetLastError(Error e);

// Resolves host into an IPv4 address in network byte order; false on failure.
bool Resolve(const std::string& host, std::uint32_t& addressOut);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();  // closes
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;

    bool IsOpen() const { return fd_ >= 0; }
    // Creates the socket (closing any open one).
    bool Create();
    // Resolves and connects, blocking; Create() first when not open.
    bool Connect(const std::string& host, std::uint16_t port);
    // Resolves and starts connecting; the socket is left non-blocking. True
    // when the connection is made or under way.
    bool ConnectStart(const std::string& host, std::uint16_t port);
    // Waits up to ms for a started connection: 1 made, 0 still under way, -1
    // failed (see LastError()).
    int WaitConnected(int ms);
    bool SetNonBlocking(bool on);
    bool SetReceiveBuffer(int bytes);
    bool SetSendBuffer(int bytes);
    bool SetNoDelay(bool on);

    // One send: bytes sent, or -1 (see LastError()).
    long Send(const void* data, std::size_t length);
    // Sends every byte; on would-block waits until the socket can take more.
    // False on any other error.
    bool SendAll(const void* data, std::size_t length);
    // One receive: bytes received, 0 when the peer closed, -1 on error.
    long Recv(void* buffer, std::size_t size);
    // Waits until the socket is readable or ms passed; true when readable.
    bool WaitReadable(int ms);

    void Shutdown();
    bool Close();
    int Descriptor() const { return fd_; }
    // Takes over an accepted descriptor.
    static TcpSocket Adopt(int fd);

private:
    int fd_ = -1;
};

// A listening socket on the loopback address, for tests and local peers.
class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    // Listens on address:port (0 picks a free port); address is a dotted
    // loopback address. A backlog of 0 lets only the first pending
    // connection in, so later ones wait as they would for a host that does
    // not answer.
    bool Listen(std::uint16_t port = 0, const char* address = "127.0.0.1", int backlog = 16);
    std::uint16_t Port() const { return port_; }
    // Waits up to ms for a connection; the accepted socket is blocking.
    TcpSocket Accept(int ms = 5000);
    void Close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace plat::net
