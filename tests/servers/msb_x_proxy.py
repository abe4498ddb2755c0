"""An X server that wants its images most significant byte first, for the
tests: a proxy in front of a real (least significant byte first) X server
that tells its clients the image byte order is MSBFirst and swaps the pixels
of the images that pass (PutImage requests, GetImage replies) back to the
real server's order. MIT-SHM and GLX are hidden from its clients, since
their pixels pass outside the connection.

    msb_x_proxy.py --display :N

listens on the first free display from :100 on (its Unix socket, and the
abstract one Xlib tries first) and prints "DISPLAY :M" once it does. Only clients that speak the protocol
least significant byte first (every client on this machine) are served."""
import argparse
import os
import socket
import struct
import sys
import threading

PUT_IMAGE, GET_IMAGE, QUERY_EXTENSION = 72, 73, 98
HIDDEN = (b"MIT-SHM", b"GLX")


def pad4(n):
    return (n + 3) & ~3


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def swap(data, unit):
    """Each unit of 2 or 4 bytes reversed (a rest shorter than a unit kept)."""
    if unit == 1:
        return data
    out = bytearray(data)
    whole = len(data) - len(data) % unit
    for k in range(unit):
        out[k:whole:unit] = data[unit - 1 - k:whole:unit]
    return bytes(out)


class Connection:
    def __init__(self, client, server):
        self.client, self.server = client, server
        self.bpp = {}        # depth -> bits a pixel, from the setup
        self.pending = {}    # sequence number -> what its reply needs
        self.sequence = 0
        self.lock = threading.Lock()

    def unit(self, fmt, depth):
        """Bytes a swapped unit of an image's data: a ZPixmap's pixel, else
        the bitmap scanline unit (32 bits on the servers met here)."""
        return max(1, self.bpp.get(depth, 8) // 8) if fmt == 2 else 4

    def requests(self):
        head = read_exact(self.client, 12)
        assert head[0:1] == b"l", "only clients of least significant byte first are served"
        n, d = struct.unpack_from("<HH", head, 6)
        self.server.sendall(head + read_exact(self.client, pad4(n) + pad4(d)))
        while True:
            head = read_exact(self.client, 4)
            length, = struct.unpack_from("<H", head, 2)
            extra = b""
            if length == 0:  # BIG-REQUESTS
                extra = read_exact(self.client, 4)
                length, = struct.unpack("<I", extra)
            body = read_exact(self.client, length * 4 - 4 - len(extra))
            opcode = head[0]
            with self.lock:
                self.sequence = (self.sequence + 1) & 0xFFFF
                if opcode == GET_IMAGE:
                    self.pending[self.sequence] = ("image", head[1])
                elif opcode == QUERY_EXTENSION:
                    size, = struct.unpack_from("<H", body, 0)
                    if body[4:4 + size] in HIDDEN:
                        self.pending[self.sequence] = ("hide", None)
            if opcode == PUT_IMAGE:
                depth = body[17]
                body = body[:20] + swap(body[20:], self.unit(head[1], depth))
            self.server.sendall(head + extra + body)

    def replies(self):
        head = read_exact(self.server, 8)
        length, = struct.unpack_from("<H", head, 6)
        setup = bytearray(head + read_exact(self.server, length * 4))
        if setup[0] == 1:
            vendor, = struct.unpack_from("<H", setup, 24)
            formats = setup[29]
            setup[30] = 1  # image-byte-order: MSBFirst
            at = 40 + pad4(vendor)
            for i in range(formats):
                self.bpp[setup[at + 8 * i]] = setup[at + 8 * i + 1]
        self.client.sendall(bytes(setup))
        while True:
            head = bytearray(read_exact(self.server, 32))
            body = b""
            if head[0] == 1 or head[0] & 0x7F == 35:  # a reply, or a generic event
                length, = struct.unpack_from("<I", head, 4)
                body = read_exact(self.server, length * 4)
            if head[0] == 1:
                sequence, = struct.unpack_from("<H", head, 2)
                with self.lock:
                    kind, fmt = self.pending.pop(sequence, (None, None))
                if kind == "image":
                    body = swap(body, self.unit(fmt, head[1]))
                elif kind == "hide":
                    head[8] = 0  # present: no
            elif head[0] == 0:
                sequence, = struct.unpack_from("<H", head, 2)
                with self.lock:
                    self.pending.pop(sequence, None)
            self.client.sendall(bytes(head) + body)

    def run(self):
        def pump(direction):
            try:
                direction()
            except (EOFError, OSError, AssertionError):
                pass
            for s in (self.client, self.server):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        threading.Thread(target=pump, args=(self.requests,), daemon=True).start()
        threading.Thread(target=pump, args=(self.replies,), daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--display", required=True)
    args = ap.parse_args()
    target = "/tmp/.X11-unix/X" + args.display.lstrip(":").split(".")[0]
    for number in range(100, 200):
        path = "/tmp/.X11-unix/X%d" % number
        listeners = []
        try:
            for name in ("\0" + path, path):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listeners.append(s)
                s.bind(name)
                s.listen(16)
            break
        except OSError:
            for s in listeners:
                s.close()
    print("DISPLAY :%d" % number, flush=True)

    def accept(listener):
        while True:
            client, _ = listener.accept()
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(target)
            Connection(client, server).run()
    for s in listeners[1:]:
        threading.Thread(target=accept, args=(s,), daemon=True).start()
    try:
        accept(listeners[0])
    finally:
        os.unlink(path)


if __name__ == "__main__":
    sys.exit(main())
