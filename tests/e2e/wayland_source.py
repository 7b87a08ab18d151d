"""Another program's copy on Wayland, scripted: sets the clipboard, or the primary selection, to a
text through data-control and serves the pastes as the test tells it, reporting each step on its
output, one line each.

    wayland_source.py SELECTION BEHAVIOUR TEXT [REPEAT]

SELECTION is `clipboard` or `primary`; the text is offered as "text/plain;charset=utf-8" and
"text/plain", REPEAT times over (1 by default). BEHAVIOUR tells what a paste gets: `at-once`
writes the text as a source normally does; `never` holds the pipe open and writes nothing;
`told` holds it until a line `write` comes on the input, then writes. Lines on the output:
`ready` once the selection is set, `asked TYPE` for each paste, `written BYTES` once a paste has
all of the text, `closed BYTES` where the paster closed its pipe first, after that many bytes,
`cancelled` once another program's copy replaced it, and `no primary selection` (before it
ends) where the compositor's data-control tells none.
"""

import os
import select
import struct
import sys

from wayland_paster import WireClient, _read_string, _string

TYPES = ("text/plain;charset=utf-8", "text/plain")


class Source(WireClient):
    def __init__(self, socket_path, selection, behaviour, text):
        self.behaviour = behaviour
        self.source = None
        # Each paste: its descriptor, the bytes written, and whether it is written to.
        self.pastes = []
        super().__init__(socket_path)
        self.text = memoryview(text)
        self.source = self._new_id()
        self._send(self.manager, 0, struct.pack("<I", self.source))
        for mime_type in TYPES:
            self._send(self.source, 0, _string(mime_type))
        if selection == "primary":
            if self.manager_version < 2:
                report("no primary selection")
                raise SystemExit(0)
            self._send(self.device, 2, struct.pack("<I", self.source))
        else:
            self._send(self.device, 0, struct.pack("<I", self.source))
        self._roundtrip()

    def _handle(self, target, opcode, payload):
        if target != self.source:
            super()._handle(target, opcode, payload)
        elif opcode == 0:
            mime_type, _ = _read_string(payload, 0)
            fd = self.descriptors.pop(0)
            os.set_blocking(fd, False)
            self.pastes.append({"fd": fd, "written": 0, "writing": self.behaviour == "at-once"})
            report(f"asked {mime_type}")
        elif opcode == 1:
            report("cancelled")

    def events(self):
        self._receive()
        while len(self.received) >= 8 and len(self.received) >= struct.unpack_from(
                "<I", self.received, 4)[0] >> 16:
            self._handle(*self._event())


def report(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    selection, behaviour, text = sys.argv[1:4]
    repeat = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    source = Source(os.environ["WAYLAND_DISPLAY"], selection, behaviour, text.encode() * repeat)
    report("ready")
    poller = select.poll()
    poller.register(source.socket, select.POLLIN)
    poller.register(sys.stdin, select.POLLIN)
    while True:
        for paste in source.pastes:
            # A held pipe is watched for its paster closing it alone.
            poller.register(paste["fd"], select.POLLOUT if paste["writing"] else 0)
        for fd, events in poller.poll():
            if fd == source.socket.fileno():
                source.events()
            elif fd == sys.stdin.fileno():
                line = sys.stdin.readline()
                if not line:
                    return
                if line.strip() == "write":
                    for paste in source.pastes:
                        paste["writing"] = True
            else:
                serve(source, next(paste for paste in source.pastes if paste["fd"] == fd),
                      events, poller)


def serve(source, paste, events, poller):
    """Writes what the pipe takes now, or notes that its paster closed it."""
    done = None
    if events & select.POLLERR:
        done = f"closed {paste['written']}"
    elif paste["writing"]:
        try:
            paste["written"] += os.write(paste["fd"], source.text[paste["written"]:])
        except BlockingIOError:
            pass
        except BrokenPipeError:
            done = f"closed {paste['written']}"
        if done is None and paste["written"] == len(source.text):
            done = f"written {paste['written']}"
    if done:
        poller.unregister(paste["fd"])
        os.close(paste["fd"])
        source.pastes.remove(paste)
        report(done)


if __name__ == "__main__":
    main()
