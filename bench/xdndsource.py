#!/usr/bin/env python3
"""The paste benchmark's drag source: drops a file's text on a window over the X drag and drop
protocol (XDND 5), as another program does when the user drags a text from it, and hands the text
over in parts (the ICCCM's INCR) where it is larger than one X request. It owns the clipboard with
the same text, served the same way, so that `xclip -o` fetches the same data from the same owner
over the same protocol.

    xdndsource.py FILE

It says "ready" on its standard output once it owns both selections, then takes one command a line
on its standard input and answers each with one line:

    over WINDOW X Y   enters WINDOW (a top-level window that takes drops) at X Y (root
                      coordinates); "accepted" once the window says it takes the text, else
                      "refused" (and it leaves the window)
    drop              drops the text there; "finished" once the window says it has taken it,
                      else "failed"
"""

import select
import sys

from Xlib import X, display
from Xlib.protocol import event

XDND_VERSION = 5
TYPES = ("text/plain;charset=utf-8", "UTF8_STRING", "text/plain")
# ChangeProperty's own fields take 24 bytes of a request.
REQUEST_FIELDS = 24


class Source:
    """The drag source's one connection to the display: it owns both selections on a window of
    its own, serves every request for them between its own steps, and speaks the drag's side of
    the protocol to one target window at a time."""

    def __init__(self, text):
        self.text = text
        self.display = display.Display()
        self.atoms = {}
        screen = self.display.screen()
        self.window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth,
                                                event_mask=X.PropertyChangeMask)
        # One part fills one request of the longest length the connection takes (in 4-byte
        # units, without the big-requests extension, which the library does not speak).
        self.chunk = (self.display.display.info.max_request_length << 2) - REQUEST_FIELDS
        self.types = [self.atom(name) for name in TYPES]
        self.transfers = {}  # (requestor, property) -> (type, offset of the next part)
        self.owned = self.timestamp()
        for selection in ("XdndSelection", "CLIPBOARD"):
            self.window.set_selection_owner(self.atom(selection), self.owned)
            if self.display.get_selection_owner(self.atom(selection)).id != self.window.id:
                raise SystemExit(f"could not own {selection}")
        self.target = None

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.display.intern_atom(name)
        return self.atoms[name]

    def timestamp(self):
        """The server's time now, from a change to a property of our own window (the ICCCM's
        way, as CurrentTime must not stand for a time)."""
        marker = self.atom("KESTA_BENCH_TIME")
        self.window.change_property(marker, self.atom("STRING"), 8, b"", X.PropModeAppend)
        return self.wait(lambda e: e.type == X.PropertyNotify and e.window == self.window
                         and e.atom == marker).time

    def wait(self, wanted=lambda _: False, commands=None):
        """Serves the selections until an event that wanted takes arrives, and returns it; or,
        given a stream of commands, until a command can be read, and returns None."""
        while True:
            while self.display.pending_events():
                happened = self.display.next_event()
                if wanted(happened):
                    return happened
                self.serve(happened)
            readable, _, _ = select.select([self.display] + ([commands] if commands else []), [],
                                           [])
            if commands in readable:
                return None

    def serve(self, happened):
        if happened.type == X.SelectionRequest:
            self.answer(happened)
        elif happened.type == X.PropertyNotify and happened.state == X.PropertyDelete:
            key = (happened.window.id, happened.atom)
            if key in self.transfers:
                self.next_part(happened.window, *key)

    def answer(self, request):
        # A requestor from before the protocol named a property gets the data in the target.
        property = request.property or request.target
        requestor = request.requestor
        if request.time != X.CurrentTime and request.time < self.owned:
            property = X.NONE
        elif request.target == self.atom("TARGETS"):
            requestor.change_property(property, self.atom("ATOM"), 32,
                                      [self.atom("TARGETS")] + self.types)
        elif request.target in self.types:
            if len(self.text) <= self.chunk:
                requestor.change_property(property, request.target, 8, self.text)
            else:
                # The requestor deletes the property to ask for each next part.
                requestor.change_attributes(event_mask=X.PropertyChangeMask)
                self.transfers[(requestor.id, property)] = (request.target, 0)
                requestor.change_property(property, self.atom("INCR"), 32, [len(self.text)])
        else:
            property = X.NONE
        requestor.send_event(event.SelectionNotify(time=request.time, requestor=requestor,
                                                   selection=request.selection,
                                                   target=request.target, property=property))
        self.display.flush()

    def next_part(self, requestor, window, property):
        """The next part of a transfer in parts; the part after the last is empty."""
        target, offset = self.transfers[(window, property)]
        part = self.text[offset:offset + self.chunk]
        requestor.change_property(property, target, 8, part)
        if part:
            self.transfers[(window, property)] = (target, offset + len(part))
        else:
            del self.transfers[(window, property)]
        self.display.flush()

    def send(self, name, *data):
        """A message of the drag's protocol to the target, whose first field names the source."""
        message = event.ClientMessage(window=self.target, client_type=self.atom(name),
                                      data=(32, [self.window.id, *data, 0, 0, 0, 0][:5]))
        self.target.send_event(message)
        self.display.flush()

    def reply(self, name):
        return self.wait(lambda e: e.type == X.ClientMessage and e.window == self.window
                         and e.client_type == self.atom(name))

    def over(self, window, x, y):
        self.target = self.display.create_resource_object("window", window)
        self.send("XdndEnter", XDND_VERSION << 24, *self.types)
        self.send("XdndPosition", 0, (x << 16) | y, self.timestamp(),
                  self.atom("XdndActionCopy"))
        if self.reply("XdndStatus").data[1][1] & 1:
            return "accepted"
        self.send("XdndLeave", 0)
        return "refused"

    def drop(self):
        self.send("XdndDrop", 0, self.timestamp())
        return "finished" if self.reply("XdndFinished").data[1][1] & 1 else "failed"


def main():
    with open(sys.argv[1], "rb") as file:
        source = Source(file.read())
    print("ready", flush=True)
    # A command comes only after the answer to the one before, so none waits unseen in the
    # stream's buffer while the source waits on its descriptor.
    while True:
        source.wait(commands=sys.stdin)
        line = sys.stdin.readline()
        if not line:
            break
        command, *arguments = line.split()
        if command == "over":
            answer = source.over(*(int(argument, 0) for argument in arguments))
        elif command == "drop":
            answer = source.drop()
        else:
            raise SystemExit(f"no command {command!r}")
        print(answer, flush=True)


if __name__ == "__main__":
    main()
