"""The About window is the main window's dialog wherever the program runs: transient for the
main window and modal, on X11 (openbox) as on Wayland (sway), so that the desktop keeps it above
the main window; the help window stays a window of its own.
"""

import os
import re
import subprocess
import unittest

from harness import PROGRAM, DesktopTestCase, SwayTestCase, wait_until, wait_wayland_keyboard



class AboutOnX11(DesktopTestCase):
    def transient_for(self, window):
        out = self.desktop.run("xprop", "-id", window, "WM_TRANSIENT_FOR").stdout
        found = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else None

    def test_about_is_a_modal_dialog_of_the_main_window(self):
        window = self.desktop.open_from_help_menu("b", "Über...")
        self.assertEqual(self.transient_for(window), int(self.program.window))
        state = self.desktop.run("xprop", "-id", window, "_NET_WM_STATE").stdout
        self.assertIn("_NET_WM_STATE_MODAL", state)
        self.desktop.key("space")
        self.desktop.wait_no_window("Über...")

    def test_help_stays_a_window_of_its_own(self):
        window = self.desktop.open_from_help_menu("i", "Hilfe")
        self.assertIsNone(self.transient_for(window))
        self.desktop.key("Return")
        self.desktop.wait_no_window("Hilfe")


class AboutOnSway(SwayTestCase):
    """The program on a headless sway compositor; its Wayland requests are read from its own
    protocol log (WAYLAND_DEBUG), which is what the compositor is told."""

    def setUp(self):
        super().setUp()
        self.log = open(os.path.join(self.home, "wayland.log"), "w+")
        self.addCleanup(self.log.close)
        self.program = subprocess.Popen(
            [PROGRAM], env=dict(self.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client"),
            cwd=self.home, stdout=subprocess.DEVNULL, stderr=self.log)
        self.addCleanup(lambda: self.program.poll() is None and self.program.kill())
        wait_until(lambda: self.focused() == "Kesta-SMS", what="the main window with the focus")
        wait_wayland_keyboard(self.log.name)


    def views(self):
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        return [node for node in nodes(self.sway("get_tree")) if node.get("app_id")]

    def focused(self):
        return next((view["name"] for view in self.views() if view["focused"]), None)

    def keys(self, *arguments):
        subprocess.run(["wtype", *arguments], env=self.env, timeout=15, check=True)

    def protocol_log(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def toplevels(self):
        """The program's xdg toplevels by title, and the parent each was given (by title)."""
        text = self.protocol_log()
        # libwayland names an object "xdg_toplevel@7" before 1.23 (Debian 12), "#7" since.
        titles = dict(re.findall(r'-> xdg_toplevel[@#](\d+)\.set_title\("([^"]*)"\)', text))
        parents = {}
        for child, parent in re.findall(
                r"-> xdg_toplevel[@#](\d+)\.set_parent\((?:xdg_toplevel[@#](\d+)|nil)\)",
                text):
            parents[titles.get(child, child)] = titles.get(parent) if parent else None
        return titles, parents

    def paste(self):
        out = subprocess.run(["wl-paste", "--no-newline"], env=self.env, capture_output=True,
                             text=True, timeout=15)
        return out.stdout if out.returncode == 0 else None

    def test_about_is_transient_for_the_main_window_and_modal(self):
        self.keys("-M", "alt", "h", "-m", "alt", "b")
        wait_until(lambda: self.focused() == "Über...", what="the About window with the focus")
        titles, parents = self.toplevels()
        self.assertEqual(parents.get("Über..."), "Kesta-SMS",
                         f"the About window's parent; toplevels {titles}, parents {parents}")
        self.assertNotIn("Hilfe", parents, "the help window has no parent")

        # The compositor gives the main window the keyboard; the modal About window keeps the
        # input all the same, so these keys never reach the editor.
        self.sway("command", '[title="^Kesta-SMS$"] focus')
        wait_until(lambda: self.focused() == "Kesta-SMS", what="the main window focused")
        self.keys("xyz")
        self.sway("command", '[title="^Über...$"] focus')
        wait_until(lambda: self.focused() == "Über...", what="the About window focused")
        self.keys("-k", "space")
        wait_until(lambda: "Über..." not in [view["name"] for view in self.views()],
                   what="the About window to close")
        wait_until(lambda: self.focused() == "Kesta-SMS", what="the main window focused again")

        # Tab, Tab from the editor reaches the button Kopieren.
        self.keys("ab")
        self.keys("-k", "Tab", "-k", "Tab", "-k", "space")
        wait_until(lambda: self.paste() is not None, what="the copied text")
        self.assertEqual(self.paste(), "ab")


if __name__ == "__main__":
    unittest.main()
