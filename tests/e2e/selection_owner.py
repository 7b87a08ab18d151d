"""An X program that owns a selection with a file's bytes in the text targets it names, and no
other, as many X programs offer their text (STRING alone, or UTF8_STRING alone). A text larger
than one part goes over in parts (the ICCCM's INCR), each part deleted by the requestor to ask for
the next, the last one empty.

    selection_owner.py SELECTION FILE TARGET[,TARGET...] [PART_BYTES [DELAY]]

It answers each request for the text DELAY seconds late (0 unless given), as a busy program does.

Prints "ready" once it owns the selection, and "finished TARGET" each time a transfer has ended
(its last part taken, or its one property written). Runs until it loses the selection.
"""

import sys
import time

from Xlib import X, display
from Xlib.protocol import event


def main():
    selection_name, path, target_names = sys.argv[1:4]
    part_bytes = int(sys.argv[4]) if len(sys.argv) > 4 else 64 * 1024
    delay = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0
    with open(path, "rb") as file:
        text = file.read()
    connection = display.Display()
    atom = connection.intern_atom
    window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                    event_mask=X.PropertyChangeMask)
    selection = atom(selection_name.upper())
    targets = [atom(name) for name in target_names.split(",")]
    names = dict(zip(targets, target_names.split(",")))
    window.set_selection_owner(selection, X.CurrentTime)
    if connection.get_selection_owner(selection) != window:
        raise SystemExit(f"could not own {selection_name}")
    print("ready", flush=True)

    transfers = {}  # (requestor, property) -> (requestor, target, offset of the next part)
    while True:
        e = connection.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type == X.SelectionRequest:
            property = e.property or e.target
            requestor = e.requestor
            if e.target in targets:
                time.sleep(delay)
            if e.target == atom("TARGETS"):
                requestor.change_property(property, atom("ATOM"), 32, [atom("TARGETS")] + targets)
            elif e.target in targets and len(text) <= part_bytes:
                requestor.change_property(property, e.target, 8, text)
                print(f"finished {names[e.target]}", flush=True)
            elif e.target in targets:
                requestor.change_attributes(event_mask=X.PropertyChangeMask)
                transfers[(requestor.id, property)] = (requestor, e.target, 0)
                requestor.change_property(property, atom("INCR"), 32, [len(text)])
            else:
                property = X.NONE
            requestor.send_event(event.SelectionNotify(
                time=e.time, requestor=requestor, selection=e.selection, target=e.target,
                property=property))
            connection.flush()
        elif e.type == X.PropertyNotify and e.state == X.PropertyDelete:
            key = (e.window.id, e.atom)
            if key not in transfers:
                continue
            requestor, target, offset = transfers[key]
            part = text[offset:offset + part_bytes]
            requestor.change_property(e.atom, target, 8, part)
            if part:
                transfers[key] = (requestor, target, offset + len(part))
            else:
                del transfers[key]
                print(f"finished {names[target]}", flush=True)
            connection.flush()


if __name__ == "__main__":
    main()
