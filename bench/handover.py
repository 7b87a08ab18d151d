#!/usr/bin/env python3
"""Hand-over benchmark: how long the copied text is missing from the clipboard after the end.

The editor copies a text with Kopieren from its keyboard menu and is ended, with B&eenden or
with SIGKILL; the time runs from the moment its process has ended (found within a millisecond)
to the end of the first paste that gives the text, another program starting a paste every 5 ms
while the earlier ones wait: a paste that reaches the clipboard in the moment of the end may go
unanswered (KWin's bridge leaves one hanging after the kill of an X program), and each row says
how many were still waiting when the text came. The floor is one paste of a text that an owner
holds: the time a paster takes by itself. Desktops: X11 (Xvfb under openbox, the end-to-end
tests' desktop) without a clipboard manager and with the tests' one
(tests/e2e/clipboard_manager.py), Xfce's xfwm4 with its settings daemon as the manager; sway and
KWin headless (the Wayland tests' compositors), with the program on Wayland and as an X client
on their Xwayland, where a Wayland program pastes (wl-paste) as the user's next window would.

    /usr/bin/python3 bench/handover.py BUILD_DIR [ROUNDS]

BUILD_DIR is a configured and built tree of the bench preset (`cmake --preset bench && cmake
--build --preset bench`) or another release tree. ROUNDS defaults to 5. Each row prints the
median and the longest gap of its rounds, less nothing: the paste's own time is in the figure,
and printed beside it.
"""

import os
import signal
import statistics
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = "Bis gleich"
PASTE_BOUND = 2.0
# A new paste starts this often while the earlier ones still wait, so that one that the end
# leaves unanswered holds up no figure.
STAGGER = 0.005
WAIT = 30.0
X_PASTE = ["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"]
WAYLAND_PASTE = ["wl-paste", "--no-newline"]

# For each row, the pastes that were still unanswered when a later one gave the text.
unanswered = []


def paste_with(command, env):
    """A paste that gives the clipboard's text, or None; one that reaches an owner as it ends
    may go unanswered, and then gives up."""
    def paste():
        try:
            out = subprocess.run(command, env=env, capture_output=True, timeout=PASTE_BOUND)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout if out.returncode == 0 else None
    paste.command, paste.env = command, env
    return paste


def first_paste_after(paste, ended):
    """Seconds from `ended` to the end of the first paste that gives the text, a new paste
    starting every STAGGER while the earlier ones wait; None where the program hung on its way
    out."""
    if ended is None:
        return None
    deadline = ended + WAIT
    waiting = []
    started = 0.0
    try:
        while time.perf_counter() < deadline:
            now = time.perf_counter()
            if now - started >= STAGGER:
                waiting.append(subprocess.Popen(paste.command, env=paste.env,
                                                stdout=subprocess.PIPE,
                                                stderr=subprocess.DEVNULL))
                started = now
            for number, paster in enumerate(waiting):
                if paster.poll() is None:
                    continue
                if paster.returncode == 0 and paster.stdout.read() == TEXT.encode():
                    done = time.perf_counter() - ended
                    unanswered.append(sum(1 for earlier in waiting[:number]
                                          if earlier.poll() is None))
                    return done
            for paster in waiting:
                if paster.poll() is not None:
                    paster.stdout.close()
            waiting = [paster for paster in waiting if paster.poll() is None]
            time.sleep(0.0005)
        raise SystemExit("the text never came back after the end")
    finally:
        for paster in waiting:
            if paster.poll() is None:
                paster.kill()
            paster.wait()
            paster.stdout.close()


def paste_floor(paste):
    """The median time of a paste that finds the text at once."""
    times = []
    for _ in range(5):
        begin = time.perf_counter()
        if paste() != TEXT.encode():
            raise SystemExit("the text is not on the clipboard for the floor")
        times.append(time.perf_counter() - begin)
    return statistics.median(times)


def end(process, how):
    """Ends the program by `how` (the close command's keys, or a signal); returns the moment
    its process has ended, found within a millisecond, or None for a program that hangs on its
    way out (Qt's Wayland plug-in, now and then), which is then killed."""
    how()
    deadline = time.perf_counter() + WAIT
    while process.poll() is None:
        if time.perf_counter() > deadline:
            process.kill()
            process.wait()
            return None
        time.sleep(0.0005)
    return time.perf_counter()


def keepers(mark):
    """The running X11 keepers whose environment holds `mark`."""
    return harness.processes_of(os.path.join(harness.KEEPERS, "clipboard-keeper"), mark)


def report(label, gaps, floor):
    hung = gaps.count(None)
    gaps = [gap for gap in gaps if gap is not None]
    print(f"{label:54} median {statistics.median(gaps) * 1000:7.1f} ms   "
          f"longest {max(gaps) * 1000:7.1f} ms   (a paste alone {floor * 1000:5.1f} ms)"
          + (f"   {sum(unanswered)} earlier paste(s) still unanswered then" if any(unanswered)
             else "")
          + (f"   {hung} round(s) hung on the way out, killed" if hung else ""), flush=True)
    unanswered.clear()


def x11_rows(rounds, window_manager, manager, label):
    desktop = harness.Desktop(window_manager=window_manager)
    cleanups = unittest.TestCase()
    try:
        if manager == "tests":
            desktop.start_clipboard_manager(cleanups)
        elif manager == "xfsettingsd":
            harness.start_xfsettingsd(cleanups, desktop)
        paste = paste_with(X_PASTE, desktop.env)
        for ending in ("B&eenden", "SIGKILL"):
            gaps = []
            for _ in range(rounds):
                program = harness.Program(desktop, accessible=False)
                desktop.type(TEXT)
                desktop.key("alt+b", "k")
                harness.wait_until(lambda: paste() == TEXT.encode(), what="the copied text")
                floor = paste_floor(paste)
                keys = (lambda: desktop.key("alt+d", "e")) if ending == "B&eenden" else (
                    lambda: program.process.send_signal(signal.SIGKILL))
                gaps.append(first_paste_after(paste, end(program.process, keys)))
                other = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                         env=desktop.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                other.stdin.write(b"von woanders")
                other.stdin.close()
                desktop.processes.append(other)
                harness.wait_until(lambda: paste() == b"von woanders", what="another's copy")
                harness.wait_until(lambda: not keepers(f"DISPLAY={desktop.env['DISPLAY']}"),
                                   what="the keeper to end")
            report(f"{label}, {ending}", gaps, floor)
    finally:
        cleanups.doCleanups()
        desktop.close()


def wayland_rows(rounds, compositor_class, xwayland, label):
    class Session(wayland_tests.WaylandClipboardTestCase):
        def runTest(self):
            pass

    Session.compositor_class = compositor_class
    session = Session()
    session.setUp()
    try:
        compositor = session.compositor
        env = dict(compositor.env, QT_QPA_PLATFORM="wayland")
        if xwayland:
            session.x_env = dict(compositor.env, DISPLAY=compositor.x_display())
            subprocess.run(["setxkbmap", "de", "-variant", "nodeadkeys"], env=session.x_env,
                           check=True)
            env = dict(session.x_env, QT_QPA_PLATFORM="xcb")
        else:
            compositor.start_keyboard()
        paste = paste_with(WAYLAND_PASTE, compositor.env)
        for ending in ("B&eenden", "SIGKILL"):
            gaps = []
            for _ in range(rounds):
                program = session.start_program(env)
                session.type(TEXT)
                session.menu_command("alt+b", "k")
                harness.wait_until(lambda: paste() == TEXT.encode(), what="the copied text")
                floor = paste_floor(paste)
                keys = (lambda: session.menu_command("alt+d", "e", back=False)) if (
                    ending == "B&eenden") else (lambda: program.send_signal(signal.SIGKILL))
                gaps.append(first_paste_after(paste, end(program, keys)))
                compositor.copy_elsewhere("von woanders")
                harness.wait_until(lambda: not session.wayland_keepers() and not keepers(
                    f"WAYLAND_DISPLAY={compositor.env['WAYLAND_DISPLAY']}"),
                    what="the keepers to end")
            report(f"{label}, {ending}", gaps, floor)
    finally:
        session.doCleanups()


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    os.environ["VIVURADU"] = os.path.join(build, "app", "vivuradu")
    os.environ["VIVURADU_KEEPERS"] = os.path.join(build, "libexec", "vivuradu")
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
    global harness, wayland_tests
    import harness
    import test_wayland_clipboard as wayland_tests

    print(f"rounds: {rounds}; from the program's end to the first paste of the text")
    x11_rows(rounds, "openbox", None, "X11 openbox, no clipboard manager")
    x11_rows(rounds, "openbox", "tests", "X11 openbox, the tests' clipboard manager")
    x11_rows(rounds, "xfwm4", "xfsettingsd", "X11 xfwm4, xfsettingsd")
    wayland_rows(rounds, wayland_tests.Sway, False, "sway, Wayland")
    wayland_rows(rounds, wayland_tests.Sway, True, "sway, Xwayland")
    wayland_rows(rounds, wayland_tests.KWin, False, "KWin, Wayland")
    wayland_rows(rounds, wayland_tests.KWin, True, "KWin, Xwayland")


if __name__ == "__main__":
    main()
