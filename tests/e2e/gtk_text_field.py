"""A GTK program with one empty text field filling its window, titled as the first argument
says: what the desktop's own text fields look like, to stand beside the program's."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title=sys.argv[1])
window.set_resizable(False)
field = Gtk.Entry()
field.set_size_request(200, 60)
window.add(field)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
