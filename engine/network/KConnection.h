#pragma once
// A framed, scrambled TCP connection to the lobby or the game server. The
// engine root owns one of each; the network device connects, polls, sends on
// and closes them, always on the main thread.
//
// Receive(0) is the per-tick poll: one non-blocking receive of at most the
// reassembler's free space, then every complete frame goes to the listener
// (see KFrameAssembler). It returns false when the connection is lost: the
// peer closed it, a socket error, an invalid frame, a refused message, or a
// send that could not be completed. A failed Receive does not close the
// socket; the owner does.
//
// Send() hands a whole frame to the socket. Whatever the socket cannot take
// at once is queued and flushed, in order, before anything newer and at every
// poll, so a frame never goes out in part; when the queue cannot be flushed
// the connection is reported lost.
#include "engine/network/KFrameAssembler.h"
#include "platform/Net.h"
#include "platform/Types.h"

#include <cstddef>
#include <vector>

class KPacketListener;

class KConnection {
public:
    // Bytes that may wait for the socket before the peer counts as gone.
    static constexpr std::size_t kMaxQueued = 256 * 1024;

    KConnection() = default;
    virtual ~KConnection();
    KConnection(const KConnection&) = delete;
    KConnection& operator=(const KConnection&) = delete;

    // Stores the receive-buffer size (the engine passes 1024 for the lobby, 0
    // for the game server); see Connect for why the socket keeps its own. The
    // socket library needs no start-up here, so it always succeeds.
    bool Init(u32 receiveBufferSize);
    // Closes, resolves the host (a dotted address or the first address of a
    // name), connects blocking, then switches to non-blocking and sets
    // TCP_NODELAY. False when the host is unknown (the
    // socket error is then Invalid), or the socket cannot be made or connected.
    bool Connect(const char* host, u16 port);
    // Closes the socket, drops queued output and held input.
    void Close();
    bool IsOpen() const { return socket_.IsOpen(); }

    // timeoutMs 0: one poll. Above 0: receives until bytes arrive, retrying
    // every millisecond, and fails when nothing came within the time-out.
    bool Receive(u32 timeoutMs);
    // Sends length bytes (one frame the caller has built), flags unused:
    // length when the frame was sent or queued whole, -1 when the connection
    // is closed or lost.
    int Send(const void* data, int length, int flags);
    // Builds a frame of type and payload with a new key index in this
    // connection's frame buffer and sends it. -1 when the payload is longer
    // than 4092 bytes (nothing is sent) or the connection is closed or lost.
    int SendFrame(u8 type, const void* payload, std::size_t length, int flags = 0);

    void SetListener(KPacketListener* listener) { assembler_.SetListener(listener); }
    KPacketListener* Listener() const { return assembler_.Listener(); }

    // Bytes of an incomplete frame waiting for the rest.
    std::size_t HeldCount() const { return assembler_.Held(); }
    const u8* HeldBytes() const { return assembler_.HeldBytes(); }
    // Bytes of sent frames still waiting for the socket.
    std::size_t QueuedCount() const { return queue_.size() - queueHead_; }
    u32 ReceiveBufferSize() const { return receiveBufferSize_; }

private:
    bool ReceiveOnce(bool& gotBytes);
    bool Flush();

    KFrameAssembler assembler_;
    plat::net::TcpSocket socket_;
    u32 receiveBufferSize_ = 1024;
    bool lost_ = false;
    std::vector<u8> queue_;
    std::size_t queueHead_ = 0;
    u8 frame_[FrameHeader::kMaxFrame];
};
