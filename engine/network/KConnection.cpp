#include "engine/network/KConnection.h"

#include "platform/Clock.h"

#include <cstring>
#include <string>

using plat::net::Error;

KConnection::~KConnection() { Close(); }

bool KConnection::Init(u32 receiveBufferSize) {
    receiveBufferSize_ = receiveBufferSize;
    return true;
}

void KConnection::Close() {
    socket_.Close();
    // A new connection must not start with the old stream's bytes.
    assembler_.Clear();
    queue_.clear();
    queueHead_ = 0;
    lost_ = false;
}

bool KConnection::Connect(const char* host, u16 port) {
    Close();
    std::uint32_t address;
    if (!host || !plat::net::Resolve(host, address)) {
        plat::net::SetLastError(Error::Invalid);
        return false;
    }
    if (!socket_.Create()) return false;
    // Connect to the address already found rather than looking the name up twice.
    u8 a[4];
    std::memcpy(a, &address, 4);
    std::string dotted = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                         std::to_string(a[3]);
    if (!socket_.Connect(dotted, port)) {
        Error e = plat::net::LastError();
        socket_.Close();
        plat::net::SetLastError(e);
        return false;
    }
    if (!socket_.SetNonBlocking(true)) {
        socket_.Close();
        return false;
    }
    // The receive-buffer size is kept but not given to the socket. It only
    // ever tuned it (its result was ignored), and Linux shrinks the TCP window
    // to it: 1024 and 0 both become about 2 KB, which stalls the sender on
    // every larger burst (40 KB over loopback: 0.6 s instead of 1 ms). Small
    // frames still go out at once:
    socket_.SetNoDelay(true);
    return true;
}

bool KConnection::Flush() {
    while (queueHead_ < queue_.size()) {
        long n = socket_.Send(queue_.data() + queueHead_, queue_.size() - queueHead_);
        if (n < 0) {
            if (plat::net::LastError() == Error::WouldBlock) return true;
            lost_ = true;
            return false;
        }
        queueHead_ += static_cast<std::size_t>(n);
    }
    queue_.clear();
    queueHead_ = 0;
    return true;
}

int KConnection::Send(const void* data, int length, int flags) {
    if (!socket_.IsOpen() || lost_ || length < 0 || (length > 0 && !data)) return -1;
    if (length == 0) return 0;
    const u8* bytes = static_cast<const u8*>(data);
    std::size_t left = static_cast<std::size_t>(length);
    if (QueuedCount() == 0) {
        long n = socket_.Send(bytes, left);
        if (n < 0) {
            if (plat::net::LastError() != Error::WouldBlock) {
                lost_ = true;
                return -1;
            }
            n = 0;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
        if (left == 0) return length;
    }
    if (QueuedCount() + left > kMaxQueued) {
        lost_ = true;
        return -1;
    }
    if (queueHead_ > 0 && queueHead_ == queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
    }
    queue_.insert(queue_.end(), bytes, bytes + left);
    if (!Flush()) return -1;
    return length;
}

int KConnection::SendFrame(u8 type, const void* payload, std::size_t length, int flags) {
    std::size_t n = BuildFrame(frame_, sizeof frame_, type, payload, length);
    if (n == 0) return -1;
    return Send(frame_, static_cast<int>(n), flags);
}

bool KConnection::ReceiveOnce(bool& gotBytes) {
    gotBytes = false;
    long n = socket_.Recv(assembler_.Space(), assembler_.SpaceLeft());
    if (n == 0) return false;
    if (n < 0) return plat::net::LastError() == Error::WouldBlock;
    gotBytes = true;
    if (!assembler_.Push(static_cast<std::size_t>(n))) {
        lost_ = true;
        return false;
    }
    return true;
}

bool KConnection::Receive(u32 timeoutMs) {
    if (lost_ || !socket_.IsOpen()) return false;
    if (QueuedCount() > 0 && !Flush()) return false;
    bool got = false;
    if (timeoutMs == 0) return ReceiveOnce(got);

    plat::Clock& clock = plat::GetClock();
    const u32 start = clock.TickCount();
    for (;;) {
        if (!ReceiveOnce(got)) return false;
        if (got) return true;
        if (clock.TickCount() - start > timeoutMs) return false;
        clock.Sleep(1);
    }
}
