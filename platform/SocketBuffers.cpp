/*
 * Raises a socket's kernel receive and send buffers to a wanted minimum, stopping at the first
 * call that fails.
 */
#include "platform/SocketBuffers.h"

#include <sys/socket.h>

namespace plat::net {
namespace {

bool Raise(int fd, int option, int bytes) {
    int current = 0;
    socklen_t len = sizeof current;
    if (getsockopt(fd, SOL_SOCKET, option, &current, &len) != 0) return false;
    // Setting a smaller value would shrink the buffer, so a large enough one is left alone.
    if (current >= bytes) return true;
    return setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes) == 0;
}

}  // namespace

bool EnsureSocketBuffers(TcpSocket& socket, int bytes) {
    int fd = socket.Descriptor();
    return fd >= 0 && Raise(fd, SO_RCVBUF, bytes) && Raise(fd, SO_SNDBUF, bytes);
}

}  // namespace plat::net
