#!/usr/bin/env python3
"""Takes the README's screenshots of the real program on a private Xvfb desktop:
docs/main.png, docs/help.png and docs/about.png, each window with its frame.

    /usr/bin/python3 tools/screenshots.py BUILD_DIR
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
os.environ["VIVURADU"] = os.path.join(os.path.abspath(sys.argv[1]), "app", "vivuradu")

from harness import Desktop, Program  # noqa: E402


def shoot(desktop, window, name):
    desktop.shoot_outer(window, os.path.join(ROOT, "docs", name))


def main():
    desktop = Desktop()
    try:
        program = Program(desktop)
        desktop.type("Hallo Anna,")
        desktop.key("Return")
        desktop.type("bin um 18 Uhr am Bahnhof. Bringst du die Karten mit? Grüße, Kesta")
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


if __name__ == "__main__":
    main()
