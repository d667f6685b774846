"""A small WebSocket client for the bridge, standard library only: the handshake, masked text
frames out, the server's frames in (answering pings and the close handshake), and the bridge's
message kinds on top. Every blocking operation gives up after a bound."""

import base64
import json
import os
import socket
import struct
import time

OP_TEXT, OP_CLOSE, OP_PING, OP_PONG = 0x1, 0x8, 0x9, 0xA


class Closed(Exception):
    """The connection has ended."""


def free_port():
    """A port nobody listens on just now (the bridge is then told to listen there)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def mask(payload, key):
    n = len(payload)
    if n == 0:
        return b""
    keys = (key * (n // 4 + 1))[:n]
    return (int.from_bytes(payload, "big") ^ int.from_bytes(keys, "big")).to_bytes(n, "big")


def frame(opcode, payload):
    """One final client frame, masked as a client must."""
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
    elif n < 1 << 16:
        head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
    key = os.urandom(4)
    return head + key + mask(payload, key)


def call_message(callback_id, name, args):
    return json.dumps({"type": "call", "callbackID": callback_id,
                       "payload": {"bindingName": name, "data": json.dumps(args)}})


def decode_callback(message):
    """The response record of a "c" message: {"callbackid", "data"} or {"callbackid", "error"}."""
    return json.loads(bytes.fromhex(message[1:]).decode("utf-8"))


class Client:
    def __init__(self, port, timeout=10.0, rcvbuf=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf is not None:
            # Before connecting, so that the window the server sees stays this small.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.sock.settimeout(timeout)
        self.sock.connect(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.local = "%s:%d" % self.sock.getsockname()[:2]
        self.buffer = bytearray()
        self.closed = False
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /bridge HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (port, key)).encode())
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        end = self.buffer.index(b"\r\n\r\n") + 4
        head = bytes(self.buffer[:end]).decode("latin-1")
        del self.buffer[:end]
        if not head.startswith("HTTP/1.1 101"):
            raise Closed("upgrade refused: " + head.splitlines()[0])

    def _fill(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            self.closed = True
            raise Closed("the server closed the connection")
        self.buffer += chunk

    def settimeout(self, seconds):
        self.sock.settimeout(seconds)

    def send_texts(self, texts):
        """Sends the texts as one write of several frames."""
        self.sock.sendall(b"".join(frame(OP_TEXT, t.encode("utf-8")) for t in texts))

    def send_text(self, text):
        self.send_texts([text])

    def _frame(self):
        """The next whole frame from the buffer, or None."""
        buf = self.buffer
        if len(buf) < 2:
            return None
        opcode, n = buf[0] & 0x0F, buf[1] & 0x7F
        at = 2
        if n == 126:
            if len(buf) < 4:
                return None
            n, at = struct.unpack_from("!H", buf, 2)[0], 4
        elif n == 127:
            if len(buf) < 10:
                return None
            n, at = struct.unpack_from("!Q", buf, 2)[0], 10
        if len(buf) < at + n:
            return None
        payload = bytes(buf[at:at + n])
        del buf[:at + n]
        return opcode, payload

    def messages(self):
        """Text messages as they arrive; socket.timeout when none comes within the timeout,
        Closed once the connection ends. The server sends unfragmented messages."""
        while True:
            got = self._frame()
            if got is None:
                self._fill()
                continue
            opcode, payload = got
            if opcode == OP_TEXT:
                yield payload.decode("utf-8")
            elif opcode == OP_PING:
                self.sock.sendall(frame(OP_PONG, payload))
            elif opcode == OP_CLOSE:
                self.closed = True
                try:
                    self.sock.sendall(frame(OP_CLOSE, payload[:2]))
                except OSError:
                    pass
                raise Closed("close frame %r" % payload[:2])

    def read_until(self, predicate, timeout=10.0):
        """Reads messages until one satisfies `predicate`; returns the messages read."""
        seen = []
        deadline = time.monotonic() + timeout
        self.sock.settimeout(timeout)
        for message in self.messages():
            seen.append(message)
            if predicate(message):
                return seen
            left = deadline - time.monotonic()
            if left <= 0:
                raise socket.timeout("no matching message within %.1f s" % timeout)
            self.sock.settimeout(left)
        return seen

    def close(self):
        try:
            if not self.closed:
                self.sock.sendall(frame(OP_CLOSE, struct.pack("!H", 1000)))
        except OSError:
            pass
        self.sock.close()
