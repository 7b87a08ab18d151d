"""The copied message outlives the program on desktops without a clipboard manager.

On X11 the program's clipboard keeper takes the clipboard over when the program ends (Wayland:
test_wayland_clipboard). Whatever keeps the text must end by itself once another program sets the
clipboard or the display goes away: a process left behind is a failure. Where a clipboard manager
runs, the manager takes the text and nothing is kept.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, DesktopTestCase, shared_desktop, wait_until

PROGRAM = os.path.realpath(shutil.which(BINARY) or BINARY)
# The keeper lies next to the program in the build tree, where the program looks for it first.
KEEPER = os.path.join(os.path.dirname(PROGRAM), "clipboard-keeper")


def processes(executable, environment_entry):
    """The command lines of the running processes of an executable whose environment holds
    the entry (such as "DISPLAY=:5"); processes that have ended but are not yet reaped do not
    count."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") != executable:
                continue
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if environment_entry.encode() not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                found.append([part.decode() for part in cmdline.read().split(b"\0")[:-1]])
        except OSError:
            continue
    return found


def read_clipboard(env, target="UTF8_STRING"):
    """The X clipboard's contents as this target, as text (bytes for STRING), or None when
    nobody offers them. A request that reaches a program in the moment it ends is never
    answered, and xclip would wait for ever: such a read gives up after a while."""
    try:
        out = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], env=env,
                             capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    return out.stdout if target == "STRING" else out.stdout.decode()


class KeeperTestCase(DesktopTestCase):
    def keepers(self):
        return processes(KEEPER, f"DISPLAY={self.desktop.env['DISPLAY']}")

    def clipboard(self, target="UTF8_STRING"):
        return read_clipboard(self.desktop.env, target)

    def copy_and_quit(self, text, counter):
        """Types the text, copies it with Kopieren and ends the program with B&eenden."""
        self.assertEqual(self.keepers(), [], "a keeper of an earlier test still runs")
        for number, line in enumerate(text.split("\n")):
            if number:
                self.desktop.key("Return")
            self.desktop.type(line)
        self.program.wait_counter(counter)
        self.program.click("Kopieren")
        wait_until(lambda: self.clipboard() == text, what="the copied text")
        self.desktop.key("alt+d", "e")
        self.assertEqual(self.program.wait_exit(), 0)


class KeeperWithoutClipboardManager(KeeperTestCase):
    def test_text_outlives_the_program_until_another_program_copies(self):
        self.copy_and_quit("Grüße €\nbis gleich", "19")
        # The keeper takes over a moment after the program has ended.
        wait_until(lambda: self.clipboard() == "Grüße €\nbis gleich",
                   what="the text after the program ended")
        self.assertEqual(len(self.keepers()), 1)
        self.assertEqual(self.clipboard("TARGETS").split(),
                         ["TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING",
                          "text/plain;charset=utf-8"])
        self.assertEqual(self.clipboard("text/plain;charset=utf-8"), "Grüße €\nbis gleich")
        # STRING is Latin-1, which has no euro sign.
        self.assertEqual(self.clipboard("STRING"), "Grüße ?\nbis gleich".encode("latin-1"))
        self.assertIsNone(self.clipboard("text/html"), "a target that is not offered")

        self.desktop.set_clipboard("von woanders")
        wait_until(lambda: not self.keepers(), what="the keeper to end")
        self.assertEqual(self.clipboard(), "von woanders")

    def test_nothing_is_kept_when_another_program_owns_the_clipboard(self):
        self.desktop.type("nur getippt")
        self.program.wait_counter("11")
        self.program.click("Kopieren")
        wait_until(lambda: self.clipboard() == "nur getippt", what="the copied text")
        self.desktop.set_clipboard("fremd")
        self.desktop.key("alt+d", "e")
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.keepers(), [])
        self.assertEqual(self.clipboard(), "fremd")


class KeeperWithClipboardManager(KeeperTestCase):
    def setUp(self):
        self.desktop.start_clipboard_manager(self)
        super().setUp()

    def test_manager_takes_the_text_and_nothing_is_left_behind(self):
        self.copy_and_quit("dem Verwalter", "13")
        wait_until(lambda: not self.keepers(), what="the keeper to end")
        self.assertEqual(self.clipboard(), "dem Verwalter")


class KeeperAlone(unittest.TestCase):
    """The keeper started by the test, as the program starts it: the window through which the
    program owned the clipboard as argument, the text on standard input."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = shared_desktop()

    def clipboard_owner(self):
        from Xlib import display
        connection = display.Display(self.desktop.env["DISPLAY"])
        try:
            return connection.get_selection_owner(connection.intern_atom("CLIPBOARD")).id
        finally:
            connection.close()

    def keep(self, window, text):
        keeper = subprocess.run([KEEPER, str(window)], env=self.desktop.env, input=text.encode(),
                                timeout=15)
        self.assertEqual(keeper.returncode, 0)

    def test_leaves_a_clipboard_that_another_program_set_since(self):
        self.desktop.set_clipboard("später gesetzt")
        self.keep(self.clipboard_owner() + 1, "früher kopiert")
        self.assertEqual(read_clipboard(self.desktop.env), "später gesetzt")

    def test_steps_aside_for_a_clipboard_manager(self):
        self.desktop.start_clipboard_manager(self)
        self.desktop.set_clipboard("vom Programm")
        owner = self.clipboard_owner()
        self.keep(owner, "vom Programm")
        self.assertEqual(self.clipboard_owner(), owner)


class KeeperWhenTheDisplayEnds(unittest.TestCase):
    """A bare X server of its own, so that ending it disturbs no other test."""

    def test_ending_the_x_server_ends_the_keeper(self):
        home = tempfile.mkdtemp(prefix="vivuradu-e2e-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(xvfb.stdout.close)
        self.addCleanup(xvfb.wait)
        self.addCleanup(lambda: xvfb.poll() is None and xvfb.terminate())
        display = ":" + xvfb.stdout.readline().decode().strip()
        env = {key: value for key, value in os.environ.items()
               if key not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(DISPLAY=display, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")

        def xdotool(*arguments):
            return subprocess.run(["xdotool", *arguments], env=env, capture_output=True,
                                  text=True)

        program = subprocess.Popen([PROGRAM], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        window = wait_until(lambda: xdotool("search", "--onlyvisible", "--name", "^Kesta-SMS$")
                            .stdout.split(), what="the main window")[0]
        # No window manager: the test gives the window the focus itself. Tab, Tab reaches the
        # button Kopieren, Shift+Tab from the editor the button that ends the program.
        xdotool("windowfocus", "--sync", window)
        xdotool("type", "--delay", "30", "bis zum Ende")
        xdotool("key", "--delay", "30", "Tab", "Tab", "space")
        wait_until(lambda: read_clipboard(env) == "bis zum Ende", what="the copied text")
        xdotool("key", "--delay", "30", "shift+Tab", "space")
        self.assertEqual(program.wait(15), 0)
        wait_until(lambda: read_clipboard(env) == "bis zum Ende",
                   what="the text after the program ended")
        self.assertEqual(len(processes(KEEPER, f"DISPLAY={display}")), 1)

        xvfb.terminate()
        xvfb.wait(15)
        wait_until(lambda: not processes(KEEPER, f"DISPLAY={display}"),
                   what="the keeper to end with the display")


if __name__ == "__main__":
    unittest.main()
