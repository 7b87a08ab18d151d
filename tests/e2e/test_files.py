"""Saving and opening message files through the real program's dialogs, and the end of the
program while one of the file commands' boxes is open, on X11 and on sway."""

import os
import signal
import subprocess
import tempfile
import unittest

from harness import (BINARY, PROGRAM, DesktopTestCase, SwayTestCase, shared_desktop, wait_ended,
                     wait_until, wait_wayland_keyboard)


class Files(DesktopTestCase):
    def setUp(self):
        super().setUp()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def path(self, name):
        return os.path.join(self.folder, name)

    def choose_file(self, title, path):
        """Types the path into the file dialog and confirms it; returns the dialog's window."""
        dialog = self.desktop.wait_window(title)
        self.desktop.wait_active(dialog, f"the dialog {title!r}")
        self.desktop.type(path)
        self.desktop.key("Return")
        return dialog

    def wait_main_window_active(self):
        """After a dialog has closed: keys go to the main window again."""
        self.desktop.wait_active(self.program.window, "the main window")

    def save_over_existing(self, target, old_bytes, mode=0o644):
        """Types "neu" and saves it over a file holding old_bytes, confirming the question."""
        with open(target, "wb") as file:
            file.write(old_bytes)
        os.chmod(target, mode)
        self.desktop.type("neu")
        self.desktop.key("alt+d", "s")
        dialog = self.choose_file("Speichern unter", target)
        question = wait_until(lambda: [window for window in self.desktop.windows("Speichern unter")
                                       if window != dialog],
                              what="the question before replacing the file")[0]
        self.desktop.wait_active(question, "the question before replacing the file")
        self.assertEqual(self.read(target), old_bytes)
        self.desktop.key("alt+j")

    def read(self, path):
        with open(path, "rb") as file:
            return file.read()

    def test_save_writes_code_page_bytes_with_crlf(self):
        target = self.path("gruss")
        self.desktop.type("Grüße")
        self.desktop.key("Return")
        self.desktop.type("aus Köln €")
        self.program.wait_counter("17")
        self.desktop.key("alt+d", "s")
        self.choose_file("Speichern unter", target)
        # The dialog adds the default extension to a name typed without one.
        wait_until(lambda: os.path.exists(target + ".txt"), what="the saved file")
        self.assertEqual(self.read(target + ".txt"), b"Gr\xfc\xdfe\r\naus K\xf6ln \x80")

    def test_save_over_existing_file_asks_first(self):
        target = self.path("alt.txt")
        self.save_over_existing(target, b"alter, laengerer Inhalt")
        wait_until(lambda: self.read(target) == b"neu", what="the file replaced")
        self.assertEqual(sorted(os.listdir(self.folder)), ["alt.txt"])

    def test_save_to_read_only_file_reports_error_5(self):
        target = self.path("fest.txt")
        self.save_over_existing(target, b"fest", mode=0o444)
        self.desktop.wait_active(self.desktop.wait_window("Fehler"), "the error box")
        self.assertIsNotNone(self.program.find("Konnte Datei nicht anlegen. I/O-Fehler: 5!", "label"))
        self.desktop.key("Escape")
        self.desktop.wait_no_window("Fehler")
        self.assertEqual(self.read(target), b"fest")
        self.wait_main_window_active()
        self.desktop.type("x")
        self.program.wait_counter("4")

    def test_open_loads_file_and_counts(self):
        source = self.path("nachricht.sms")
        with open(source, "wb") as file:
            file.write(b"Hallo\r\nW\xe4lt\x1ahinter dem Ende")
        self.desktop.type("weg")
        self.desktop.key("alt+d", "f")
        self.choose_file("Öffnen", source)
        self.program.wait_counter("11")
        self.assertEqual(self.program.editor_text(), "Hallo\nWält")
        self.wait_main_window_active()
        self.desktop.type("!")
        self.program.wait_counter("12")

    def test_open_lf_only_file_loads_what_fits(self):
        # 300 bytes of Unix lines: the first 255 are read, and each lone LF is a line break of
        # two characters, so the editor takes the 36 lines and the 3 letters that fit.
        source = self.path("zeilen.txt")
        with open(source, "wb") as file:
            file.write(b"Zeile\n" * 50)
        self.desktop.key("alt+d", "f")
        self.choose_file("Öffnen", source)
        self.program.wait_counter("255")
        self.assertEqual(self.program.editor_text(), "Zeile\n" * 36 + "Zei")
        self.wait_main_window_active()
        # A further key is refused quietly; Backspace at the end shows that it was handled.
        self.desktop.type("x")
        self.desktop.key("ctrl+End", "BackSpace")
        self.program.wait_counter("254")
        self.assertEqual(self.program.editor_text(), "Zeile\n" * 36 + "Ze")
        self.assertEqual(self.desktop.windows("vivuradu"), [])
        target = self.path("gespeichert.txt")
        self.desktop.key("alt+d", "s")
        self.choose_file("Speichern unter", target)
        wait_until(lambda: os.path.exists(target), what="the saved file")
        wait_until(lambda: len(self.read(target)) == 254, what="the whole text saved")
        self.assertEqual(self.read(target), b"Zeile\r\n" * 36 + b"Ze")


# The signals that ask the program to end. It then ends as B&eenden does, and by the signal
# itself: the shell reports 128 + its number, and Python's returncode is minus the number.
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# A file that the open command opens and then fails to read: the reader's own memory, whose first
# page is unmapped, so that the read gives EIO, an exception that the error box shows.
FAILING_READ = "/proc/self/mem"


def default_signals():
    """In the started program: the ending signals at their defaults, whatever the test process
    inherited (a signal ignored at the start stays ignored)."""
    for number in ENDING_SIGNALS:
        signal.signal(number, signal.SIG_DFL)


class EachSignalOverEachBox:
    """Each ending signal ends the program at once, by that signal, while a box is open: the
    box "Fehler" of a save over a read-only file, and the error box of an exception (a read
    that fails). So does one signal over each other modal window: the question before a file
    is replaced, the open dialog, the About window. No window of the program is left. A desktop's
    test starts the program, opens each window as a user does and tells the windows left."""

    def test_each_signal_ends_the_program_over_each_box(self):
        rows = [(box, end) for box in (self.refused_save, self.failed_read)
                for end in ENDING_SIGNALS]
        rows += [(self.question, signal.SIGTERM), (self.open_dialog, signal.SIGINT),
                 (self.about_window, signal.SIGHUP)]
        for show, end in rows:
            with self.subTest(window=show.__name__, end=end.name):
                process = self.start()
                show(process)
                process.send_signal(end)
                self.assertEqual(wait_ended(process), -end)
                wait_until(lambda: not self.windows_left(process),
                           what="the ended program's windows to go")


class SignalOverABoxOnX11(EachSignalOverEachBox, unittest.TestCase):
    """On X11, under the shared desktop."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = shared_desktop()

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def start(self):
        process = self.desktop.spawn([BINARY], cwd=self.desktop.home, preexec_fn=default_signals)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        window = wait_until(lambda: self.desktop.windows("Kesta-SMS", pid=process.pid),
                            what="the main window")[0]
        self.desktop.wait_active(window, "the main window")
        return process

    def wait_window(self, process, title, besides=()):
        """The program's window with this title that is none of `besides`, once it is active."""
        window = wait_until(lambda: [window for window in
                                     self.desktop.windows(title, pid=process.pid)
                                     if window not in besides],
                            what=f"the window {title!r}")[0]
        self.desktop.wait_active(window, f"the window {title!r}")
        return window

    def choose_file(self, process, title, path):
        dialog = self.wait_window(process, title)
        self.desktop.type(path)
        self.desktop.key("Return")
        return dialog

    def question(self, process):
        target = os.path.join(self.folder, "fest.txt")
        with open(target, "wb") as file:
            file.write(b"fest")
        os.chmod(target, 0o444)
        self.desktop.type("neu")
        self.desktop.key("alt+d", "s")
        dialog = self.choose_file(process, "Speichern unter", target)
        self.wait_window(process, "Speichern unter", besides=[dialog])

    def refused_save(self, process):
        self.question(process)
        self.desktop.key("alt+j")
        self.wait_window(process, "Fehler")

    def failed_read(self, process):
        # Through a link: the dialog's completion of a path typed into /proc takes its time.
        link = os.path.join(self.folder, "kaputt.txt")
        if not os.path.islink(link):
            os.symlink(FAILING_READ, link)
        self.desktop.key("alt+d", "f")
        self.choose_file(process, "Öffnen", link)
        self.wait_window(process, "vivuradu")

    def open_dialog(self, process):
        self.desktop.key("alt+d", "f")
        self.wait_window(process, "Öffnen")

    def about_window(self, process):
        self.desktop.key("alt+h", "b")
        self.wait_window(process, "Über...")

    def windows_left(self, process):
        return self.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(process.pid), check=False).stdout.split()


class SignalOverABoxOnSway(EachSignalOverEachBox, SwayTestCase):
    """As on X11, with Qt's Wayland plug-in on a headless sway: no view of the program is left
    once it has ended."""


    def views(self, process):
        """The program's views on the compositor."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        return [node for node in nodes(self.sway("get_tree")) if node.get("pid") == process.pid]

    def wait_focused(self, process, title, count=1):
        """Waits until the program has `count` views with this title, one of them focused."""
        def focused():
            views = [view for view in self.views(process) if view["name"] == title]
            return len(views) == count and any(view["focused"] for view in views)
        wait_until(focused, what=lambda: f"the window {title!r} with the focus (views: "
                                         f"{[view['name'] for view in self.views(process)]})")

    def keys(self, *arguments):
        subprocess.run(["wtype", *arguments], env=self.env, timeout=15, check=True)

    def start(self):
        log = tempfile.NamedTemporaryFile("w+", dir=self.home, suffix=".log")
        self.addCleanup(log.close)
        process = subprocess.Popen([PROGRAM], env=dict(self.env, QT_QPA_PLATFORM="wayland",
                                                       WAYLAND_DEBUG="client"),
                                   cwd=self.home, stdout=subprocess.DEVNULL, stderr=log,
                                   preexec_fn=default_signals)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.protocol_log = log.name
        self.keyboard_arrivals = 0
        self.wait_keyboard(process, "Kesta-SMS")
        return process

    def wait_keyboard(self, process, title, count=1):
        """Waits until a window with this title, newly shown, has the focus and the program has
        taken in the keyboard's arrival on it: keys sent before might reach the window before."""
        self.wait_focused(process, title, count)
        self.keyboard_arrivals += 1
        wait_wayland_keyboard(self.protocol_log, self.keyboard_arrivals)

    def choose_file(self, process, title, path):
        self.wait_keyboard(process, title)
        self.keys(path, "-k", "Return")

    def question(self, process):
        target = os.path.join(self.home, "fest.txt")
        with open(target, "wb") as file:
            file.write(b"fest")
        os.chmod(target, 0o444)
        self.keys("neu")
        self.keys("-M", "alt", "d", "-m", "alt", "s")
        self.choose_file(process, "Speichern unter", target)
        self.wait_keyboard(process, "Speichern unter", count=2)

    def refused_save(self, process):
        self.question(process)
        self.keys("-M", "alt", "j", "-m", "alt")
        self.wait_focused(process, "Fehler")

    def failed_read(self, process):
        link = os.path.join(self.home, "kaputt.txt")
        if not os.path.islink(link):
            os.symlink(FAILING_READ, link)
        self.keys("-M", "alt", "d", "-m", "alt", "f")
        self.choose_file(process, "Öffnen", link)
        self.wait_focused(process, "vivuradu")

    def open_dialog(self, process):
        self.keys("-M", "alt", "d", "-m", "alt", "f")
        self.wait_focused(process, "Öffnen")

    def about_window(self, process):
        self.keys("-M", "alt", "h", "-m", "alt", "b")
        self.wait_focused(process, "Über...")

    def windows_left(self, process):
        return self.views(process)


if __name__ == "__main__":
    unittest.main()
