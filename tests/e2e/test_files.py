"""Saving and opening message files through the real program's dialogs."""

import os
import tempfile
import unittest

from harness import DesktopTestCase, wait_until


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

if __name__ == "__main__":
    unittest.main()
