"""The help and About windows of the real program, opened from the "Hilfe" menu."""

import unittest

from harness import DesktopTestCase, wait_until


class InfoWindows(DesktopTestCase):
    def open_help(self):
        self.desktop.key("alt+h")
        self.desktop.key("i")
        window = self.desktop.wait_window("Hilfe")
        self.wait_active(window, "the help window")
        return window

    def open_about(self):
        self.desktop.key("alt+h")
        self.desktop.key("b")
        window = self.desktop.wait_window("Über...")
        self.wait_active(window, "the About window")
        return window

    def activate_main_window(self):
        self.desktop.run("xdotool", "windowactivate", self.program.window)
        self.wait_active(self.program.window, "the main window")

    def wait_active(self, window, what):
        self.desktop.wait_active(window, what)

    def outer_geometry(self, window):
        return self.desktop.outer_geometry(window)

    def assert_centred(self, window):
        self.desktop.wait_centred(window, "the window")

    def test_index_shows_help_centred_with_its_outer_size(self):
        window = self.open_help()
        self.desktop.wait_outer_size(window, (480, 296), "the help window")
        self.assert_centred(window)

    def test_help_reopens_where_the_user_moved_it_and_only_once(self):
        window = self.open_help()
        centred = self.outer_geometry(window)
        self.desktop.run("xdotool", "windowmove", window, "50", "60")
        moved = wait_until(lambda: self.outer_geometry(window) != centred
                           and self.outer_geometry(window), what="the move")
        self.desktop.key("Return")
        self.desktop.wait_no_window("Hilfe")

        self.wait_active(self.program.window, "the main window")
        window = self.open_help()
        self.assertEqual(self.outer_geometry(window), moved)
        self.activate_main_window()
        self.desktop.type("ab")
        self.program.wait_counter("2")
        self.open_help()
        self.assertEqual(self.desktop.windows("Hilfe"), [window])
        self.assertEqual(self.outer_geometry(window), moved)

    def test_help_ok_hides_it_and_main_window_takes_typing(self):
        self.open_help()
        self.desktop.key("Escape")
        # Typing at the main window shows that the Esc before it has been handled.
        self.activate_main_window()
        self.desktop.type("x")
        self.program.wait_counter("1")
        window = self.desktop.wait_window("Hilfe")

        self.desktop.run("xdotool", "windowactivate", window)
        self.wait_active(window, "the help window")
        self.desktop.key("Return")
        self.desktop.wait_no_window("Hilfe")
        self.activate_main_window()
        self.desktop.type("y")
        self.program.wait_counter("2")

    def test_help_goes_and_comes_back_with_the_minimised_main_window(self):
        self.open_help()
        self.activate_main_window()
        self.desktop.run("xdotool", "windowminimize", self.program.window)
        self.desktop.wait_no_window("Hilfe")
        self.desktop.wait_no_window("Kesta-SMS")

        self.desktop.run("xdotool", "windowactivate", self.program.window)
        self.desktop.wait_window("Hilfe")
        self.wait_active(self.program.window, "the restored main window")
        self.desktop.type("abc")
        self.program.wait_counter("3")

    def test_index_leaves_a_minimised_help_window_minimised(self):
        window = self.open_help()
        self.desktop.run("xdotool", "windowminimize", window)
        self.desktop.wait_no_window("Hilfe")
        self.activate_main_window()
        self.desktop.key("alt+h")
        self.desktop.key("i")
        # The main window keeps the input, and the help window stays out of sight.
        self.desktop.type("abc")
        self.program.wait_counter("3")
        self.assertEqual(self.desktop.windows("Hilfe"), [])
        self.assertEqual(self.desktop.active_window(), self.program.window)

    def test_closing_main_window_ends_program_with_help_open(self):
        self.open_help()
        self.activate_main_window()
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
        self.desktop.wait_no_window("Hilfe")

    def test_about_is_modal_ignores_esc_and_ends_with_ok(self):
        self.desktop.type("Hallo")
        self.program.wait_counter("5")
        window = self.open_about()
        left, top, width, height = self.desktop.client_geometry(window)
        self.assertEqual((width, height), (348, 237))
        self.assert_centred(window)

        # Neither Esc nor typing at the main window gets anywhere while it is open.
        self.desktop.key("Escape")
        self.desktop.click(self.program.window, 200, 200)
        self.desktop.type("xyz")
        self.assertEqual(self.desktop.windows("Über..."), [window])
        self.wait_active(window, "the About window")
        self.desktop.key("Return")
        self.desktop.wait_no_window("Über...")

        # Had Esc ended it or the typing reached the editor, the count would not be 6.
        self.wait_active(self.program.window, "the main window")
        self.desktop.type("!")
        self.program.wait_counter("6")
        self.assertEqual(self.program.editor_text(), "Hallo!")

    def test_about_opens_again_where_it_was_moved(self):
        window = self.open_about()
        centred = self.outer_geometry(window)
        self.desktop.run("xdotool", "windowmove", window, "40", "30")
        moved = wait_until(lambda: self.outer_geometry(window) != centred
                           and self.outer_geometry(window), what="the move")
        self.desktop.key("space")
        self.desktop.wait_no_window("Über...")
        self.wait_active(self.program.window, "the main window")

        window = self.open_about()
        self.assertEqual(self.outer_geometry(window), moved)
        self.desktop.key("alt+F4")
        self.desktop.wait_no_window("Über...")
        self.wait_active(self.program.window, "the main window")

if __name__ == "__main__":
    unittest.main()
