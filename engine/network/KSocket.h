#pragma once
// The engine's blocking TCP client socket, the base of the friend list's
// messenger sockets. The socket is closed when the object goes.
#include "platform/Net.h"
#include "platform/Types.h"

class KSocket {
public:
    KSocket() = default;
    virtual ~KSocket() = default;
    KSocket(const KSocket&) = delete;
    KSocket& operator=(const KSocket&) = delete;

    // The socket library needs no start-up on this platform: always true.
    static bool Startup();

    // Closes any open socket, creates one, resolves the host, connects
    // blocking, then sets the non-blocking mode given, SO_RCVBUF and SO_SNDBUF
    // to bufferSize and TCP_NODELAY; any failure gives false.
    virtual bool Connect(const char* host, u16 port, u32 bufferSize, u32 nonBlocking);
    // Sends every byte, waiting while the socket would block; false on any
    // other error (a socket never connected fails at once). A length of 0
    // sends nothing and succeeds.
    virtual bool Send(const u8* data, int length);

    // False when the socket was not open.
    bool Close();
    bool SetNonBlocking(u32 on);
    bool IsOpen() const { return socket_.IsOpen(); }

protected:
    plat::net::TcpSocket socket_;
};
