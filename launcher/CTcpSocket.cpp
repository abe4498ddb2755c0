#include "launcher/CTcpSocket.h"

#include "platform/Clock.h"
#include "platform/SocketBuffers.h"

using plat::net::Error;

CTcpSocket::~CTcpSocket() { Close(); }

bool CTcpSocket::Connect(const char* host, int port, int bufferSize, bool nonBlocking) {
    Close();
    aborted_ = false;
    if (!host || port < 1 || port > 65535) return false;
    plat::net::TcpSocket s;
    if (!s.Create()) return false;
    {
        std::lock_guard<std::mutex> lock(lifetime_);
        socket_ = std::move(s);
    }
    // The socket buffers hold at least bufferSize bytes but are never made
    // smaller than the system's own: a 10000-byte TCP window on Linux stalls
    // on every delayed acknowledgement (or, set after the connect, caps a
    // download at a tenth of what the link carries).
    if (!plat::net::EnsureSocketBuffers(socket_, bufferSize)) return false;
    if (!socket_.ConnectStart(host, static_cast<std::uint16_t>(port))) return false;
    // A host that never answers would hold a blocking connect for minutes.
    plat::Clock& clock = plat::GetClock();
    std::uint32_t start = clock.TickCount();
    for (;;) {
        int r = socket_.WaitConnected(clock.IsVirtual() ? 0 : 1);
        if (r < 0 || aborted_) return false;
        if (r > 0) break;
        if (clock.TickCount() - start > kWaitMs) return false;
        RunWaitHook();
        if (clock.IsVirtual()) clock.Sleep(1);
    }
    if (!socket_.SetNonBlocking(nonBlocking)) return false;
    return !aborted_;
}

bool CTcpSocket::Close() {
    std::lock_guard<std::mutex> lock(lifetime_);
    return socket_.Close();
}

void CTcpSocket::Abort() {
    std::lock_guard<std::mutex> lock(lifetime_);
    aborted_ = true;
    socket_.Shutdown();
}

bool CTcpSocket::SetNonBlocking(bool on) { return socket_.SetNonBlocking(on); }

void CTcpSocket::Pause() {
    RunWaitHook();
    plat::Clock& clock = plat::GetClock();
    if (clock.IsVirtual()) clock.Sleep(1);
    else socket_.WaitReadable(1);
}

int CTcpSocket::Receive(char* buffer, int size, std::uint32_t timeoutMs) {
    if (aborted_ || size <= 0) return timeoutMs == 0 ? -1 : -2;
    if (timeoutMs == 0) {
        long n = socket_.Recv(buffer, static_cast<std::size_t>(size));
        return n < 0 ? -1 : static_cast<int>(n);
    }
    plat::Clock& clock = plat::GetClock();
    std::uint32_t start = clock.TickCount();
    for (;;) {
        if (aborted_) return -2;
        long n = socket_.Recv(buffer, static_cast<std::size_t>(size));
        if (n >= 0) return static_cast<int>(n);
        if (plat::net::LastError() != Error::WouldBlock) return -2;
        if (clock.TickCount() - start > timeoutMs) return -1;
        Pause();
    }
}

bool CTcpSocket::SendAll(const char* data, int length) {
    if (length < 0) return false;
    plat::Clock& clock = plat::GetClock();
    std::uint32_t start = clock.TickCount();
    std::uint32_t limit = ExchangeBound(kWaitMs, static_cast<std::uint32_t>(length));
    int sent = 0;
    while (sent < length) {
        if (aborted_) return false;
        long n = socket_.Send(data + sent, static_cast<std::size_t>(length - sent));
        if (n < 0 && plat::net::LastError() != Error::WouldBlock) return false;
        if (n > 0) sent += static_cast<int>(n);
        if (sent < length) {
            // A peer that stops reading never holds the sender for ever.
            if (clock.TickCount() - start > limit) return false;
            RunWaitHook();
            clock.Sleep(1);
        }
    }
    return true;
}
