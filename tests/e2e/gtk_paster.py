"""A GTK 3 program that pastes the clipboard's text, as the programs that the message goes to do:
a window of its own, which on Wayland is what gives it the keyboard focus and so the selection,
and the text asked for in its main loop, in the targets GTK chooses (UTF8_STRING or
text/plain;charset=utf-8 and their older kinds). Run as a script it prints what it got and ends;
`gtk_paste` runs it in a process of its own, as GTK takes a display for the whole process.
"""

import subprocess
import sys

# A paste that is not answered within this is none.
BOUND = 5
# Why the last paste got no text, for a failure to show.
trouble = ""


def gtk_paste(env, backend):
    """The clipboard's text as a GTK program on `backend` ("x11" or "wayland") pastes it, or
    None when it gets none within the bound."""
    global trouble
    try:
        out = subprocess.run([sys.executable, __file__],
                             env=dict(env, GDK_BACKEND=backend, NO_AT_BRIDGE="1"),
                             capture_output=True, timeout=BOUND + 10)
    except subprocess.TimeoutExpired:
        trouble = "the GTK program hung"
        return None
    trouble = out.stderr.decode(errors="replace").strip()
    return out.stdout.decode() if out.returncode == 0 else None


def main():
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    result = {"status": 2, "trouble": f"no keyboard focus within {BOUND} s"}
    window = Gtk.Window(title="GTK-Ziel")
    window.connect("destroy", Gtk.main_quit)

    def pasted(_, text):
        if text is not None:
            sys.stdout.write(text)
            result["status"] = 0
        else:
            result.update(status=1, trouble="no text")
        Gtk.main_quit()

    def focused(*_):
        # On Wayland the compositor hands a client the selection with the keyboard focus.
        if window.is_active() and "asked" not in result:
            result.update(asked=True, trouble=f"no answer within {BOUND} s")
            Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).request_text(pasted)

    window.connect("notify::is-active", focused)
    GLib.timeout_add_seconds(BOUND, Gtk.main_quit)
    window.show_all()
    focused()
    Gtk.main()
    if result["status"]:
        sys.stderr.write(result["trouble"])
    sys.exit(result["status"])


if __name__ == "__main__":
    main()
