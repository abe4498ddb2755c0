/*
 * Wraps IPv4 TCP descriptors in single-owner objects and turns errno values into a small error
 * kept per thread. A client resolves a host, creates a socket, and connects either in one blocking
 * call or with ConnectStart followed by WaitConnected; a listener hands each accepted descriptor
 * to a TcpSocket through Adopt. Failures that are recorded go through Fail or, for lookups,
 * straight into t_lastError. Success does not clear that value, so it is worth reading only right
 * after a call that failed.
 */
#include "platform/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::net {
namespace {

thread_local Error t_lastError = Error::None;

Error FromErrno(int e) {
    switch (e) {
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    // Present only where the two codes differ, because two case labels of equal value do not
    // compile.
    case EWOULDBLOCK:
#endif
    case EINTR:
    case EINPROGRESS:
        return Error::WouldBlock;
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
        return Error::Closed;
    case ECONNREFUSED:
        return Error::Refused;
    case EBADF:
    case EINVAL:
        return Error::Invalid;
    default:
        return Error::Other;
    }
}

// Gives false so that a bool function can end with "return Fail(errno)"; functions that return a
// count or a state call it and then return -1 themselves.
bool Fail(int e) {
    t_lastError = FromErrno(e);
    return false;
}

}  // namespace

Error LastError() { return t_lastError; }
void SetLastError(Error e) { t_lastError = e; }

bool Resolve(const std::string& host, std::uint32_t& addressOut) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
        addressOut = a.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // An empty name counts as a failed lookup without asking the resolver.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) {
        t_lastError = Error::Lookup;
        return false;
    }
    // The AF_INET hint makes this cast valid. The address is copied out before the list that holds
    // it is freed.
    addressOut = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return true;
}

TcpSocket::~TcpSocket() { Close(); }

// The source is left at -1, so its destructor closes nothing and the descriptor keeps one owner.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

TcpSocket TcpSocket::Adopt(int fd) {
    TcpSocket s;
    s.fd_ = fd;
    return s;
}

// Options belong to the descriptor closed here, so buffer sizes are set after Create; Connect and
// ConnectStart reuse a socket that is already open.
bool TcpSocket::Create() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) return Fail(errno);
    return true;
}

// The lookup comes first, so a name that does not resolve leaves the socket as it was.
bool TcpSocket::Connect(const std::string& host, std::uint16_t port) {
    std::uint32_t addr;
    if (!Resolve(host, addr)) return false;
    if (!IsOpen() && !Create()) return false;
    if (!SetNonBlocking(false)) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    int rc;
    do {
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Fail(errno);
    return true;
}

bool TcpSocket::ConnectStart(const std::string& host, std::uint16_t port) {
    std::uint32_t addr;
    if (!Resolve(host, addr)) return false;
    if (!IsOpen() && !Create()) return false;
    // Must precede connect, which would otherwise wait for the peer.
    if (!SetNonBlocking(true)) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
    // EINTR leaves the connection under way, as EINPROGRESS does.
    return errno == EINPROGRESS || errno == EINTR ? true : Fail(errno);
}

// Poll reports a finished attempt as ready whether it succeeded or not, so SO_ERROR decides: 0
// returns 1, while ECONNREFUSED returns -1 with LastError() at Refused. An interrupted wait
// returns 0, possibly before ms have passed.
int TcpSocket::WaitConnected(int ms) {
    if (fd_ < 0) {
        Fail(EBADF);
        return -1;
    }
    pollfd pfd{fd_, POLLOUT, 0};
    int rc = ::poll(&pfd, 1, ms);
    if (rc < 0) return errno == EINTR ? 0 : (Fail(errno), -1);
    if (rc == 0) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        Fail(err);
        return -1;
    }
    return 1;
}

bool TcpSocket::SetNonBlocking(bool on) {
    if (fd_ < 0) return Fail(EBADF);
    int flags = fcntl(fd_, F_GETFL, 0);
    if (flags < 0) return Fail(errno);
    // Changes the one bit and keeps the descriptor's other status flags.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(fd_, F_SETFL, flags) != 0) return Fail(errno);
    return true;
}

bool TcpSocket::SetReceiveBuffer(int bytes) {
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) return Fail(errno);
    return true;
}

bool TcpSocket::SetSendBuffer(int bytes) {
    if (setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) return Fail(errno);
    return true;
}

bool TcpSocket::SetNoDelay(bool on) {
    int v = on ? 1 : 0;
    if (setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0) return Fail(errno);
    return true;
}

long TcpSocket::Send(const void* data, std::size_t length) {
    if (fd_ < 0) {
        Fail(EBADF);
        return -1;
    }
    // With this flag a closed connection comes back as EPIPE, and so as Closed, instead of a
    // signal that would end the process.
    ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n < 0) {
        Fail(errno);
        return -1;
    }
    return static_cast<long>(n);
}

// Send may take only part: of 1000 bytes it may accept 600, then p moves on by 600 and left
// becomes 400. After false, some bytes may already have gone out.
bool TcpSocket::SendAll(const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    std::size_t left = length;
    while (left > 0) {
        long n = Send(p, left);
        if (n < 0) {
            if (LastError() != Error::WouldBlock) return false;
            // Waits at most 100 ms a turn; the poll result is not needed, since the next Send
            // tells whether there is room or an error.
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

long TcpSocket::Recv(void* buffer, std::size_t size) {
    if (fd_ < 0) {
        Fail(EBADF);
        return -1;
    }
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n < 0) {
        Fail(errno);
        return -1;
    }
    return static_cast<long>(n);
}

// The peer's close and socket errors also end the wait with true; the Recv that follows tells them
// apart. False leaves LastError() unchanged.
bool TcpSocket::WaitReadable(int ms) {
    if (fd_ < 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    return ::poll(&pfd, 1, ms) > 0;
}

// Leaves fd_ and the descriptor open, so the number cannot be given to another file before the
// owner calls Close.
void TcpSocket::Shutdown() {
    int fd = fd_;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool TcpSocket::Close() {
    if (fd_ < 0) return false;
    ::close(fd_);
    fd_ = -1;
    return true;
}

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(std::uint16_t port, const char* address, int backlog) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) return Fail(errno);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
        Close();
        return Fail(EINVAL);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, backlog) != 0) {
        // Saved first, because Close may change errno.
        int e = errno;
        Close();
        return Fail(e);
    }
    // Reads the bound address back, which gives the real port when 0 was asked for.
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    return true;
}

// A time-out and an error both give a socket that is not open; only a failed accept4 sets
// LastError().
TcpSocket TcpListener::Accept(int ms) {
    if (fd_ < 0) return {};
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, ms) <= 0) return {};
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return {};
    }
    return TcpSocket::Adopt(fd);
}

void TcpListener::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

}  // namespace plat::net
