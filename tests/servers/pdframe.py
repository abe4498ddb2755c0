"""The frame both servers speak, the byte-buffer helpers, and server.ini.

A frame is a u16 total length (header included), a key-index byte, a type
byte and the payload. Key index 1..99 means the type byte and the payload are
exclusive-or'ed with the low byte of PACKET_KEYS[k]; 0 means plain. The
length and the key index are never scrambled.

Standard library only: the client's end-to-end tests and the demo import it.
"""
import os
import struct
import time

HEADER_SIZE = 4
# The client's reassembly buffer; neither side ever sends a longer frame.
MAX_FRAME = 4096
KEY_COUNT = 100

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_INI = os.path.join(SOURCE_DIR, "config", "server.ini")


class FrameError(ValueError):
    """A frame that no sound peer sends: the connection cannot go on."""
    frames = ()


class ReadError(ValueError):
    """A payload shorter than its layout."""


# ---------------------------------------------------------------- server.ini

class ServerSettings:
    def __init__(self, packet_keys, invitation_pass, patch_host):
        self.packet_keys = packet_keys          # 100 ints, entry 0 first
        self.invitation_pass = invitation_pass  # 4 bytes in wire order, or None
        self.patch_host = patch_host            # text, or None

    def key_byte(self, index):
        return self.packet_keys[index] & 0xFF


def parse_server_ini(text):
    """Parses the text of a server.ini; ValueError names the problem (never a
    value: the keys and the pass are shared secrets)."""
    keys = None
    invitation = None
    host = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line[0] in "#;":
            continue
        if "=" not in line:
            raise ValueError("server.ini line %d is not KEY = value" % number)
        name, value = (part.strip() for part in line.split("=", 1))
        if name == "PACKET_KEYS":
            fields = value.split()
            if len(fields) != KEY_COUNT:
                raise ValueError("server.ini PACKET_KEYS needs %d numbers, has %d" % (KEY_COUNT, len(fields)))
            try:
                keys = [int(f, 16) for f in fields]
            except ValueError:
                raise ValueError("server.ini PACKET_KEYS holds a number that is not hexadecimal") from None
            if any(k < 0 or k > 0xFFFFFFFF for k in keys):
                raise ValueError("server.ini PACKET_KEYS holds a number above 32 bits")
        elif name == "INVITATION_PASS":
            if len(value) != 8:
                raise ValueError("server.ini INVITATION_PASS needs 8 hexadecimal digits")
            try:
                invitation = bytes.fromhex(value)
            except ValueError:
                raise ValueError("server.ini INVITATION_PASS is not hexadecimal") from None
        elif name == "PATCH_HOST":
            host = value
    if keys is None:
        raise ValueError("server.ini has no PACKET_KEYS")
    return ServerSettings(keys, invitation, host)


def load_server_ini(path=None):
    path = path or DEFAULT_INI
    with open(path, encoding="latin-1") as f:
        return parse_server_ini(f.read())


# --------------------------------------------------------------------- frame

def new_key_index(now=None):
    """The client's choice: the calendar second modulo 99, plus 1."""
    return int(time.time() if now is None else now) % 99 + 1


def scramble(data, key_index, keys):
    """Exclusive-or of every byte with the low byte of keys[key_index]; the
    same call unscrambles. Index 0 leaves the bytes as they are."""
    if key_index == 0:
        return bytes(data)
    if not 1 <= key_index < KEY_COUNT:
        raise FrameError("key index %d out of 1..99" % key_index)
    k = keys[key_index] & 0xFF
    return bytes(b ^ k for b in data)


def encode_frame(msg_type, payload, keys, key_index=None):
    """One frame; key_index None picks one as the client does."""
    payload = bytes(payload)
    if key_index is None:
        key_index = new_key_index()
    if not 0 <= msg_type <= 255:
        raise FrameError("type %d is not a byte" % msg_type)
    length = HEADER_SIZE + len(payload)
    if length > MAX_FRAME:
        raise FrameError("frame of %d bytes exceeds %d" % (length, MAX_FRAME))
    body = scramble(bytes([msg_type]) + payload, key_index, keys)
    return struct.pack("<HB", length, key_index) + body


def decode_frame(frame, keys):
    """(key index, type, payload) of one whole frame."""
    frame = bytes(frame)
    if len(frame) < HEADER_SIZE:
        raise FrameError("frame shorter than its header")
    length, key_index = struct.unpack_from("<HB", frame)
    if length != len(frame):
        raise FrameError("length field %d but %d bytes" % (length, len(frame)))
    return _open_body(frame, length, key_index, keys)


def _open_body(buf, length, key_index, keys):
    if length < HEADER_SIZE or length > MAX_FRAME:
        raise FrameError("frame length %d out of %d..%d" % (length, HEADER_SIZE, MAX_FRAME))
    if key_index >= KEY_COUNT:
        raise FrameError("key index %d out of 0..99" % key_index)
    body = scramble(buf[3:length], key_index, keys)
    return key_index, body[0], body[1:]


class FrameAssembler:
    """Collects received bytes and yields whole frames in arrival order.

    A frame that cannot be sound (length below 4 or above 4096, key index of
    100 or more) raises FrameError: after it the stream has no known frame
    boundary, so the owner drops the connection."""

    def __init__(self, keys):
        self.keys = keys
        self.buf = bytearray()

    def feed(self, data):
        self.buf += data
        frames = []
        while len(self.buf) >= 3:
            length, key_index = struct.unpack_from("<HB", self.buf)
            if length < HEADER_SIZE or length > MAX_FRAME or key_index >= KEY_COUNT:
                bad = bytes(self.buf[:3])
                self.buf.clear()
                error = FrameError("invalid frame header %s" % bad.hex())
                error.frames = frames  # the whole frames that came before it
                raise error
            if len(self.buf) < length:
                break
            frames.append(_open_body(self.buf, length, key_index, self.keys))
            del self.buf[:length]
        return frames

    @property
    def held(self):
        return len(self.buf)


# ----------------------------------------------------- byte-buffer writer/reader

def text_bytes(value):
    """Texts travel in CP949; bytes pass unchanged; {"hex": ...} is raw."""
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, dict) and "hex" in value:
        return bytes.fromhex(value["hex"])
    return str(value).encode("cp949", "surrogateescape")


def text_str(raw):
    """Decoded CP949; bytes that are not CP949 survive as surrogate escapes,
    so text_bytes(text_str(b)) == b."""
    return raw.decode("cp949", "surrogateescape")


def raw_bytes(value, size=None):
    """A byte field from a hex text, a list of ints or bytes."""
    if value is None:
        data = b""
    elif isinstance(value, str):
        data = bytes.fromhex(value)
    else:
        data = bytes(value)
    if size is not None:
        if len(data) > size:
            raise ValueError("%d bytes for a field of %d" % (len(data), size))
        data = data + bytes(size - len(data))
    return data


class Writer:
    def __init__(self):
        self.buf = bytearray()

    def _pack(self, fmt, value):
        self.buf += struct.pack(fmt, value)
        return self

    def u8(self, v): return self._pack("<B", v & 0xFF)
    # Signed fields take -1 or 0xFFFF alike: the wire holds the same bytes.
    def i8(self, v): return self._pack("<B", v & 0xFF)
    def u16(self, v): return self._pack("<H", v & 0xFFFF)
    def i16(self, v): return self._pack("<H", v & 0xFFFF)
    def u32(self, v): return self._pack("<I", v & 0xFFFFFFFF)
    def i32(self, v): return self._pack("<I", v & 0xFFFFFFFF)
    def f32(self, v): return self._pack("<f", v)

    def raw(self, data):
        self.buf += bytes(data)
        return self

    def str8(self, value):
        data = text_bytes(value)
        if len(data) > 255:
            raise ValueError("text of %d bytes does not fit a length byte" % len(data))
        self.u8(len(data))
        return self.raw(data)

    def str16(self, value):
        data = text_bytes(value)
        if len(data) > 0xFFFF:
            raise ValueError("text of %d bytes does not fit a 16-bit length" % len(data))
        self.u16(len(data))
        return self.raw(data)

    def fixed(self, value, size):
        """A text zero-padded to size bytes (longer texts are an error)."""
        data = text_bytes(value)
        if len(data) > size:
            raise ValueError("text of %d bytes for a field of %d" % (len(data), size))
        return self.raw(data + bytes(size - len(data)))

    def bytes(self):
        return bytes(self.buf)


class Reader:
    def __init__(self, data):
        self.data = bytes(data)
        self.pos = 0

    def remaining(self):
        return len(self.data) - self.pos

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ReadError("payload ends at %d, field wants %d bytes at %d" % (len(self.data), n, self.pos))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def _unpack(self, fmt, n):
        return struct.unpack(fmt, self.take(n))[0]

    def u8(self): return self._unpack("<B", 1)
    def i8(self): return self._unpack("<b", 1)
    def u16(self): return self._unpack("<H", 2)
    def i16(self): return self._unpack("<h", 2)
    def u32(self): return self._unpack("<I", 4)
    def i32(self): return self._unpack("<i", 4)
    def f32(self): return self._unpack("<f", 4)

    def str8(self):
        return text_str(self.take(self.u8()))

    def str16(self):
        return text_str(self.take(self.u16()))

    def fixed(self, size):
        """A zero-padded text: the bytes before the first zero."""
        return text_str(self.take(size).split(b"\0", 1)[0])
