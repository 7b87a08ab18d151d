"""A Wayland client that asks for the clipboard's text and never reads it, as a hung or hostile
paster does: each request hands the clipboard's owner the write end of a pipe that is already
full, whose read end the client keeps open. It speaks the wire protocol itself (a few messages of
the core protocol and of data-control), so that the tests need no Wayland binding for Python.
"""

import fcntl
import os
import socket
import struct

DISPLAY = 1


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _read_string(payload, offset):
    (length,) = struct.unpack_from("<I", payload, offset)
    text = payload[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


class StalledPaster:
    def __init__(self, socket_path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(socket_path)
        self.received = b""
        self.last_id = DISPLAY
        self.globals = {}
        self.offers = set()
        self.selection = None
        self.pipes = []
        self.registry = self._new_id()
        self._send(DISPLAY, 1, struct.pack("<I", self.registry))
        self._roundtrip()
        seat = self._bind("wl_seat", 1)
        manager = self._bind("zwlr_data_control_manager_v1", 1)
        self.device = self._new_id()
        self._send(manager, 1, struct.pack("<II", self.device, seat))
        self._roundtrip()
        if self.selection is None:
            raise AssertionError("the compositor announced no selection")

    def close(self):
        self.socket.close()
        for descriptor in self.pipes:
            os.close(descriptor)
        self.pipes.clear()

    def ask(self, count, mime_type="text/plain;charset=utf-8"):
        """Asks for the selection `count` times, each on a full pipe that is never read."""
        for _ in range(count):
            read_end, write_end = os.pipe()
            self.pipes.append(read_end)
            fcntl.fcntl(write_end, fcntl.F_SETFL,
                        fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
            try:
                while True:
                    os.write(write_end, b"\0" * 65536)
            except BlockingIOError:
                pass
            self._send(self.selection, 0, _string(mime_type), write_end)
            os.close(write_end)
        self._roundtrip()

    def _new_id(self):
        self.last_id += 1
        return self.last_id

    def _send(self, target, opcode, payload, descriptor=None):
        message = struct.pack("<II", target, (8 + len(payload)) << 16 | opcode) + payload
        ancillary = ([(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("i", descriptor))]
                     if descriptor is not None else [])
        self.socket.sendmsg([message], ancillary)

    def _bind(self, interface, version):
        if interface not in self.globals:
            raise AssertionError(f"the compositor offers no {interface}")
        new = self._new_id()
        self._send(self.registry, 0, struct.pack("<I", self.globals[interface]) +
                   _string(interface) + struct.pack("<II", version, new))
        return new

    def _roundtrip(self):
        callback = self._new_id()
        self._send(DISPLAY, 0, struct.pack("<I", callback))
        while True:
            target, opcode, payload = self._event()
            if target == callback and opcode == 0:
                return
            self._handle(target, opcode, payload)

    def _event(self):
        while len(self.received) < 8 or len(self.received) < struct.unpack_from(
                "<I", self.received, 4)[0] >> 16:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise AssertionError("the compositor closed the connection")
            self.received += chunk
        target, header = struct.unpack_from("<II", self.received)
        size = header >> 16
        payload, self.received = self.received[8:size], self.received[size:]
        return target, header & 0xFFFF, payload

    def _handle(self, target, opcode, payload):
        if target == DISPLAY and opcode == 0:
            raise AssertionError(f"protocol error: {_read_string(payload, 8)[0]}")
        if target == self.registry and opcode == 0:
            (name,) = struct.unpack_from("<I", payload)
            interface, _ = _read_string(payload, 4)
            self.globals.setdefault(interface, name)
        elif target == self.device and opcode == 0:
            self.offers.add(struct.unpack_from("<I", payload)[0])
        elif target == self.device and opcode == 1:
            (offer,) = struct.unpack_from("<I", payload)
            self.selection = offer or None
