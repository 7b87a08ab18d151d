#!/usr/bin/env python3
"""Paste benchmark: how long a paste or a drop of a large text takes, against fetching the text.

Another program (xclip, kept running) owns the X clipboard with a text of 1, 10 and 40 MiB. For
each, the editor pastes it (Ctrl+V, and the command Bearbeiten > Einfügen through its menu keys),
and the time runs from sending the keys with xdotool to the counter showing 255, read over AT-SPI
as a screen reader reads it. The program answers that read on its event loop, so the figure is
also the time until the window answers again. The floor is `xclip -o` fetching the same text from
the same owner into /dev/null.

A drop comes from a small drag source (bench/xdndsource.py), which drops the text on the editor
over the X drag and drop protocol and hands it over in parts (the ICCCM's INCR) beyond one X
request, as large transfers go; the time runs from sending the drop to the counter showing 255.
The source owns the clipboard with the same text, served the same way, for the floor: it hands a
text over more slowly than xclip does (in smaller parts, from Python), so each drop is set against
the fetch from its own source. Each step runs once a round, interleaved, the order turned round
each round, on a private Xvfb display under openbox (the end-to-end tests' desktop); the result is
the median of each and of the per-round ratios.

    /usr/bin/python3 bench/paste.py BUILD_DIR [ROUNDS]

BUILD_DIR is a configured and built tree of the bench preset (`cmake --preset bench && cmake
--build --preset bench`) or another release tree. ROUNDS defaults to 7.
"""

import os
import statistics
import subprocess
import sys
import time

harness = None  # the end-to-end tests' harness, imported once the program is named
MIB = 1024 * 1024
SIZES = (1 * MIB, 10 * MIB, 40 * MIB)
WAIT = 120.0
HERE = os.path.dirname(os.path.abspath(__file__))
DRAG_SOURCE = os.path.join(HERE, "xdndsource.py")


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
    """Starts xclip as the clipboard's owner of data; it keeps running until it is ended."""
    before = desktop.selection_owner()
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], env=desktop.env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    owner.stdin.write(data)
    owner.stdin.close()
    poll(lambda: desktop.selection_owner() not in (0, before), "xclip to own the clipboard")
    return owner


def fetch(desktop, size):
    """Seconds that xclip takes to read the clipboard's size bytes."""
    begin = time.perf_counter()
    subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env,
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - begin


def check_fetch(desktop, size):
    fetched = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env,
                             capture_output=True, check=True).stdout
    if len(fetched) != size:
        raise SystemExit(f"xclip fetched {len(fetched)} bytes of {size}")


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


def paste(desktop, counter, keys):
    """Sends the keys; the time runs until the counter shows 255."""
    begin = time.perf_counter()
    desktop.key(*keys)
    poll(lambda: counter.shows("255"), "the counter to show 255")
    seconds = time.perf_counter() - begin
    desktop.key("ctrl+a", "Delete")
    poll(lambda: counter.shows("0"), "the editor to be empty again", 0.02)
    return seconds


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


def drop(desktop, program, counter, source, target):
    """Drags the text over the editor's text field and drops it; the time runs from the drop."""
    x, y, width, height = target
    x, y = x + width // 2, y + height // 2
    desktop.run("xdotool", "mousemove", str(x), str(y))
    source.send("over", program.window, x, y)
    source.expect("accepted")
    begin = time.perf_counter()
    source.send("drop")
    poll(lambda: counter.shows("255"), "the counter to show 255 after the drop")
    seconds = time.perf_counter() - begin
    source.expect("finished")
    desktop.key("ctrl+a", "Delete")
    poll(lambda: counter.shows("0"), "the editor to be empty again", 0.02)
    return seconds


def measure(rounds, steps):
    """Runs each step once per round, interleaved, the order turned round each round; returns
    each step's seconds."""
    times = {name: [] for name in steps}
    order = list(steps)
    for _ in range(rounds):
        for name in order:
            times[name].append(steps[name]())
        order.reverse()
    return times


def report(label, times):
    floor = statistics.median(times["fetch"])
    print(f"{label}  xclip -o fetch {floor * 1000:8.1f} ms")
    for name, seconds in times.items():
        if name == "fetch":
            continue
        ratios = [ours / base for ours, base in zip(seconds, times["fetch"])]
        print(f"{'':{len(label)}}  {name:8} to 255 {statistics.median(seconds) * 1000:8.1f} ms"
              f"   {statistics.median(ratios):5.2f}x the fetch (paired)")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    os.environ["VIVURADU"] = os.path.join(build, "app", "vivuradu")
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
    global harness
    import harness

    desktop = harness.Desktop()
    program = None
    owner = None
    try:
        program = harness.Program(desktop)
        editor = program.screen_box("Textfeld", "text")
        counter = Counter(program)
        print(f"rounds: {rounds}, under openbox; medians")
        for size in SIZES:
            data = text_of_size(size)
            label = f"{size // MIB:2d} MiB"
            owner = own_clipboard(desktop, data)
            steps = {
                "fetch": lambda: fetch(desktop, len(data)),
                "Ctrl+V": lambda: paste(desktop, counter, ("ctrl+v",)),
                "Einfügen": lambda: paste(desktop, counter, ("alt+b", "e")),
            }
            check_fetch(desktop, len(data))
            for step in steps.values():  # warm up both ends
                step()
            report(f"{label} clipboard owned by xclip:", measure(rounds, steps))
            owner.terminate()
            owner.wait()
            owner = None

            path = os.path.join(desktop.home, "dropped.txt")
            with open(path, "wb") as file:
                file.write(data)
            source = DragSource(desktop, path)
            owner = source.process
            steps = {
                "fetch": lambda: fetch(desktop, len(data)),
                "drop": lambda: drop(desktop, program, counter, source, editor),
            }
            check_fetch(desktop, len(data))
            for step in steps.values():
                step()
            report(f"{label} dropped from a drag source (which owns the clipboard too):",
                   measure(rounds, steps))
            owner.terminate()
            owner.wait()
            owner = None
    finally:
        if owner:
            owner.terminate()
        if program:
            program.close()
        desktop.close()


if __name__ == "__main__":
    main()
