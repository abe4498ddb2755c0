/*
 * Wraps a blocking TCP socket: Connect replaces any open connection, and Send checks its arguments
 * and the socket before handing over the bytes.
 */
#include "engine/network/KSocket.h"

bool KSocket::Startup() { return true; }

bool KSocket::Close() { return socket_.Close(); }

bool KSocket::SetNonBlocking(u32 on) { return socket_.SetNonBlocking(on != 0); }

bool KSocket::Connect(const char* host, u16 port, u32 bufferSize, u32 nonBlocking) {
    Close();
    if (!socket_.Create()) return false;
    if (!host) return false;
    if (!socket_.Connect(host, port)) return false;
    if (!socket_.SetNonBlocking(nonBlocking != 0)) return false;
    // The chain stops at the first refusal, so a rejected buffer size also skips TCP_NODELAY.
    return socket_.SetReceiveBuffer(static_cast<int>(bufferSize)) &&
           socket_.SetSendBuffer(static_cast<int>(bufferSize)) && socket_.SetNoDelay(true);
}

bool KSocket::Send(const u8* data, int length) {
    if (length < 0 || (length > 0 && !data)) return false;
    if (!socket_.IsOpen()) return false;
    // Tested after IsOpen, so an empty send on a closed socket still fails.
    if (length == 0) return true;
    return socket_.SendAll(data, static_cast<std::size_t>(length));
}
