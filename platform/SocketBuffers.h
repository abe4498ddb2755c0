#pragma once
// Socket buffer sizes of a TCP socket (Net.h), before it connects.
//
// Contract: EnsureSocketBuffers makes the receive and send buffers hold at
// least the given bytes, and never makes them smaller than the system's own:
// Linux sizes the TCP window from them at the handshake, and a small window
// stalls on delayed acknowledgements.
#include "platform/Net.h"

namespace plat::net {

bool EnsureSocketBuffers(TcpSocket& socket, int bytes);

}  // namespace plat::net
