/*
 * Ties the packet builder to its connection: the builder keeps a reference to this object and
 * reaches the sockets through Socket, so the connection must outlive it.
 */
#include "friends/CMessengerConnection.h"

#include "friends/CMessengerPacketBuilder.h"

CMessengerConnection::CMessengerConnection()
    : builder_(std::make_unique<CMessengerPacketBuilder>(*this)), buffer_(std::make_unique<CMessengerBuffer>()) {}

CMessengerConnection::~CMessengerConnection() {
    builder_.reset();
    buffer_.reset();
}

CMessengerSocket* CMessengerConnection::Socket(int index) {
    return index >= 0 && index < kSockets ? &sockets_[static_cast<std::size_t>(index)] : nullptr;
}
