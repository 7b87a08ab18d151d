"""The whole-text clipboard commands of the real program against the X clipboard."""

import os
import select
import subprocess
import sys
import time
import unittest

from harness import TIMEOUT, DesktopTestCase, Program, shared_desktop, wait_until

OWNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "selection_owner.py")


def log_of(lines):
    """Lines of a log with umlauts, as copied by mistake from an editor or a terminal."""
    return "".join(f"Zeile {number}: Grüße aus dem Protokoll\n" for number in range(lines))


def fitting(text):
    """The start of text that fits into the empty editor: a line break counts two."""
    kept, counted = "", 0
    for character in text:
        counted += 2 if character == "\n" else 1
        if counted > 255:
            return kept, counted - (2 if character == "\n" else 1)
        kept += character
    return kept, counted


def own_selection(test, text, target, delay=0.0, selection="clipboard", hostility=()):
    """Starts selection_owner.py as the selection's owner of the bytes text in target alone,
    answering delay seconds late, with the options of hostility (selection_owner.py's);
    gives the process once it owns the selection."""
    path = os.path.join(test.desktop.home, f"offered-{target.replace('/', '-')}.txt")
    with open(path, "wb") as file:
        file.write(text)
    owner = test.desktop.spawn(
        [sys.executable, OWNER, selection, path, target, str(64 * 1024), str(delay),
         *hostility], stdout=subprocess.PIPE, text=True)
    test.addCleanup(owner.wait)
    test.addCleanup(owner.kill)
    test.addCleanup(owner.stdout.close)
    test.assertEqual(read_line(owner), "ready")
    return owner


def read_line(process, timeout=TIMEOUT):
    """The next line the process prints, waited for at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while not select.select([process.stdout], [], [], max(0, deadline - time.monotonic()))[0]:
        if time.monotonic() > deadline:
            raise AssertionError("the selection's owner said nothing in time")
    return process.stdout.readline().strip()


class Clipboard(DesktopTestCase):
    def test_copy_button_puts_whole_text_on_clipboard(self):
        self.desktop.type("Hallo")
        self.desktop.key("Return")
        self.desktop.type("Grüße €")
        self.program.wait_counter("14")
        self.desktop.key("shift+Left", "shift+Left")
        self.program.click("Kopieren")
        wait_until(lambda: self.desktop.clipboard() == "Hallo\nGrüße €", what="the copied text")
        self.program.wait_counter("14")

    def test_paste_menu_inserts_text_of_another_program(self):
        self.desktop.set_clipboard("Text von außen")
        self.desktop.type("> ")
        self.desktop.key("alt+b")
        self.desktop.key("e")
        self.program.wait_counter("16")
        self.assertEqual(self.program.editor_text(), "> Text von außen")

    def test_middle_click_pastes_primary_selection_within_the_rules(self):
        self.desktop.set_clipboard("ж€" + "a" * 300, selection="primary")
        x, y = self.program.screen_box("Textfeld", "text")[:2]
        self.desktop.run("xdotool", "mousemove", str(x + 20), str(y + 20), "click", "2")
        self.program.wait_counter("255")
        self.assertEqual(self.program.editor_text(), "?€" + "a" * 253)

    def test_whole_log_of_another_program_pastes_what_fits(self):
        """Some megabytes on the clipboard and in the primary selection, as a log copied by
        mistake: Ctrl+V and a middle click each put in what fits, and the window goes on."""
        log = log_of(200_000)
        kept, counted = fitting(log)
        x, y = self.program.screen_box("Textfeld", "text")[:2]
        for selection, paste in (
                ("clipboard", lambda: self.desktop.key("ctrl+v")),
                ("primary", lambda: self.desktop.run("xdotool", "mousemove", str(x + 20),
                                                     str(y + 20), "click", "2"))):
            with self.subTest(selection=selection):
                self.desktop.set_clipboard(log, selection=selection)
                paste()
                self.program.wait_counter(str(counted))
                self.assertEqual(self.program.editor_text(), kept)
                self.desktop.key("ctrl+a", "Delete")
                self.program.wait_counter("0")

    def test_keys_pressed_before_a_paste_arrives_go_in_after_it(self):
        """Pastes and keys pressed before the pastes' text has come (the clipboard's owner
        answers late) go in in the order pressed; a paste over a selection replaces it."""
        own_selection(self, b"ab", "UTF8_STRING", delay=0.3)
        self.desktop.type("Hallo")
        self.desktop.key("shift+Home", "ctrl+v", "ctrl+v", "x", "ctrl+v", "y")
        self.program.wait_counter("8")
        self.assertEqual(self.program.editor_text(), "ababxaby")

    def test_large_text_in_one_target_pastes_what_fits(self):
        """Megabytes that an X program offers in one text target alone, in parts: Ctrl+V puts in
        what fits, read as UTF-8 or as Latin-1 as the target says, and the owner's transfer runs
        to its end."""
        log = log_of(100_000)
        kept, counted = fitting(log)
        for target, encoding in (("UTF8_STRING", "utf-8"), ("STRING", "latin-1"),
                                 ("TEXT", "latin-1")):
            with self.subTest(target=target):
                owner = own_selection(self, log.encode(encoding), target)
                self.desktop.key("ctrl+v")
                self.program.wait_counter(str(counted))
                self.assertEqual(self.program.editor_text(), kept)
                self.assertEqual(read_line(owner), f"finished {target}")
                self.desktop.key("ctrl+a", "Delete")
                self.program.wait_counter("0")

    def test_cut_then_delete_keeps_clipboard(self):
        self.desktop.type("weg damit")
        self.program.wait_counter("9")
        self.desktop.key("alt+b", "a")
        self.program.wait_counter("0")
        wait_until(lambda: self.desktop.clipboard() == "weg damit", what="the cut text")
        self.desktop.type("neu")
        self.program.wait_counter("3")
        self.desktop.key("alt+b", "l")
        self.program.wait_counter("0")
        self.assertEqual(self.desktop.clipboard(), "weg damit")


# Owners as other programs are at their worst: (name, target, encoding, options), each
# answering the targets at once unless its options say otherwise.
HOSTILE_OWNERS = (
    ("never answering TARGETS", "UTF8_STRING", "utf-8", ("--targets", "never")),
    ("answering TARGETS 3 s late", "UTF8_STRING", "utf-8", ("--targets", "3")),
    ("20,000 targets, the text's last", "STRING", "latin-1",
     ("--targets", "0", "--padding", "20000")),
    ("only text/plain;charset=utf-8", "text/plain;charset=utf-8", "utf-8", ("--targets", "0")),
)
# How long the window is watched while such an owner has not told its targets.
STALL = 3.0
# The longest the window may take to answer then: many frames, and far below a stall.
ANSWER = 1.0


class HostileOwners(DesktopTestCase):
    """Pastes of what owners at their worst offer: each pastes what a plain reader (xclip -o)
    gets, and the window answers all the while, by Einfügen, Ctrl+V and the middle button."""

    TEXT = "Text von außen"

    def ways(self):
        """(name, selection, paste) for each way a paste is asked."""
        x, y = self.program.screen_box("Textfeld", "text")[:2]
        return (("Einfügen", "clipboard", lambda: self.desktop.key("alt+b", "e")),
                ("Ctrl+V", "clipboard", lambda: self.desktop.key("ctrl+v")),
                ("middle button", "primary",
                 lambda: self.desktop.run("xdotool", "mousemove", str(x + 20), str(y + 20),
                                          "click", "2")))

    def longest_answer(self, span):
        """The longest the window took, in seconds, to tell its counter, asked again and again
        over span seconds, as a screen reader asks."""
        longest, end = 0.0, time.monotonic() + span
        while time.monotonic() < end:
            asked = time.monotonic()
            self.program.counter()
            longest = max(longest, time.monotonic() - asked)
        return longest

    def test_paste_from_owners_at_their_worst(self):
        for name, target, encoding, hostility in HOSTILE_OWNERS:
            for way, selection, paste in self.ways():
                with self.subTest(owner=name, way=way):
                    owner = own_selection(self, self.TEXT.encode(encoding), target,
                                          selection=selection, hostility=hostility)
                    paste()
                    self.assertEqual(read_line(owner), "asked TARGETS")
                    if "--padding" not in hostility and target == "UTF8_STRING":
                        # The owner does not tell its targets for the whole span.
                        self.assertLess(self.longest_answer(STALL), ANSWER)
                    self.program.wait_counter(str(len(self.TEXT)))
                    self.assertEqual(self.program.editor_text(), self.TEXT)
                    self.assertLess(self.longest_answer(0.2), ANSWER)
                    owner.kill()
                    self.desktop.key("ctrl+a", "Delete")
                    self.program.wait_counter("0")

    def test_ending_with_a_paste_pending_ends_at_once(self):
        """An owner that answers nothing: B&eenden right after the paste ends the program well
        before the paste's own bound (5 s) has passed."""
        owner = own_selection(self, self.TEXT.encode(), "UTF8_STRING",
                              hostility=("--targets", "never", "--text", "never"))
        self.desktop.key("ctrl+v")
        self.assertEqual(read_line(owner), "asked TARGETS")
        self.desktop.key("alt+d", "e")
        self.assertEqual(self.program.wait_exit(timeout=3), 0)


class DisplayOption(unittest.TestCase):
    """The program shown on the display that -display names, with $DISPLAY naming another."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = shared_desktop()

    def test_paste_reads_the_display_the_windows_are_on(self):
        other = self.desktop.spawn(["Xvfb", "-displayfd", "1", "-nolisten", "tcp"],
                                   stdout=subprocess.PIPE)
        self.addCleanup(other.wait)
        self.addCleanup(other.terminate)
        elsewhere = f":{other.stdout.readline().decode().strip()}"
        other.stdout.close()
        there = os.path.join(self.desktop.home, "there.txt")
        with open(there, "w") as file:
            file.write("von dort")
        self.desktop.spawn(["xclip", "-selection", "clipboard", "-i", "-quiet", there],
                           env=dict(self.desktop.env, DISPLAY=elsewhere))
        self.desktop.set_clipboard("von hier")
        program = Program(self.desktop, arguments=("-display", self.desktop.env["DISPLAY"]),
                          environment={"DISPLAY": elsewhere})
        self.addCleanup(program.close)
        self.desktop.key("ctrl+v")
        program.wait_counter("8")
        self.assertEqual(program.editor_text(), "von hier")


class ClipboardManager(DesktopTestCase):
    def setUp(self):
        self.desktop.start_clipboard_manager(self)
        super().setUp()

    def test_copied_text_outlives_the_program(self):
        self.desktop.type("bleibt")
        self.program.wait_counter("6")
        self.desktop.key("alt+b", "k")
        wait_until(lambda: self.desktop.clipboard() == "bleibt", what="the copied text")
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.desktop.clipboard(), "bleibt")


if __name__ == "__main__":
    unittest.main()
