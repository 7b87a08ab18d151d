#!/usr/bin/env python3
"""Paste benchmark: what a paste or a drop of a large text costs beyond the same command with a
one-character text, against fetching the large text, and the memory it takes at its peak.

Another program (xclip) owns the X clipboard with a text of 1 and of 40 MiB. The editor pastes it
(Ctrl+V, and the command Bearbeiten > Einfügen through its menu keys), and the time runs from
pressing the keys (through the XTEST extension, at once) to the counter showing 255, read over AT-SPI as a screen reader
reads it. The program answers that read on its event loop, so the figure is also the time until
the window answers again. The same command with a one-character clipboard, timed to the counter
showing 1, takes what every paste takes (the keys, the menu, the counter's reads); the large
paste's cost is the difference. The floor is `xclip -o` fetching the same text from the same owner
into /dev/null, the median of three fetches each round.

A drop comes from a small drag source (bench/xdndsource.py), which drops the text on the editor
over the X drag and drop protocol and hands it over in parts (the ICCCM's INCR) beyond one X
request, as large transfers go; the time runs from sending the drop to the counter showing 255,
less that of a drop of one character from the same source. The source owns the clipboard with the
same text, served the same way, for the floor: it hands a text over more slowly than xclip does
(in smaller parts, from Python), so each drop is set against the fetch from its own source. It
offers the text as "text/plain;charset=utf-8" first, as toolkits do, where xclip offers
UTF8_STRING alone, which Qt's X11 plug-in decodes as it reads it: a Ctrl+V from the clipboard the
source owns is measured beside the drop.

The memory is the program's peak resident set during the command (VmHWM, reset to the resident
set before it through /proc/PID/clear_refs) above its resident set once it had started, before
the first step, against the size offered. Each step runs once a round, interleaved, the order turned round each round, on a private
Xvfb display under openbox (the end-to-end tests' desktop); the results are medians over the
rounds, the ratios paired by round.

    /usr/bin/python3 bench/paste.py BUILD_DIR [ROUNDS]

BUILD_DIR is a configured and built tree of the bench preset (`cmake --preset bench && cmake
--build --preset bench`) or another release tree. ROUNDS defaults to 40.
"""

import os
import statistics
import subprocess
import sys
import time

harness = None  # the end-to-end tests' harness, imported once the program is named
KEYS = None  # the keyboard, once the desktop runs
MIB = 1024 * 1024
SIZES = (1 * MIB, 40 * MIB)
WAIT = 120.0
HERE = os.path.dirname(os.path.abspath(__file__))
DRAG_SOURCE = os.path.join(HERE, "xdndsource.py")
ONE_CHARACTER = "ü".encode()


def text_of_size(size):
    """Lines of a log with umlauts, as copied by mistake from an editor or a terminal."""
    line = "Zeile {:08d}: Grüße aus der Protokolldatei, Maße und Gewichte prüfen, übermorgen.\n"
    lines = []
    length = 0
    number = 0
    while length < size:
        lines.append(line.format(number))
        length += len(lines[-1].encode())
        number += 1
    lines.pop()  # whole lines only, just under the size
    return "".join(lines).encode()


def poll(condition, what, interval=0.005):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"gave up waiting for {what}")
        time.sleep(interval)


def own_clipboard(desktop, data):
    """Starts xclip as the clipboard's owner of data; it runs until another program owns the
    clipboard."""
    before = desktop.selection_owner()
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], env=desktop.env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    owner.stdin.write(data)
    owner.stdin.close()
    poll(lambda: desktop.selection_owner() not in (0, before), "xclip to own the clipboard")
    return owner


def fetch(desktop):
    """Seconds that xclip takes to read the clipboard into /dev/null."""
    begin = time.perf_counter()
    subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env,
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - begin


def fetch_three(desktop, size):
    """The median of three fetches, once the clipboard is seen to hold size bytes."""
    fetched = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env,
                             capture_output=True, check=True).stdout
    if len(fetched) != size:
        raise SystemExit(f"xclip fetched {len(fetched)} bytes of {size}")
    return statistics.median(fetch(desktop) for _ in range(3))


class Counter:
    """The counter Zeich, found once over AT-SPI and read as a screen reader reads it."""

    def __init__(self, program):
        self.text = harness.wait_until(lambda: program.find("Zeichanzahl", "text"),
                                       what="the counter").queryText()

    def shows(self, expected):
        # A read that gets no answer in time (the bus's own bound) counts as not yet: the wait
        # goes on, and the time with it.
        try:
            return self.text.getText(0, self.text.characterCount) == expected
        except Exception as failure:  # GLib.GError, without importing GLib here
            print(f"(a read of the counter failed: {failure})", file=sys.stderr)
            return False


class Memory:
    """The program's peak resident set during a step, above its resident set when it had
    started and done nothing yet."""

    def __init__(self, pid):
        self.pid = pid
        self.idle = self.field("VmRSS")

    def field(self, name):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith(name + ":"):
                    return int(line.split()[1]) * 1024
        raise SystemExit(f"no {name} for the program")

    def begin(self):
        with open(f"/proc/{self.pid}/clear_refs", "w") as refs:
            refs.write("5")  # the peak resident set is reset to the resident set now

    def peak_above(self):
        return self.field("VmHWM") - self.idle


class Keys:
    """Presses keys through the XTEST extension over a connection of its own, at once, as a
    keyboard does: xdotool, a process each time, takes longer to start and to end than a paste of
    a megabyte does."""

    def __init__(self, desktop):
        from Xlib import XK, display
        from Xlib.ext import xtest
        self.XK, self.xtest = XK, xtest
        self.display = display.Display(desktop.env["DISPLAY"])

    def code(self, name):
        return self.display.keysym_to_keycode(self.XK.string_to_keysym(name))

    def press(self, *keys):
        """Each key as "v" or "ctrl+v": its modifiers held while it goes down and up."""
        from Xlib import X
        modifiers = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}
        for key in keys:
            *held, name = key.split("+")
            held = [self.code(modifiers[modifier]) for modifier in held]
            for code in held:
                self.xtest.fake_input(self.display, X.KeyPress, code)
            self.xtest.fake_input(self.display, X.KeyPress, self.code(name))
            self.xtest.fake_input(self.display, X.KeyRelease, self.code(name))
            for code in reversed(held):
                self.xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()


def empty(desktop, counter):
    desktop.key("ctrl+a", "Delete")
    poll(lambda: counter.shows("0"), "the editor to be empty again", 0.02)


def paste(desktop, counter, memory, keys, expected):
    """Presses the keys; the time runs until the counter shows the expected count. Gives the
    seconds and the bytes of the peak above the idle program."""
    memory.begin()
    begin = time.perf_counter()
    KEYS.press(*keys)
    poll(lambda: counter.shows(expected), f"the counter to show {expected}")
    seconds = time.perf_counter() - begin
    peak = memory.peak_above()
    empty(desktop, counter)
    return seconds, peak


class DragSource:
    """The drag source, owning the drop's text and the clipboard with the same text."""

    def __init__(self, desktop, path):
        self.process = desktop.spawn([sys.executable, DRAG_SOURCE, path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=None, text=True)
        self.expect("ready")

    def send(self, *command):
        print(*command, file=self.process.stdin, flush=True)

    def expect(self, answer):
        got = self.process.stdout.readline().strip()
        if got != answer:
            raise SystemExit(f"the drag source said {got!r}, not {answer!r}")

    def end(self):
        self.process.stdin.close()
        self.process.wait()


def drop(desktop, program, counter, memory, source, target, expected):
    """Drags the text over the editor's text field and drops it; the time runs from the drop.
    Gives the seconds and the bytes of the peak above the idle program."""
    x, y, width, height = target
    x, y = x + width // 2, y + height // 2
    desktop.run("xdotool", "mousemove", str(x), str(y))
    source.send("over", program.window, x, y)
    source.expect("accepted")
    memory.begin()
    begin = time.perf_counter()
    source.send("drop")
    poll(lambda: counter.shows(expected), f"the counter to show {expected} after the drop")
    seconds = time.perf_counter() - begin
    peak = memory.peak_above()
    source.expect("finished")
    empty(desktop, counter)
    return seconds, peak


def measure(rounds, steps):
    """Runs each step once per round, interleaved, the order turned round each round; returns
    each step's results, one a round."""
    results = {name: [] for name in steps}
    order = list(steps)
    for _ in range(rounds):
        for name in order:
            results[name].append(steps[name]())
        order.reverse()
    return results


def report(label, size, results, commands):
    """Each command's time beyond its one-character run against the fetch, and its peak."""
    fetches = results["fetch"]
    print(f"{label}  xclip -o fetch {statistics.median(fetches) * 1000:7.1f} ms "
          "(median of three a round)")
    for command in commands:
        large = [seconds for seconds, _ in results[command]]
        small = [seconds for seconds, _ in results[command + " (1 character)"]]
        beyond = [big - one for big, one in zip(large, small)]
        ratios = [extra / floor for extra, floor in zip(beyond, fetches)]
        peaks = [peak for _, peak in results[command]]
        print(f"{'':{len(label)}}  {command:8} to 255 {statistics.median(large) * 1000:7.1f} ms,"
              f" 1 character {statistics.median(small) * 1000:6.1f} ms:"
              f" {statistics.median(beyond) * 1000:7.1f} ms beyond,"
              f" {statistics.median(ratios):5.2f}x the fetch (paired);"
              f" peak +{statistics.median(peaks) / MIB:6.1f} MiB for {size / MIB:4.1f} MiB"
              f" offered (largest +{max(peaks) / MIB:.1f})")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    os.environ["VIVURADU"] = os.path.join(build, "app", "vivuradu")
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
    global harness
    import harness

    desktop = harness.Desktop()
    program = None
    global KEYS
    KEYS = Keys(desktop)
    try:
        program = harness.Program(desktop)
        editor = program.screen_box("Textfeld", "text")
        counter = Counter(program)
        memory = Memory(program.process.pid)
        print(f"rounds: {rounds}, under openbox; medians")
        for size in SIZES:
            data = text_of_size(size)
            label = f"{size // MIB:2d} MiB"

            def pasted(keys, text, expected):
                def step():
                    own_clipboard(desktop, text)
                    return paste(desktop, counter, memory, keys, expected)
                return step

            def fetched():
                own_clipboard(desktop, data)
                return fetch_three(desktop, len(data))

            steps = {"fetch": fetched}
            for command, keys in (("Ctrl+V", ("ctrl+v",)), ("Einfügen", ("alt+b", "e"))):
                steps[command] = pasted(keys, data, "255")
                steps[command + " (1 character)"] = pasted(keys, ONE_CHARACTER, "1")
            for step in steps.values():  # warm up both ends
                step()
            report(f"{label} clipboard owned by xclip:", len(data), measure(rounds, steps),
                   ("Ctrl+V", "Einfügen"))

            paths = {}
            for name, text in (("large", data), ("one", ONE_CHARACTER)):
                paths[name] = os.path.join(desktop.home, f"dropped-{name}.txt")
                with open(paths[name], "wb") as file:
                    file.write(text)

            def dropped(name, expected):
                def step():
                    source = DragSource(desktop, paths[name])
                    try:
                        return drop(desktop, program, counter, memory, source, editor, expected)
                    finally:
                        source.end()
                return step

            def pasted_from_source(name, expected):
                def step():
                    source = DragSource(desktop, paths[name])
                    try:
                        return paste(desktop, counter, memory, ("ctrl+v",), expected)
                    finally:
                        source.end()
                return step

            def fetched_from_source():
                source = DragSource(desktop, paths["large"])
                try:
                    return fetch_three(desktop, len(data))
                finally:
                    source.end()

            steps = {"fetch": fetched_from_source, "drop": dropped("large", "255"),
                     "drop (1 character)": dropped("one", "1"),
                     "Ctrl+V": pasted_from_source("large", "255"),
                     "Ctrl+V (1 character)": pasted_from_source("one", "1")}
            for step in steps.values():
                step()
            report(f"{label} dropped from a drag source, and pasted from the clipboard it owns:",
                   len(data), measure(rounds, steps), ("drop", "Ctrl+V"))
    finally:
        if program:
            program.close()
        desktop.close()


if __name__ == "__main__":
    main()
