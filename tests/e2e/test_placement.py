"""Where the three windows open under the window managers of Linux desktops.

In every fresh start each window opens at its size and centred on the screen by its frame: the
main window with its client area, the help window with its outer size of 480 x 296, the About
window with its client area of 348 x 237. The help window opens again where the user left it, and
the main and About windows cannot be resized by dragging their borders. A tiling window manager
(i3) floats the main and About windows, which the user cannot resize, and tiles the help window,
as it tiles every window the user may resize: there the help window fills the screen.

The window managers tried are those named, blank-separated, in VIVURADU_E2E_WINDOW_MANAGERS
(names from harness.WINDOW_MANAGERS), all of them unless it is set. Each gets one fresh start:
placement must be right the first time, not on average.
"""

import os
import unittest

from harness import WINDOW_MANAGERS, Desktop, Program, wait_until

SCREEN = (1024, 768)
HELP_OUTER_SIZE = (480, 296)
ABOUT_CLIENT_SIZE = (348, 237)
MAIN_CLIENT_WIDTH = 474
# The main window's client area is its designed 433 pixels plus the menu bar.
MAIN_CLIENT_HEIGHTS = range(433 + 10, 433 + 40)
TILING_WINDOW_MANAGERS = {"i3", "i3-pixel-border"}


def selected_window_managers():
    names = os.environ.get("VIVURADU_E2E_WINDOW_MANAGERS", "").split()
    return names or list(WINDOW_MANAGERS)


class Placement(unittest.TestCase):
    def check_window_manager(self, window_manager):
        self.desktop = Desktop(*SCREEN, window_manager=window_manager)
        self.addCleanup(self.desktop.close)
        program = Program(self.desktop, accessible=False)
        self.addCleanup(program.close)
        self.check_main_window(program.window)
        self.check_help_window(program.window)
        self.check_about_window(program.window)

    def check_main_window(self, window):
        size = self.desktop.client_geometry(window)[2:]
        self.assertEqual(size[0], MAIN_CLIENT_WIDTH)
        self.assertIn(size[1], MAIN_CLIENT_HEIGHTS)
        self.assert_centred(window, "the main window")
        self.assert_fixed_size(window, size)

    def check_help_window(self, main_window):
        window = self.desktop.open_from_help_menu("i", "Hilfe")
        if self.desktop.window_manager in TILING_WINDOW_MANAGERS:
            self.assert_tiled_alone(window)
            self.close_window(window, "Hilfe", main_window)
            window = self.desktop.open_from_help_menu("i", "Hilfe")
            self.assert_tiled_alone(window)
        else:
            self.desktop.wait_outer_size(window, HELP_OUTER_SIZE, "the help window")
            self.assert_centred(window, "the help window")
            window = self.check_help_reopens_where_left(main_window, window)
        self.close_window(window, "Hilfe", main_window)

    def assert_tiled_alone(self, window):
        """The one tiled window, with its frame, fills the screen."""
        wait_until(lambda: self.desktop.outer_geometry(window) == (0, 0, *SCREEN),
                   what=lambda: f"the help window tiled over the screen under "
                                f"{self.desktop.window_manager} (it lies at "
                                f"{self.desktop.outer_geometry(window)})")

    def check_help_reopens_where_left(self, main_window, window):
        centred = self.desktop.outer_geometry(window)
        self.desktop.run("xdotool", "windowmove", window, "40", "60")
        moved = wait_until(lambda: self.desktop.outer_geometry(window) != centred
                           and self.desktop.outer_geometry(window), what="the help window moved")
        self.close_window(window, "Hilfe", main_window)
        window = self.desktop.open_from_help_menu("i", "Hilfe")
        self.assertEqual(self.desktop.outer_geometry(window), moved)
        return window

    def check_about_window(self, main_window):
        window = self.desktop.open_from_help_menu("b", "Über...")
        size = self.desktop.client_geometry(window)[2:]
        self.assertEqual(size, ABOUT_CLIENT_SIZE)
        self.assert_centred(window, "the About window")
        self.assert_fixed_size(window, size)
        self.close_window(window, "Über...", main_window)

    def close_window(self, window, title, main_window):
        # With its OK button, which has the focus: a window manager under load (xfwm4, metacity,
        # openbox) now and then let a request to close a window that had just become active
        # pass, Alt+F4 and the close button's request alike.
        self.desktop.key("space")
        self.desktop.wait_no_window(title)
        wait_until(lambda: self.desktop.active_window() == main_window,
                   what="the main window active again")

    def assert_centred(self, window, what):
        self.desktop.wait_centred(window, what)

    def assert_fixed_size(self, window, size):
        """The window manager is told that the window's smallest and largest size are its own."""
        hints = self.desktop.run("xprop", "-id", window, "WM_NORMAL_HINTS").stdout
        for kind in ("minimum", "maximum"):
            self.assertIn(f"program specified {kind} size: {size[0]} by {size[1]}", hints)


def _placement_test(window_manager):
    def test(self):
        self.check_window_manager(window_manager)
    test.__doc__ = f"All three windows at their sizes and centred under {window_manager}."
    return test


for _name in selected_window_managers():
    setattr(Placement, f"test_under_{_name}", _placement_test(_name))


if __name__ == "__main__":
    unittest.main()
