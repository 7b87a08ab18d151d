"""A minimal X clipboard manager, as desktops run one: when the program that owns the
clipboard exits, it asks the manager (the owner of CLIPBOARD_MANAGER) to save the clipboard's
text by converting CLIPBOARD_MANAGER to SAVE_TARGETS; the manager fetches the text, takes over
the clipboard and serves it from then on. Prints "ready" once it owns CLIPBOARD_MANAGER.
"""

from Xlib import X, Xatom, display
from Xlib.protocol import event


def main():
    connection = display.Display()
    window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    atom = connection.intern_atom
    clipboard, manager, save_targets = atom("CLIPBOARD"), atom("CLIPBOARD_MANAGER"), atom("SAVE_TARGETS")
    targets, utf8, kept = atom("TARGETS"), atom("UTF8_STRING"), atom("KEPT_CLIPBOARD")

    def answer(request, property):
        request.requestor.send_event(event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=property))
        connection.flush()

    window.set_selection_owner(manager, X.CurrentTime)
    # A round trip: "ready" only once the server has made this window the owner.
    if connection.get_selection_owner(manager) != window:
        raise SystemExit("another program owns CLIPBOARD_MANAGER")
    print("ready", flush=True)

    saved, saving = None, None
    while True:
        e = connection.next_event()
        if e.type == X.SelectionRequest:
            if e.selection == manager and e.target == save_targets:
                saving = e
                window.convert_selection(clipboard, utf8, kept, X.CurrentTime)
                connection.flush()
            elif e.selection == clipboard and saved is not None and e.target in (targets, utf8):
                property = e.property or e.target
                if e.target == targets:
                    e.requestor.change_property(property, Xatom.ATOM, 32, [targets, utf8])
                else:
                    e.requestor.change_property(property, utf8, 8, saved)
                answer(e, property)
            else:
                answer(e, X.NONE)
        elif e.type == X.SelectionNotify and saving is not None:
            if e.property != X.NONE:
                saved = window.get_full_property(kept, X.AnyPropertyType).value
                window.set_selection_owner(clipboard, X.CurrentTime)
            answer(saving, saving.property)
            saving = None


if __name__ == "__main__":
    main()
