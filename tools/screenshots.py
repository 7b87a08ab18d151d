#!/usr/bin/env python3
"""Takes the README's screenshots of the real program on a private Xvfb desktop:
docs/main.png, docs/help.png and docs/about.png, each window with its frame; and on GNOME on
Wayland (mutter nested in an Xvfb, as the end-to-end tests run it): docs/gnome-main.png,
docs/gnome-menu.png and docs/gnome-open.png, the main window, its open "Datei" menu and the
open dialog.

    /usr/bin/python3 tools/screenshots.py BUILD_DIR
"""

import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
os.environ["VIVURADU"] = os.path.join(os.path.abspath(sys.argv[1]), "app", "vivuradu")

from harness import Desktop, Program, wait_until  # noqa: E402
from test_gnome_wayland import GnomeOnWayland  # noqa: E402

MESSAGE = ("Hallo Anna,", "bin um 18 Uhr am Bahnhof. Bringst du die Karten mit? Grüße, Kesta")


def shoot(desktop, window, name):
    desktop.shoot_outer(window, os.path.join(ROOT, "docs", name))


def main():
    desktop = Desktop()
    try:
        program = Program(desktop)
        desktop.type(MESSAGE[0])
        desktop.key("Return")
        desktop.type(MESSAGE[1])
        program.wait_counter("78")
        shoot(desktop, program.window, "main.png")
        desktop.key("alt+h", "i")
        shoot(desktop, desktop.wait_window("Hilfe"), "help.png")
        desktop.key("alt+F4")
        desktop.key("alt+h", "b")
        shoot(desktop, desktop.wait_window("Über..."), "about.png")
        program.close()
    finally:
        desktop.close()
    # A process reads the accessibility bus of one desktop only: GNOME's in a process of its own.
    subprocess.run([sys.executable, __file__, sys.argv[1], "--gnome"], check=True)


def gnome():
    """The program as it runs on GNOME on Wayland, an X client of mutter's Xwayland. It is typed
    to through Xwayland, which holds the German layout."""
    desktop = GnomeOnWayland()
    try:
        folder = os.path.join(desktop.home, "Nachrichten")
        os.mkdir(folder)
        for name in ("Anna.txt", "Termin.sms"):
            open(os.path.join(folder, name), "w").close()
        program = Program(desktop, cwd=folder)
        desktop.wait_centred(program.window, "the main window")
        desktop.run("setxkbmap", "de", "-variant", "nodeadkeys")
        desktop.run("xdotool", "type", "--delay", "30", MESSAGE[0])
        desktop.run("xdotool", "key", "Return")
        desktop.run("xdotool", "type", "--delay", "30", MESSAGE[1])
        program.wait_counter("78")
        shoot(desktop, program.window, "gnome-main.png")
        desktop.run("xdotool", "key", "alt+d")
        import pyatspi
        wait_until(lambda: program.find("Beenden", "menu item").getState().contains(
            pyatspi.STATE_SHOWING), what="the menu Datei open")
        shoot(desktop, program.window, "gnome-menu.png")
        desktop.run("xdotool", "key", "f")
        dialog = desktop.wait_window("Öffnen")
        desktop.wait_active(dialog, "the open dialog")
        # mutter shows a window black until the program has drawn it.
        wait_until(lambda: len({colour for row in desktop.pixels(desktop.outer_geometry(dialog))
                                for colour in row}) > 16, what="the open dialog drawn")
        shoot(desktop, dialog, "gnome-open.png")
        program.close()
    finally:
        desktop.close()


if __name__ == "__main__":
    gnome() if "--gnome" in sys.argv else main()
