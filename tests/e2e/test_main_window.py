"""The main window of the real program: placement, typing and the counter, ending; and a start
where no display can be reached."""

import os
import subprocess
import unittest

from harness import BINARY, TIMEOUT, DesktopTestCase, Program, wait_until


class MainWindow(DesktopTestCase):
    def test_window_maps_centred_with_designed_client_size(self):
        width, height = self.desktop.client_geometry(self.program.window)[2:]
        menu_bar = self.program.find("", "menu bar").queryComponent().getExtents(0)
        self.assertEqual((width, height - menu_bar.height), (474, 433))
        self.desktop.wait_centred(self.program.window, "the main window")

    def test_follows_a_later_frame_until_moved(self):
        """A frame the window manager tells after the window has appeared centres the window
        anew; once the window has been moved, a frame told later leaves it where it is. The
        test tells the frames itself, as the window manager's property."""
        window = self.program.window
        self.desktop.wait_centred(window, "the main window")

        def tell_frame(left, right, top, bottom):
            self.desktop.run("xprop", "-id", window, "-f", "_NET_FRAME_EXTENTS", "32c", "-set",
                             "_NET_FRAME_EXTENTS", f"{left},{right},{top},{bottom}")

        tell_frame(6, 6, 40, 6)
        self.desktop.wait_centred(window, "the main window with a frame told later")

        self.desktop.run("xdotool", "windowmove", window, "30", "50")
        moved = wait_until(lambda: self.desktop.centring_offset(window) != (0, 0)
                           and self.desktop.client_geometry(window),
                           what="the main window moved")
        tell_frame(2, 2, 10, 2)
        wait_until(lambda: self.desktop.frame_extents(window) == (2, 2, 10, 2),
                   what="the new frame told")
        # The X server sends the program its events in order: once a key typed after the
        # change has been counted, the program has handled the change.
        self.desktop.type("a")
        self.program.wait_counter("1")
        self.assertEqual(self.desktop.client_geometry(window), moved)

    def test_120_dpi_scales_the_whole_window_in_proportion(self):
        self.desktop.run("xrdb", "-merge", input="Xft.dpi: 120\n")
        self.addCleanup(self.desktop.run, "xrdb", "-remove")
        self.program.close()
        scaled = Program(self.desktop)
        self.addCleanup(scaled.close)
        menu_bar = scaled.find("", "menu bar").queryComponent().getExtents(0).height
        width, height = self.desktop.client_geometry(scaled.window)[2:]
        self.assertAlmostEqual(width, 474 * 1.25, delta=1)
        self.assertAlmostEqual(height, (433 + menu_bar) * 1.25, delta=1)

    def test_typing_counts_line_break_as_two(self):
        self.program.wait_counter("0")
        self.desktop.type("Hallo")
        self.program.wait_counter("5")
        self.desktop.key("Return")
        self.program.wait_counter("7")
        self.desktop.type("x")
        self.program.wait_counter("8")

    def test_umlauts_and_euro_count_one_each(self):
        self.desktop.type("Grüße €")
        self.program.wait_counter("7")
        self.assertEqual(self.program.editor_text(), "Grüße €")

    def test_keys_with_super_or_ctrl_alt_keep_the_limit_and_code_page(self):
        # Super with letters outside the code page shows what a save stores. The German layout
        # lacks the Cyrillic and Greek letters: the desktop has them on keys of their own.
        self.desktop.key("super+Cyrillic_zhe", "super+EuroSign", "super+Greek_alpha")
        self.program.wait_counter("3")
        self.assertEqual(self.program.editor_text(), "?€?")
        self.desktop.key("ctrl+a", "BackSpace")
        self.program.wait_counter("0")
        self.desktop.set_clipboard("a" * 255)
        self.desktop.key("alt+b", "e")
        self.program.wait_counter("255")
        self.desktop.key("super+b", "ctrl+alt+1", "super+KP_1", "ctrl+alt+b")
        # Keys are handled in order: once Backspace is, the keys before it were too.
        self.desktop.key("BackSpace")
        self.program.wait_counter("254")
        self.assertEqual(self.program.editor_text(), "a" * 254)
        self.desktop.key("super+b")
        self.program.wait_counter("255")
        self.assertEqual(self.program.editor_text(), "a" * 254 + "b")
        self.assertEqual(self.desktop.windows("vivuradu"), [])

    def test_beenden_ends_at_once_with_exit_code_0(self):
        self.desktop.type("ungespeichert")
        self.program.wait_counter("13")
        self.desktop.key("alt+d")
        self.desktop.key("e")
        self.assertEqual(self.program.wait_exit(), 0)
        self.desktop.wait_no_window("Kesta-SMS")

    def test_alt_f4_and_exit_button_end_without_question(self):
        self.desktop.type("x")
        self.program.wait_counter("1")
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
        second = type(self.program)(self.desktop)
        self.addCleanup(second.close)
        second.click("Beenden")
        self.assertEqual(second.wait_exit(), 0)


class StartWithoutDisplay(unittest.TestCase):
    """No box can show a start without a display: its text goes to standard error."""

    def test_ends_with_1_and_the_start_failure_text(self):
        displays = {
            "no display named": {},
            "an X display that does not answer": {"DISPLAY": ":9999"},
            "a Wayland display that does not answer": {"WAYLAND_DISPLAY": "vivuradu-none",
                                                       "XDG_SESSION_TYPE": "wayland"},
            "GNOME on Wayland, neither Xwayland nor Wayland answering": {
                "DISPLAY": ":9999", "WAYLAND_DISPLAY": "vivuradu-none",
                "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME"},
        }
        for name, variables in displays.items():
            with self.subTest(name):
                environment = {key: value for key, value in os.environ.items() if key not in (
                    "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                    "QT_QPA_PLATFORM")}
                run = subprocess.run([BINARY], env=dict(environment, **variables),
                                     capture_output=True, text=True, timeout=TIMEOUT)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stderr, r"Exception EDisplayError in Modul vivuradu bei "
                                 r"[0-9A-F]+\.\nKeine Verbindung zur Anzeige\.\n$")


if __name__ == "__main__":
    unittest.main()
