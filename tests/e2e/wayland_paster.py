"""Wayland clients that the tests script, speaking the wire protocol themselves (a few messages of
the core protocol and of data-control), so that the tests need no Wayland binding for Python: a
paster that asks for the clipboard's text and never reads it, as a hung or hostile paster does;
a virtual pointer, for the clicks of a compositor that has no pointer of its own (headless
sway); their wire is shared with the scripted source (wayland_source.py).
"""

import array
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


class WireClient:
    """A connection to the compositor, its registry's globals and data-control's device on the
    first seat, which tells the selections as they stand."""

    def __init__(self, socket_path, data_control=True):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(socket_path)
        self.received = b""
        self.descriptors = []
        self.last_id = DISPLAY
        self.globals = {}
        self.offers = set()
        self.selection = None
        self.registry = self._new_id()
        self._send(DISPLAY, 1, struct.pack("<I", self.registry))
        self._roundtrip()
        self.seat = self._bind("wl_seat", 1)
        self.device = None
        if not data_control:
            return
        self.manager_version = min(self.globals.get("zwlr_data_control_manager_v1",
                                                    (0, 1))[1], 2)
        self.manager = self._bind("zwlr_data_control_manager_v1", self.manager_version)
        self.device = self._new_id()
        self._send(self.manager, 1, struct.pack("<II", self.device, self.seat))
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
        self._send(self.registry, 0, struct.pack("<I", self.globals[interface][0]) +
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

    def _receive(self):
        """Takes what has come on the socket, with the descriptors sent along."""
        descriptors = array.array("i")
        chunk, ancillary, _, _ = self.socket.recvmsg(
            65536, socket.CMSG_SPACE(28 * descriptors.itemsize))
        if not chunk:
            raise AssertionError("the compositor closed the connection")
        for level, kind, data in ancillary:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                descriptors.frombytes(data[:len(data) - len(data) % descriptors.itemsize])
        self.descriptors.extend(descriptors)
        self.received += chunk

    def _event(self):
        while len(self.received) < 8 or len(self.received) < struct.unpack_from(
                "<I", self.received, 4)[0] >> 16:
            self._receive()
        target, header = struct.unpack_from("<II", self.received)
        size = header >> 16
        payload, self.received = self.received[8:size], self.received[size:]
        return target, header & 0xFFFF, payload

    def _handle(self, target, opcode, payload):
        if target == DISPLAY and opcode == 0:
            raise AssertionError(f"protocol error: {_read_string(payload, 8)[0]}")
        if target == self.registry and opcode == 0:
            (name,) = struct.unpack_from("<I", payload)
            interface, offset = _read_string(payload, 4)
            (version,) = struct.unpack_from("<I", payload, offset)
            self.globals.setdefault(interface, (name, version))
        elif target == self.device and opcode == 0:
            self.offers.add(struct.unpack_from("<I", payload)[0])
        elif target == self.device and opcode == 1:
            (offer,) = struct.unpack_from("<I", payload)
            self.selection = offer or None


class StalledPaster(WireClient):
    """Asks for the clipboard's text and never reads it: each request hands the clipboard's owner
    the write end of a pipe that is already full, whose read end the client keeps open."""

    def __init__(self, socket_path):
        self.pipes = []
        super().__init__(socket_path)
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


class VirtualPointer(WireClient):
    """A pointer of the compositor's seat (wlroots' virtual-pointer protocol), which the test
    moves and clicks with; the seat has a pointer from its creation on."""

    BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}

    def __init__(self, socket_path):
        super().__init__(socket_path, data_control=False)
        manager = self._bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new_id()
        self._send(manager, 0, struct.pack("<II", self.seat, self.pointer))
        self._roundtrip()

    def close(self):
        self.socket.close()

    def click(self, x, y, extent, button="middle"):
        """Moves to (x, y) of the layout of size `extent` and clicks there."""
        self._send(self.pointer, 1, struct.pack("<IIIII", 0, x, y, *extent))
        self._send(self.pointer, 4, b"")
        self._roundtrip()
        for state in (1, 0):
            self._send(self.pointer, 2, struct.pack("<III", 0, self.BUTTONS[button], state))
            self._send(self.pointer, 4, b"")
        self._roundtrip()
