"""The copied message outlives the program on desktops without a clipboard manager.

On X11 the program's clipboard keeper waits beside the program from its first copy on and takes
the clipboard over when the program ends, whatever way it ends, kill -9 and crashes included
(Wayland: test_wayland_clipboard). Whatever keeps the text must end by itself once another program sets the
clipboard or the display goes away: a process left behind is a failure. Where a clipboard manager
takes the text, nothing else keeps it; where the owner of CLIPBOARD_MANAGER takes nothing, the
keeper does. Every way the program ends hands the text over (the close command, SIGTERM, SIGINT,
SIGHUP, SIGKILL, SIGSEGV, SIGABRT), in the formats it offered while running, and nothing of the
program's is held open afterwards; a selection copied with the editor's copy and cut keys is kept
as Kopieren's whole text is.
"""

import os
import resource
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness import (COPY_KEYS, KEEPERS, PROGRAM, SANITIZED, Desktop, DesktopTestCase, files_holding,
                     of_another_run, plant_program_folder, processes_of, shared_desktop,
                     start_xfsettingsd, wait_ended, wait_until, without_proc)

KEEPER = os.path.join(KEEPERS, "clipboard-keeper")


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
    # Bytes that are not UTF-8 show as replacement characters, so that a wait for the text
    # tells what it found instead of ending in a decoding error.
    return out.stdout if target == "STRING" else out.stdout.decode(errors="replace")


# Targets whose answer differs between any two owners by nature: the time an owner took the
# clipboard, and the request a program makes of a clipboard manager.
OWN_TARGETS = {"TIMESTAMP", "SAVE_TARGETS"}


class Requestor:
    """A program that asks the clipboard's owner for its contents in any format, one at a time
    or all at once with MULTIPLE, as X programs do."""

    def __init__(self, env):
        from Xlib import X, display
        self.X = X
        self.connection = display.Display(env["DISPLAY"])
        self.window = self.connection.screen().root.create_window(0, 0, 1, 1, 0,
                                                                   X.CopyFromParent)

    def close(self):
        self.connection.close()

    def atom(self, name):
        return self.connection.intern_atom(name)

    def _ask(self, target, property):
        """True when the owner answers the request, False when it refuses."""
        self.window.convert_selection(self.atom("CLIPBOARD"), target, property,
                                      self.X.CurrentTime)
        self.connection.flush()
        deadline = time.monotonic() + 5
        while True:
            while self.connection.pending_events():
                event = self.connection.next_event()
                if event.type == self.X.SelectionNotify and event.target == target:
                    return event.property != self.X.NONE
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no answer to a request for {self.name(target)}")
            select.select([self.connection.fileno()], [], [], left)

    def name(self, atom):
        return self.connection.get_atom_name(atom)

    def _read(self, property):
        value = self.window.get_full_property(property, self.X.AnyPropertyType)
        if value is None:
            return None
        if value.format == 8:
            return self.name(value.property_type), bytes(value.value)
        return self.name(value.property_type), [self.name(atom) for atom in value.value]

    def one(self, target):
        """(type, contents) of the clipboard as `target`, None when refused."""
        property = self.atom("VIVURADU_TEST")
        if not self._ask(self.atom(target), property):
            return None
        return self._read(property)

    def multiple(self, targets):
        """{target: (type, contents) or None} from one MULTIPLE request; None when MULTIPLE
        itself is refused."""
        pairs = []
        for number, target in enumerate(targets):
            pairs += [self.atom(target), self.atom(f"VIVURADU_TEST_{number}")]
        property = self.atom("VIVURADU_TEST")
        self.window.change_property(property, self.atom("ATOM_PAIR"), 32, pairs)
        if not self._ask(self.atom("MULTIPLE"), property):
            return None
        answered = self.window.get_full_property(property, self.atom("ATOM_PAIR")).value
        return {target: self._read(answered[2 * number + 1]) if answered[2 * number] else None
                for number, target in enumerate(targets)}


def clipboard_formats(env, targets):
    """The clipboard as each of the targets, (type, contents) or None when refused, and as all
    of them at once with MULTIPLE, together with one that nobody offers."""
    requestor = Requestor(env)
    try:
        return {**{target: requestor.one(target) for target in targets},
                "MULTIPLE": requestor.multiple(targets + ["text/html"])}
    finally:
        requestor.close()


def clipboard_targets(env):
    requestor = Requestor(env)
    try:
        return requestor.one("TARGETS")[1]
    finally:
        requestor.close()


def descriptors(pid):
    """What the process's open descriptors point at, by number."""
    folder = f"/proc/{pid}/fd"
    return {int(number): os.readlink(os.path.join(folder, number))
            for number in os.listdir(folder)}


def processes_showing(text):
    """The processes whose command line or environment holds the text, those of another test
    run aside."""
    needle = text.encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if of_another_run(pid):
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{pid}/{part}", "rb") as contents:
                    if needle in contents.read():
                        found.append(f"{pid} ({part})")
            except OSError:
                continue
    return found


def closed(descriptor):
    """True once the write end of the pipe is closed everywhere; what comes meanwhile is read
    and dropped."""
    while select.select([descriptor], [], [], 0)[0]:
        if not os.read(descriptor, 4096):
            return True
    return False


# Owns CLIPBOARD_MANAGER and keeps nothing, answers nothing: as the X window manager of some
# Wayland compositors does.
SILENT_MANAGER = """
from Xlib import X, display
connection = display.Display()
window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
window.set_selection_owner(connection.intern_atom("CLIPBOARD_MANAGER"), X.CurrentTime)
connection.flush()
print("ready", flush=True)
while True:
    connection.next_event()
"""


def start_silent_manager(test, env):
    manager = subprocess.Popen([sys.executable, "-c", SILENT_MANAGER], env=env,
                               stdout=subprocess.PIPE, text=True)
    test.addCleanup(manager.stdout.close)
    test.addCleanup(manager.wait)
    test.addCleanup(manager.terminate)
    test.assertEqual(manager.stdout.readline().strip(), "ready")


class KeeperTestCase(DesktopTestCase):
    def keepers(self):
        return processes_of(KEEPER, f"DISPLAY={self.desktop.env['DISPLAY']}")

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
                         ["TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT",
                          "text/plain", "text/plain;charset=utf-8"])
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

    def test_manager_gets_the_text_of_a_killed_program_from_the_keeper(self):
        """Killed, the program hands the manager nothing: the keeper takes the clipboard and
        asks the manager to save it, which takes it over, and the keeper ends."""
        self.desktop.type("nach dem Töten")
        self.program.wait_counter("14")
        self.program.click("Kopieren")
        wait_until(lambda: self.clipboard() == "nach dem Töten", what="the copied text")
        self.program.process.kill()
        self.program.wait_exit()
        wait_until(lambda: not self.keepers(), what="the keeper to hand the text on and end")
        self.assertEqual(self.clipboard(), "nach dem Töten")


def another_program_copies(desktop, text):
    """Desktop.set_clipboard, read back with read_clipboard, which asks again after a request
    that an owner in the moment of its end never answers."""
    process = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                               env=desktop.env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(text.encode())
    process.stdin.close()
    desktop.processes.append(process)
    wait_until(lambda: read_clipboard(desktop.env) == text, what="the other program's text")


def keeper_pids(display):
    """The running keepers of a display."""
    return processes_of(KEEPER, f"DISPLAY={display}")


# The ways the program ends: its close command from the keyboard menu, or a signal. A signal ends
# it as the close command does, then by the signal itself, so that whoever started it learns what
# ended it (a shell reports 128 + the number).
ENDS = {"B&eenden": None, "SIGTERM": signal.SIGTERM, "SIGINT": signal.SIGINT,
        "SIGHUP": signal.SIGHUP}
# The ends that the program cannot see: the keeper that waits beside it since the copy sees them.
KILLS = {"SIGKILL": signal.SIGKILL, "SIGSEGV": signal.SIGSEGV, "SIGABRT": signal.SIGABRT}


class EveryEndHandsOver(unittest.TestCase):
    """Under openbox and xfwm4, for every way the program ends: Kopieren from the keyboard menu,
    then the end. The program runs as in `vivuradu | cat`, with its output and error in pipes,
    and with one more descriptor inherited, as a launcher may leave open: all of them must close
    when the program ends, while the keeper serves the text in every format the program
    offered, with nothing of the program's but /dev/null and its own X connection."""

    @classmethod
    def setUpClass(cls):
        cls.desktops = {"openbox": shared_desktop()}
        # A second desktop points this process's AT-SPI at its own bus: the shared one keeps it.
        saved = {key: os.environ[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        try:
            cls.desktops["xfwm4"] = Desktop(window_manager="xfwm4")
        finally:
            os.environ.update(saved)
        cls.addClassCleanup(cls.desktops["xfwm4"].close)

    def setUp(self):
        self.programs = []

    def start(self, desktop, ignored=()):
        """Starts the program with the ending signals at their defaults, whatever this test
        process inherited, but those `ignored`, and waits for its window to be active. Gives
        the program and the read end of the pipe whose write end it inherited."""
        def default_signals():
            for number in ENDS.values():
                if number is not None:
                    signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
            # A crash leaves no core file behind.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        extra_read, extra_write = os.pipe()
        self.addCleanup(os.close, extra_read)
        try:
            program = subprocess.Popen([PROGRAM], env=desktop.env, cwd=desktop.home,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, pass_fds=(extra_write,),
                                       preexec_fn=default_signals)
        finally:
            os.close(extra_write)
        self.addCleanup(program.stderr.close)
        self.addCleanup(program.stdout.close)
        self.programs.append(program)
        self.addCleanup(self.leave_nothing_behind, desktop)
        window = desktop.wait_window("Kesta-SMS")
        wait_until(lambda: desktop.active_window() == window,
                   what=lambda: f"the main window active ({desktop.focus_report(window)})")
        return program, extra_read

    def copy_from_the_keyboard_menu(self, desktop, text):
        for number, line in enumerate(text.split("\n")):
            if number:
                desktop.key("Return")
            desktop.type(line)
        desktop.key("alt+b", "k")
        wait_until(lambda: read_clipboard(desktop.env) == text, what="the copied text")

    def test_every_end_hands_over(self):
        text = "Grüße €\nbis gleich"
        rows = [(name, end, False) for name, end in (ENDS | KILLS).items()]
        # A modal dialog runs an event loop of its own; the signal ends the program all the same.
        rows.append(("SIGTERM over the dialog Öffnen", signal.SIGTERM, True))
        for manager_name, desktop in self.desktops.items():
            for end_name, end, over_dialog in rows:
                with self.subTest(window_manager=manager_name, end=end_name):
                    try:
                        self.end_and_check(desktop, end, text, over_dialog)
                    finally:
                        self.leave_nothing_behind(desktop)

    def leave_nothing_behind(self, desktop):
        """After a failed row: its program and keeper go, so that the next row starts afresh."""
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.programs.clear()
        for pid in keeper_pids(desktop.env["DISPLAY"]):
            os.kill(int(pid), signal.SIGKILL)
        wait_until(lambda: not keeper_pids(desktop.env["DISPLAY"]), what="the keeper to go")

    def end_and_check(self, desktop, end, text, over_dialog):
        display = desktop.env["DISPLAY"]
        self.assertEqual(keeper_pids(display), [], "a keeper of an earlier test still runs")
        program, extra_read = self.start(desktop)
        self.copy_from_the_keyboard_menu(desktop, text)
        offered = clipboard_targets(desktop.env)
        # All but those whose answers differ between any two owners by nature; MULTIPLE is
        # asked with all of them.
        asked = [target for target in offered
                 if target not in OWN_TARGETS | {"TARGETS", "MULTIPLE"}]
        before = clipboard_formats(desktop.env, asked)
        if over_dialog:
            desktop.key("alt+d", "f")
            desktop.wait_window("Öffnen")

        if end is None:
            desktop.key("alt+d", "e")
        else:
            program.send_signal(end)
        status = wait_ended(program, 15)
        self.assertEqual(status, -end if end else 0)
        for descriptor, name in ((program.stdout.fileno(), "output"),
                                 (program.stderr.fileno(), "error"),
                                 (extra_read, "inherited descriptor")):
            wait_until(lambda: closed(descriptor), what=f"the program's {name} to close")

        keepers = wait_until(lambda: keeper_pids(display), what="the keeper")
        self.assertEqual(len(keepers), 1)
        wait_until(lambda: read_clipboard(desktop.env) == text,
                   what=lambda: f"the text after the program ended (the clipboard holds "
                                f"{read_clipboard(desktop.env)!r})")
        self.assertLessEqual(set(offered) - OWN_TARGETS, set(clipboard_targets(desktop.env)))
        self.assertEqual(clipboard_formats(desktop.env, asked), before)
        self.assertEqual(clipboard_formats(desktop.env, ["text/plain;charset=utf-8"])
                         ["text/plain;charset=utf-8"],
                         ("text/plain;charset=utf-8", text.encode()))

        open_files = descriptors(keepers[0])
        self.assertEqual([open_files[number] for number in (0, 1, 2)], ["/dev/null"] * 3)
        others = [target for number, target in open_files.items() if number > 2]
        self.assertEqual(len(others), 1, f"only its own X connection: {others}")
        self.assertTrue(others[0].startswith("socket:"), others)
        self.assertEqual(os.getsid(int(keepers[0])), int(keepers[0]), "a session of its own")
        for line in text.split("\n"):
            self.assertEqual(processes_showing(line), [], f"processes showing {line!r}")

        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not keeper_pids(display), what="the keeper to end")

    def kill(self, program, end=signal.SIGKILL):
        program.send_signal(end)
        self.assertEqual(wait_ended(program, 15), -end)

    def test_the_last_copy_survives_a_kill(self):
        for manager_name, desktop in self.desktops.items():
            with self.subTest(window_manager=manager_name):
                display = desktop.env["DISPLAY"]
                program, _ = self.start(desktop)
                self.copy_from_the_keyboard_menu(desktop, "erst")
                desktop.type(" dann")
                desktop.key("alt+b", "k")
                wait_until(lambda: read_clipboard(desktop.env) == "erst dann",
                           what="the second copy")
                self.kill(program)
                wait_until(lambda: read_clipboard(desktop.env) == "erst dann",
                           what=lambda: f"the second copy after the kill (the clipboard holds "
                                        f"{read_clipboard(desktop.env)!r})")
                self.assertEqual(len(keeper_pids(display)), 1)
                another_program_copies(desktop, "von woanders")
                wait_until(lambda: not keeper_pids(display), what="the keeper to end")

    def test_a_word_copied_with_a_key_survives_the_end(self):
        """Each of the editor's copy and cut keys copies the selected word alone through the
        keeper, as Kopieren copies the whole text: it is pasted after B&eenden and after SIGKILL;
        a key's copy after Kopieren's replaces it in the keeper."""
        desktop = self.desktops["openbox"]
        display = desktop.env["DISPLAY"]
        rows = [(key, end, False) for key in COPY_KEYS for end in ("B&eenden", "SIGKILL")]
        rows.append(("Ctrl+C", "B&eenden", True))
        for key, end, after_kopieren in rows:
            with self.subTest(key=key, end=end, after_kopieren=after_kopieren):
                try:
                    program, _ = self.start(desktop)
                    if after_kopieren:
                        self.copy_from_the_keyboard_menu(desktop, "Anfang Ende")
                    else:
                        desktop.type("Anfang Ende")
                    desktop.key("ctrl+shift+Left", COPY_KEYS[key])
                    wait_until(lambda: read_clipboard(desktop.env) == "Ende",
                               what=lambda: f"the word copied with the key (the clipboard "
                                            f"holds {read_clipboard(desktop.env)!r})")
                    if end == "SIGKILL":
                        self.kill(program)
                    else:
                        desktop.key("alt+d", "e")
                        self.assertEqual(wait_ended(program, 15), 0)
                    wait_until(lambda: read_clipboard(desktop.env) == "Ende",
                               what=lambda: f"the word after the end (the clipboard holds "
                                            f"{read_clipboard(desktop.env)!r})")
                    self.assertEqual(len(keeper_pids(display)), 1)
                    another_program_copies(desktop, "von woanders")
                    wait_until(lambda: not keeper_pids(display), what="the keeper to end")
                finally:
                    self.leave_nothing_behind(desktop)

    def test_another_programs_copy_stands_after_a_kill(self):
        for manager_name, desktop in self.desktops.items():
            with self.subTest(window_manager=manager_name):
                display = desktop.env["DISPLAY"]
                program, _ = self.start(desktop)
                self.copy_from_the_keyboard_menu(desktop, "vom Programm")
                another_program_copies(desktop, "von woanders")
                wait_until(lambda: not keeper_pids(display), what="the keeper to end")
                self.kill(program)
                self.assertEqual(read_clipboard(desktop.env), "von woanders")
                self.assertEqual(keeper_pids(display), [])

    def test_nothing_starts_without_a_copy(self):
        desktop = self.desktops["openbox"]
        program, _ = self.start(desktop)
        desktop.type("nie kopiert")
        children = [child for task in os.listdir(f"/proc/{program.pid}/task")
                    for child in open(f"/proc/{program.pid}/task/{task}/children").read().split()]
        self.assertEqual(children, [], "the program started nothing")
        self.kill(program)
        self.assertEqual(keeper_pids(desktop.env["DISPLAY"]), [])

    def test_a_copy_in_the_file_dialog_is_the_one_kept(self):
        desktop = self.desktops["openbox"]
        program, _ = self.start(desktop)
        self.copy_from_the_keyboard_menu(desktop, "die Nachricht")
        desktop.key("alt+d", "f")
        desktop.wait_window("Öffnen")
        desktop.type("name.txt")
        desktop.key("ctrl+a", "ctrl+c")
        wait_until(lambda: read_clipboard(desktop.env) == "name.txt",
                   what="the name copied in the dialog")
        self.kill(program)
        wait_until(lambda: read_clipboard(desktop.env) == "name.txt",
                   what=lambda: f"the name after the kill (the clipboard holds "
                                f"{read_clipboard(desktop.env)!r})")
        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not keeper_pids(desktop.env["DISPLAY"]), what="the keeper to end")

    def test_with_xfsettingsd_the_text_survives_every_end(self):
        """Xfce's clipboard manager keeps the text that the program hands it as it closes, and
        the keeper ends; killed, the program hands it nothing, and the keeper takes the
        clipboard and asks the manager to save it, which it does, and the keeper ends. Either
        way, once another program copies, nothing is left running."""
        desktop = self.desktops["xfwm4"]
        display = desktop.env["DISPLAY"]
        start_xfsettingsd(self, desktop)
        for name, end in (("B&eenden", None), *KILLS.items()):
            with self.subTest(end=name):
                text = f"beim Verwalter {name}"
                program, _ = self.start(desktop)
                self.copy_from_the_keyboard_menu(desktop, text)
                if end is None:
                    desktop.key("alt+d", "e")
                    self.assertEqual(wait_ended(program, 15), 0)
                else:
                    self.kill(program, end)
                wait_until(lambda: not keeper_pids(display), what="the keeper to end")
                wait_until(lambda: read_clipboard(desktop.env) == text,
                           what=lambda: f"the text after the end (the clipboard holds "
                                        f"{read_clipboard(desktop.env)!r})")
                another_program_copies(desktop, "von woanders")
                wait_until(lambda: not keeper_pids(display), what="the keeper to end")

    def test_a_second_signal_while_ending_ends_at_once(self):
        desktop = self.desktops["openbox"]
        display = desktop.env["DISPLAY"]
        # Where the owner of CLIPBOARD_MANAGER does not answer, Qt waits five seconds for it on
        # the way out: time enough for a second signal.
        start_silent_manager(self, desktop.env)
        program, _ = self.start(desktop)
        self.copy_from_the_keyboard_menu(desktop, "noch einmal")
        program.send_signal(signal.SIGTERM)
        desktop.wait_no_window("Kesta-SMS")
        self.assertIsNone(program.poll(), "the program still ends")
        second = time.monotonic()
        program.send_signal(signal.SIGINT)
        self.assertEqual(wait_ended(program, 15), -signal.SIGINT)
        self.assertLess(time.monotonic() - second, 2.5, "the second signal ended it at once")
        # Nobody took the clipboard: the keeper keeps the text.
        wait_until(lambda: read_clipboard(desktop.env) == "noch einmal",
                   what="the text after the program ended")
        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not keeper_pids(display), what="the keeper to end")

    def test_a_hangup_ignored_from_the_start_stays_ignored(self):
        """As under `nohup`."""
        desktop = self.desktops["openbox"]
        program, _ = self.start(desktop, ignored=(signal.SIGHUP,))
        desktop.type("nach dem Auflegen")
        program.send_signal(signal.SIGHUP)
        desktop.key("alt+b", "k")
        wait_until(lambda: read_clipboard(desktop.env) == "nach dem Auflegen",
                   what="the text copied after the hang-up")
        desktop.key("alt+d", "e")
        self.assertEqual(wait_ended(program, 15), 0)
        wait_until(lambda: read_clipboard(desktop.env) == "nach dem Auflegen",
                   what="the text after the program ended")
        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not keeper_pids(desktop.env["DISPLAY"]), what="the keeper to end")

    def test_kept_where_the_clipboard_manager_keeps_nothing(self):
        desktop = self.desktops["xfwm4"]
        display = desktop.env["DISPLAY"]
        start_silent_manager(self, desktop.env)
        program, _ = self.start(desktop)
        self.copy_from_the_keyboard_menu(desktop, "bleibt trotzdem")
        desktop.key("alt+d", "e")
        self.assertEqual(wait_ended(program, 15), 0)
        wait_until(lambda: read_clipboard(desktop.env) == "bleibt trotzdem",
                   what="the text after the program ended")
        self.assertEqual(len(keeper_pids(display)), 1)
        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not keeper_pids(display), what="the keeper to end")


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

    def start_keeper(self, window, text):
        keeper = subprocess.Popen([KEEPER, str(window)], env=self.desktop.env,
                                  stdin=subprocess.PIPE)
        self.addCleanup(lambda: keeper.poll() is None and keeper.kill())
        keeper.stdin.write(text.encode())
        keeper.stdin.close()
        return keeper

    def test_steps_aside_when_a_clipboard_manager_takes_the_clipboard(self):
        self.desktop.start_clipboard_manager(self)
        self.desktop.set_clipboard("vom Programm")
        keeper = self.start_keeper(self.clipboard_owner(), "vom Programm")
        # Another owner stands in for the manager; the first one ends as it loses the clipboard.
        self.desktop.set_clipboard("vom Verwalter")
        manager = self.clipboard_owner()
        self.assertEqual(keeper.wait(15), 0)
        self.assertEqual(self.clipboard_owner(), manager)

    def test_keeps_the_text_when_the_clipboard_manager_keeps_nothing(self):
        start_silent_manager(self, self.desktop.env)
        self.desktop.set_clipboard("vom Programm")
        program = self.desktop.processes[-1]
        keeper = self.start_keeper(self.clipboard_owner(), "vom Hüter")
        self.assertEqual(read_clipboard(self.desktop.env), "vom Programm",
                         "the keeper waits while the program's window is there")
        program.terminate()
        wait_until(lambda: read_clipboard(self.desktop.env) == "vom Hüter",
                   what="the keeper's text once the program's window has gone")
        self.desktop.set_clipboard("danach")
        self.assertEqual(keeper.wait(15), 0)

    def test_a_requestor_that_never_reads_delays_nobody(self):
        """Twenty requestors ask for the longest text the keeper takes and never read their
        answers: another program still pastes it at once, and the keeper ends as soon as
        another program copies. The keeper puts each answer into the requestor's property in
        one request, which the X server takes whatever the requestor does: no transfer in parts
        ever waits for a requestor."""
        self.desktop.set_clipboard("alt")
        text = "ü" * 8192
        keeper = self.start_keeper(self.clipboard_owner(), text)
        self.desktop.processes[-1].terminate()
        wait_until(lambda: read_clipboard(self.desktop.env) == text, what="the keeper's text")
        for _ in range(20):
            requestor = Requestor(self.desktop.env)
            self.addCleanup(requestor.close)
            requestor.window.convert_selection(requestor.atom("CLIPBOARD"),
                                               requestor.atom("UTF8_STRING"),
                                               requestor.atom("VIVURADU_TEST"),
                                               requestor.X.CurrentTime)
            requestor.connection.flush()
        # xclip gives up after five seconds.
        self.assertEqual(read_clipboard(self.desktop.env), text)
        self.desktop.set_clipboard("danach")
        self.assertEqual(keeper.wait(15), 0)

    def test_answers_multiple_pairs_in_one_request(self):
        self.desktop.set_clipboard("alt")
        keeper = self.start_keeper(self.clipboard_owner(), "Grüße €")
        self.desktop.processes[-1].terminate()
        wait_until(lambda: read_clipboard(self.desktop.env) == "Grüße €",
                   what="the keeper's text")
        requestor = Requestor(self.desktop.env)
        self.addCleanup(requestor.close)
        self.assertEqual(
            requestor.multiple(["STRING", "text/html", "UTF8_STRING", "MULTIPLE", "TEXT"]),
            {"STRING": ("STRING", "Grüße ?".encode("latin-1")), "text/html": None,
             "UTF8_STRING": ("UTF8_STRING", "Grüße €".encode()), "MULTIPLE": None,
             "TEXT": ("TEXT", "Grüße ?".encode("latin-1"))})
        self.desktop.set_clipboard("danach")
        self.assertEqual(keeper.wait(15), 0)


class InstalledProgram(unittest.TestCase):
    """The program as `cmake --install` lays it out below a temporary root, with a program of
    another package named like a keeper in the same `bin` folder: the program starts the keeper
    from its own libexec folder and never the one beside it."""

    def test_starts_only_the_keeper_in_its_libexec_folder(self):
        desktop = shared_desktop()
        root = tempfile.mkdtemp(prefix="vivuradu-installed-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        prefix = os.path.join(root, "usr")
        subprocess.run(["cmake", "--install", os.environ["VIVURADU_BUILD"], "--prefix", prefix],
                       check=True, capture_output=True)
        started = os.path.join(root, "started")
        for name in ("clipboard-keeper", "clipboard-keeper-wayland"):
            planted = os.path.join(prefix, "bin", name)
            with open(planted, "w") as script:
                script.write(f"#!/bin/sh\necho \"$0\" >> {started}\ncat > /dev/null\n")
            os.chmod(planted, 0o755)
        keeper = os.path.join(prefix, "libexec", "vivuradu", "clipboard-keeper")
        display = desktop.env["DISPLAY"]

        program = subprocess.Popen([os.path.join(prefix, "bin", "vivuradu")], env=desktop.env,
                                   cwd=desktop.home, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        window = desktop.wait_window("Kesta-SMS")
        wait_until(lambda: desktop.active_window() == window,
                   what=lambda: f"the main window active ({desktop.focus_report(window)})")
        desktop.type("installiert")
        desktop.key("alt+b", "k")
        wait_until(lambda: read_clipboard(desktop.env) == "installiert", what="the copied text")
        desktop.key("alt+d", "e")
        self.assertEqual(wait_ended(program), 0)
        wait_until(lambda: processes_of(keeper, f"DISPLAY={display}"),
                   what="the installed keeper")
        wait_until(lambda: read_clipboard(desktop.env) == "installiert",
                   what="the text after the program ended")
        self.assertFalse(os.path.exists(started), "a program beside the installed one started")

        another_program_copies(desktop, "von woanders")
        wait_until(lambda: not processes_of(keeper, f"DISPLAY={display}"),
                   what="the keeper to end")


class WithoutProc(unittest.TestCase):
    """Where /proc is hidden, the kernel names the program's file nowhere that the program can
    check: it starts no keeper at all, not even the one of a folder that argv[0] and the PATH
    point at, and its copied text lives as long as it runs, on no file or command line."""

    def test_starts_no_keeper_from_the_folder_on_the_path(self):
        desktop = shared_desktop()
        planted, started = plant_program_folder(self)
        display = desktop.env["DISPLAY"]
        env = dict(desktop.env, PATH=os.path.join(planted, "bin") + os.pathsep
                   + desktop.env.get("PATH", os.defpath))
        program = subprocess.Popen(without_proc([PROGRAM], "vivuradu"), env=env,
                                   cwd=desktop.home, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        window = desktop.wait_window("Kesta-SMS")
        wait_until(lambda: desktop.active_window() == window,
                   what=lambda: f"the main window active ({desktop.focus_report(window)})")
        text = "ohne proc kopiert"
        desktop.type(text)
        desktop.key("alt+b", "k")
        wait_until(lambda: read_clipboard(desktop.env) == text, what="the copied text")
        self.assertEqual(processes_showing(text), [], "processes showing the text")
        self.assertEqual(processes_of(KEEPER, f"DISPLAY={display}"), [], "keepers started")
        desktop.key("alt+d", "e")
        self.assertEqual(wait_ended(program), 1 if SANITIZED else 0)
        wait_until(lambda: read_clipboard(desktop.env) is None,
                   what="the clipboard to go with the program")
        self.assertFalse(os.path.exists(started), "a planted program started")
        self.assertEqual(files_holding(text, planted, desktop.home), [], "files with the text")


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
        self.assertEqual(wait_ended(program, 15), 0)
        wait_until(lambda: read_clipboard(env) == "bis zum Ende",
                   what="the text after the program ended")
        self.assertEqual(len(processes_of(KEEPER, f"DISPLAY={display}")), 1)

        xvfb.terminate()
        xvfb.wait(15)
        wait_until(lambda: not processes_of(KEEPER, f"DISPLAY={display}"),
                   what="the keeper to end with the display")


if __name__ == "__main__":
    unittest.main()
