#!/usr/bin/env python3
"""Stall benchmark: the GUI thread's longest stall around a Kopieren, on X11 and on sway, and
around pastes from X selection owners and Wayland sources at their worst.

A second client pings the running program over its accessibility bus all the time, as a screen
reader asks it things: each ping asks the program's application object for its role, which Qt's
accessibility bridge answers on the GUI thread, between the events it handles. A ping sent while
the thread is busy waits until it returns to the event loop, so the longest time a ping took
within a span is the longest stall within it, to about a millisecond (the pause between pings).

Each round has three spans of the same length: the window doing nothing, a first Kopieren (another
program has just copied, which ends the clipboard keeper beside the program, so the copy starts a
new one, as the program's first copy does) and a later Kopieren (the keeper waits beside the
program and is sent the text). Kopieren is chosen from the keyboard menu (Alt+B, K), so both copy
spans include the menu's opening and closing; the span doing nothing is the floor. The result is
the median and the largest of each span's longest stall over the rounds, and the median of what a
copy's longest stall is beyond that of the same round's span doing nothing (on a shared, busy
machine, the window doing nothing stalls too, whenever the processors are all taken).

The pastes are measured on X11 (`x11-paste`) against the end-to-end tests' hostile owners
(tests/e2e/test_clipboard.py's HOSTILE_OWNERS: one that never tells its targets, one that tells
them 3 s late, one that names 20,000 targets before the text's, one that offers only
text/plain;charset=utf-8), and natively on sway (`sway-paste`) against another Wayland program's
copy at its worst, its source scripted as the Wayland tests script it (tests/e2e/
wayland_source.py; HOSTILE_SOURCES: one that never writes, one that writes 3 s after the paste,
one that offers 40 MB, one that writes at once). Each is pasted by Einfügen (from the keyboard
menu), Ctrl+V and the middle button (the primary selection; on sway from a virtual pointer), in
spans of 3.5 s, longer than the late owner's and the late source's wait; the floor is a span as
long of the window doing nothing. Each case also tells in how many rounds its text was pasted:
on X11 as the counter shows it, on sway as Kopieren copies it once the source has seen the paste
end, behind a mark that the case typed first (the program gives up on a source that never writes
5 s after asking it).

The X11 desktop is the end-to-end tests' (Xvfb, openbox, a session bus and the accessibility
bus); on sway the program runs natively on a headless sway (the Wayland tests' compositor, keys
from a virtual keyboard, clicks from a virtual pointer), with a session bus and accessibility bus
of its own.

    /usr/bin/python3 bench/stall.py BUILD_DIR [ROUNDS] [x11|sway|x11-paste|sway-paste ...]

BUILD_DIR is a configured and built tree of the bench preset (`cmake --preset bench && cmake
--build --preset bench`) or another release tree, with the keepers in its libexec folder. ROUNDS
defaults to 40; the copies and the pastes on both desktops are measured unless named.
"""

import itertools
import os
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SPAN = 0.8  # seconds each span lasts, from the first key on
PASTE_SPAN = 3.5  # seconds each paste's span lasts: past the late owner's 3 s
OWNER = os.path.join(HERE, "..", "tests", "e2e", "selection_owner.py")
PASTED = "Text von außen"
PAUSE = 0.001  # between one ping's answer and the next ping
TEXT = "Grüße aus dem Zug, bis gleich"
# Another Wayland program's copy at its worst, as the end-to-end tests script it
# (tests/e2e/wayland_source.py): name, how the source serves a paste, its text and how many times
# over it offers it. The late source is told to write 3 s after the paste.
HOSTILE_SOURCES = (
    ("never writes", "never", "nie geschrieben", 1),
    ("writes after 3 s", "told", "spaet", 1),
    ("40 MB", "at-once", "0123456789", 4_000_000),
    ("at once", "at-once", "Hallo", 1),
)
harness = None  # the end-to-end tests' harness, imported once the program is named
wayland = None  # the Wayland tests' compositors, likewise


class Cleanups:
    """Undoes what a set-up did, last first, as a test's cleanups do (the Wayland tests'
    compositor takes a test for them)."""

    def __init__(self):
        self.steps = []

    def addCleanup(self, step, *arguments, **options):
        self.steps.append((step, arguments, options))

    def run(self):
        while self.steps:
            step, arguments, options = self.steps.pop()
            try:
                step(*arguments, **options)
            except Exception as failure:
                print(f"(a cleanup failed: {failure})", file=sys.stderr)


class Pinger:
    """Pings the program with the given pid over the accessibility bus of the session bus at
    `session_bus`, from a thread of its own, and keeps each ping's start and end."""

    def __init__(self, session_bus, pid):
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        session = Gio.DBusConnection.new_for_address_sync(
            session_bus, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        address = self.call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                            "GetAddress", None, "(s)")[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.name = harness.wait_until(lambda: self.name_of(pid),
                                       what="the program on the accessibility bus")
        self.pings = []  # (sent, answered), in seconds of time.perf_counter()
        self.running = True
        self.thread = threading.Thread(target=self.ping_all_the_time, daemon=True)
        self.thread.start()

    def call(self, bus, name, path, interface, method, arguments, reply):
        return bus.call_sync(name, path, interface, method, arguments,
                             self.GLib.VariantType(reply), self.Gio.DBusCallFlags.NONE, 10000,
                             None).unpack()

    def name_of(self, pid):
        names = self.call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "ListNames", None, "(as)")[0]
        for name in names:
            if not name.startswith(":"):
                continue
            try:
                owner = self.call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                  self.GLib.Variant("(s)", (name,)), "(u)")[0]
            except self.GLib.Error:
                continue
            if owner == pid:
                return name
        return None

    def ping_all_the_time(self):
        while self.running:
            sent = time.perf_counter()
            self.call(self.bus, self.name, "/org/a11y/atspi/accessible/root",
                      "org.a11y.atspi.Accessible", "GetRole", None, "(u)")
            self.pings.append((sent, time.perf_counter()))
            time.sleep(PAUSE)

    def wait_past(self, moment):
        """Waits until a ping sent after moment has been answered: one under way at moment,
        however long it takes, is then among the pings."""
        while not any(sent > moment for sent, _ in list(self.pings)):
            time.sleep(PAUSE)

    def longest(self, begin, end):
        """The longest ping in milliseconds that was under way between begin and end."""
        return max((answered - sent) * 1000 for sent, answered in list(self.pings)
                   if answered > begin and sent < end)

    def stop(self):
        self.running = False
        self.thread.join()


def span(pinger, action=None, length=SPAN):
    """The longest stall in the span that begins as `action` (if any) is done."""
    begin = time.perf_counter()
    if action:
        action()
    time.sleep(max(0.0, begin + length - time.perf_counter()))
    end = time.perf_counter()
    pinger.wait_past(end)
    return pinger.longest(begin, end)


def paste_ways(desktop, middle_click):
    """The ways to paste, as (name, selection, paste): Einfügen from the keyboard menu, Ctrl+V,
    and the middle button's click."""
    return (("Einfügen", "clipboard", lambda: desktop.keys("alt+b", "e")),
            ("Ctrl+V", "clipboard", lambda: desktop.keys("ctrl+v")),
            ("middle button", "primary", middle_click))


class X11:
    """The end-to-end tests' X desktop, the program on it, and another program's copy."""

    name = "X11 (Xvfb, openbox)"

    def __init__(self, cleanups):
        self.desktop = harness.Desktop()
        cleanups.addCleanup(self.desktop.close)
        self.program = harness.Program(self.desktop)
        cleanups.addCleanup(self.program.close)
        self.pid = self.program.process.pid
        self.session_bus = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        self.keeper = (os.path.join(harness.KEEPERS, "clipboard-keeper"),
                       f"DISPLAY={self.desktop.env['DISPLAY']}")
        self.desktop.type(TEXT)

    def keys(self, *keys):
        self.desktop.key(*keys)

    def clipboard(self):
        return self.desktop.clipboard()

    def copy_elsewhere(self, text):
        self.desktop.set_clipboard(text)

    paste_title = "pastes from hostile owners"

    def paste_cases(self):
        """The pastes from the end-to-end tests' hostile owners, each by each way, as (name,
        case): a case offers the text, pastes it in the span that `measure` measures, and gives
        the span's longest stall and whether the text was pasted."""
        import test_clipboard
        program = self.program
        x, y = program.screen_box("Textfeld", "text")[:2]
        ways = paste_ways(self, lambda: self.desktop.run(
            "xdotool", "mousemove", str(x + 20), str(y + 20), "click", "2"))
        path = os.path.join(self.desktop.home, "offered.txt")

        def case(owner, way):
            name, target, encoding, hostility = owner
            _, selection, paste = way
            def run(measure):
                with open(path, "wb") as file:
                    file.write(PASTED.encode(encoding))
                process = self.desktop.spawn(
                    [sys.executable, OWNER, selection, path, target, *hostility],
                    stdout=subprocess.PIPE, text=True)
                try:
                    if process.stdout.readline().strip() != "ready":
                        raise SystemExit(f"the owner {name!r} did not start")
                    stall = measure(paste)
                    try:
                        harness.wait_until(lambda: program.counter() == str(len(PASTED)),
                                           timeout=15, what="the pasted text")
                        pasted = True
                    except AssertionError:
                        pasted = False
                finally:
                    process.kill()
                    process.wait()
                    process.stdout.close()
                self.keys("ctrl+a", "Delete")
                program.wait_counter("0")
                return stall, pasted
            return f"{name}, {way[0]}", run

        self.keys("ctrl+a", "Delete")
        program.wait_counter("0")
        return [case(owner, way) for owner in test_clipboard.HOSTILE_OWNERS for way in ways]


class Sway:
    """A headless sway with the program on it natively, a session and accessibility bus for
    the program, and another program's copy."""

    name = "sway (native Wayland, headless)"

    def __init__(self, cleanups):
        self.compositor = wayland.Sway(cleanups)
        env = dict(self.compositor.env, QT_QPA_PLATFORM="wayland",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1"],
                             env=env, capture_output=True, text=True, check=True).stdout
        self.session_bus = env["DBUS_SESSION_BUS_ADDRESS"] = bus.strip()
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        cleanups.addCleanup(launcher.wait)
        cleanups.addCleanup(launcher.terminate)
        self.compositor.start_keyboard()
        # The middle button's pointer, there before the window so that the window has it.
        self.compositor.start_pointer()
        process = subprocess.Popen([harness.PROGRAM], env=env, cwd=self.compositor.home,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cleanups.addCleanup(process.wait)
        cleanups.addCleanup(process.terminate)
        self.pid = process.pid
        harness.wait_until(self.compositor.focused, what="the main window with the focus")
        self.keeper = (os.path.join(harness.KEEPERS, "clipboard-keeper-wayland"),
                       f"WAYLAND_DISPLAY={env['WAYLAND_DISPLAY']}")
        self.compositor.type(TEXT)

    def keys(self, *keys):
        self.compositor.keys(*keys)

    def clipboard(self):
        pasted = self.compositor.paste()
        return None if pasted is None else pasted.decode()

    def copy_elsewhere(self, text):
        self.compositor.copy_elsewhere(text)

    paste_title = "pastes from hostile sources"

    def paste_cases(self):
        """The pastes from the scripted sources (HOSTILE_SOURCES), each by each way, as X11's
        paste_cases gives them. Each case begins with a mark of its own in the editor; whether
        it pasted is read from the clipboard once the source has seen its paste end (written,
        or the pipe closed) and Kopieren has copied the editor's text."""
        ways = paste_ways(self, self.compositor.middle_click_editor)
        numbers = itertools.count(1)
        marked = lambda text, mark: text if text and text.startswith(mark) else None

        def case(source, way):
            name, behaviour, text, repeat = source
            _, selection, paste = way
            def run(measure):
                mark = f"Fall {next(numbers)} "
                self.keys("ctrl+a", "Delete")
                self.compositor.type(mark)
                cleanups = Cleanups()
                try:
                    other = wayland.ScriptedSource(cleanups, self.compositor.env, behaviour,
                                                   text, selection=selection, repeat=repeat)
                    action = paste
                    if behaviour == "told":
                        writer = threading.Timer(3.0, other.write)
                        cleanups.addCleanup(writer.cancel)
                        action = lambda: (paste(), writer.start())
                    stall = measure(action)
                    try:
                        harness.wait_until(other.ends, what="the paste's end")
                    except AssertionError:
                        pass
                    self.keys("alt+b", "k")
                    if selection == "clipboard":
                        # Read from the clipboard only once the copy has replaced the source,
                        # which is then asked by the program alone.
                        harness.wait_until(lambda: "cancelled" in other.lines,
                                           what="the copy to replace the other program's")
                    copied = harness.wait_until(lambda: marked(self.clipboard(), mark),
                                                what="the case's copied text")
                finally:
                    cleanups.run()
                # What fits of the offer goes in behind the mark.
                return stall, copied == (mark + text * min(repeat, 255))[:255]
            return f"{name}, {way[0]}", run

        return [case(source, way) for source in HOSTILE_SOURCES for way in ways]


def measure(desktop, rounds):
    """Each span's longest stall, per round, in milliseconds."""
    pinger = Pinger(desktop.session_bus, desktop.pid)
    keepers = lambda: harness.processes_of(*desktop.keeper)
    stalls = {"doing nothing": [], "first Kopieren": [], "later Kopieren": []}
    try:
        copy = lambda: desktop.keys("alt+b", "k")
        span(pinger)  # the pings and the window settle
        for number in range(rounds):
            desktop.copy_elsewhere(f"anderswo {number}")
            harness.wait_until(lambda: not keepers(), what="the keeper to end")
            stalls["doing nothing"].append(span(pinger))
            stalls["first Kopieren"].append(span(pinger, copy))
            harness.wait_until(lambda: desktop.clipboard() == TEXT and keepers(),
                               what="the copied text, with a keeper beside the program")
            stalls["later Kopieren"].append(span(pinger, copy))
            harness.wait_until(lambda: desktop.clipboard() == TEXT, what="the copied text")
    finally:
        pinger.stop()
    return stalls


def measure_pastes(desktop, rounds):
    """Each paste case's longest stall, per round, in milliseconds, and in how many rounds it
    pasted the text."""
    pinger = Pinger(desktop.session_bus, desktop.pid)
    cases = desktop.paste_cases()
    stalls = {"doing nothing": []}
    stalls.update({name: [] for name, _ in cases})
    pasted = dict.fromkeys(stalls, 0)
    measure = lambda paste: span(pinger, paste, PASTE_SPAN)
    try:
        span(pinger)  # the pings and the window settle
        for _ in range(rounds):
            stalls["doing nothing"].append(span(pinger, length=PASTE_SPAN))
            for name, run in cases:
                stall, done = run(measure)
                stalls[name].append(stall)
                pasted[name] += done
    finally:
        pinger.stop()
    return stalls, pasted


def report(name, stalls, pasted=None):
    print(name)
    floor = stalls["doing nothing"]
    width = max(len(what) for what in stalls)
    for what, longest in stalls.items():
        print(f"  {what:{width}} longest stall: median {statistics.median(longest):6.1f} ms   "
              f"largest {max(longest):6.1f} ms   over 16 ms in "
              f"{sum(1 for stall in longest if stall > 16)} of {len(longest)}", end="")
        if longest is floor:
            print()
            continue
        # Paired by round: what the command adds to the longest stall of the same round's span
        # doing nothing, which shows what the machine's other work adds.
        beyond = [stall - idle for stall, idle in zip(longest, floor)]
        print(f"   beyond doing nothing: median {statistics.median(beyond):+6.1f} ms", end="")
        print(f"   pasted in {pasted[what]} of {len(longest)}" if pasted else "")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    chosen = sys.argv[3:] or ["x11", "sway", "x11-paste", "sway-paste"]
    os.environ["VIVURADU"] = os.path.join(build, "app", "vivuradu")
    os.environ.setdefault("VIVURADU_KEEPERS", os.path.join(build, "libexec", "vivuradu"))
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
    global harness, wayland
    import harness
    import test_wayland_clipboard as wayland

    print(f"rounds: {rounds}, spans of {SPAN * 1000:.0f} ms ({PASTE_SPAN * 1000:.0f} ms for the "
          "pastes), the longest answer to a ping in each; medians and the largest over the "
          "rounds")
    for key in chosen:
        cleanups = Cleanups()
        try:
            desktop = {"x11": X11, "sway": Sway, "x11-paste": X11,
                       "sway-paste": Sway}[key](cleanups)
            if key.endswith("-paste"):
                stalls, pasted = measure_pastes(desktop, rounds)
            else:
                stalls, pasted = measure(desktop, rounds), None
        finally:
            cleanups.run()
        report(desktop.name + (f": {desktop.paste_title}" if pasted else ""), stalls, pasted)


if __name__ == "__main__":
    main()
