"""An X program that owns a selection with a file's bytes in the text targets it names, and no
other, as many X programs offer their text (STRING alone, or UTF8_STRING alone). A text larger
than one part goes over in parts (the ICCCM's INCR), each part deleted by the requestor to ask for
the next, the last one empty.

    selection_owner.py SELECTION FILE TARGET[,TARGET...] [PART_BYTES [DELAY]]
                       [--targets now|never|SECONDS] [--text never] [--padding COUNT]

It answers each request for the text DELAY seconds late (0 unless given), as a busy program does.
The owners that other programs meet at their worst: --targets never answers a request for the
targets at all, or answers it SECONDS late while it answers every other request at once;
--text never answers no request for the text; --padding names COUNT other targets before the
text targets in its target list.

Prints "ready" once it owns the selection, "asked TARGETS" each time it is asked for its targets
while --targets or --text is given, and "finished TARGET" each time a transfer has ended (its last
part taken, or its one property written). Runs until it loses the selection.
"""

import argparse
import itertools
import select
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("selection")
    parser.add_argument("path")
    parser.add_argument("targets")
    parser.add_argument("part_bytes", nargs="?", type=int, default=64 * 1024)
    parser.add_argument("delay", nargs="?", type=float, default=0.0)
    parser.add_argument("--targets", dest="targets_answer", default=None)
    parser.add_argument("--text", dest="text_answer", default=None)
    parser.add_argument("--padding", type=int, default=0)
    return parser.parse_args()


def main():
    options = arguments()
    with open(options.path, "rb") as file:
        text = file.read()
    connection = display.Display()
    atom = connection.intern_atom
    window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                    event_mask=X.PropertyChangeMask)
    selection = atom(options.selection.upper())
    names_given = options.targets.split(",")
    targets = [atom(name) for name in names_given]
    names = dict(zip(targets, names_given))
    # Predefined atoms, none of them a text target, named again and again.
    others = [number for number in range(1, 69) if number != Xatom.STRING]
    padding = list(itertools.islice(itertools.cycle(others), options.padding))
    telling = options.targets_answer is not None or options.text_answer is not None
    targets_delay = (None if options.targets_answer == "never"
                     else float(options.targets_answer or 0))
    window.set_selection_owner(selection, X.CurrentTime)
    if connection.get_selection_owner(selection) != window:
        raise SystemExit(f"could not own {options.selection}")
    print("ready", flush=True)

    transfers = {}  # (requestor, property) -> (requestor, target, offset of the next part)
    scheduled = []  # (when, request) of the answers given late

    def notify(e, property):
        e.requestor.send_event(event.SelectionNotify(
            time=e.time, requestor=e.requestor, selection=e.selection, target=e.target,
            property=property))

    def answer_targets(e, property):
        e.requestor.change_property(property, atom("ATOM"), 32,
                                    [atom("TARGETS")] + padding + targets)
        notify(e, property)

    def handle(e):
        if e.type == X.SelectionRequest:
            property = e.property or e.target
            requestor = e.requestor
            if e.target == atom("TARGETS"):
                if telling:
                    print("asked TARGETS", flush=True)
                if targets_delay is None:
                    return
                if targets_delay:
                    scheduled.append((time.monotonic() + targets_delay, e, property))
                    return
                answer_targets(e, property)
                return
            if e.target in targets:
                if options.text_answer == "never":
                    return
                time.sleep(options.delay)
            if e.target in targets and len(text) <= options.part_bytes:
                requestor.change_property(property, e.target, 8, text)
                print(f"finished {names[e.target]}", flush=True)
            elif e.target in targets:
                requestor.change_attributes(event_mask=X.PropertyChangeMask)
                transfers[(requestor.id, property)] = (requestor, e.target, 0)
                requestor.change_property(property, atom("INCR"), 32, [len(text)])
            else:
                property = X.NONE
            notify(e, property)
        elif e.type == X.PropertyNotify and e.state == X.PropertyDelete:
            key = (e.window.id, e.atom)
            if key not in transfers:
                return
            requestor, target, offset = transfers[key]
            part = text[offset:offset + options.part_bytes]
            requestor.change_property(e.atom, target, 8, part)
            if part:
                transfers[key] = (requestor, target, offset + len(part))
            else:
                del transfers[key]
                print(f"finished {names[target]}", flush=True)

    while True:
        now = time.monotonic()
        for late in [late for late in scheduled if late[0] <= now]:
            scheduled.remove(late)
            answer_targets(late[1], late[2])
        connection.flush()
        if not connection.pending_events():
            wait = min((when for when, _, _ in scheduled), default=None)
            select.select([connection], [], [], None if wait is None else max(0, wait - now))
        while connection.pending_events():
            e = connection.next_event()
            if e.type == X.SelectionClear:
                return
            handle(e)
        connection.flush()


if __name__ == "__main__":
    main()
